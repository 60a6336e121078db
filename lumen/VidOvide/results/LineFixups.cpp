/*
 * Settles the words of one line in place, in four steps. Words of one lone character become a dash
 * or are set aside, the caller's context does its own work on the line, words that pass as
 * vertical strokes are rewritten to one repeated character, and the set-aside mark spreads to
 * neighbours. The steps pass results on only through the line, in the words' alternatives and
 * flags, so their order matters. Grapheme ids and character sets come from the module constants,
 * while questions of language and model go to the context.
 */
#include "lumen/VidOvide/results/LineFixups.h"

#include <algorithm>
#include <string_view>

#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Exception.h"

namespace {

// Each call goes through the constants registry, so callers fetch their ids once, before looping
// over words.
int32_t Grapheme(const char* name) {
    return Lumen::ModuleConstants().Get<int32_t>(Lumen::NamelessKey("grapheme", name));
}

bool Has(const CContextPosition& p, char16_t c) {
    return p.alternatives.find(c) != std::u16string::npos;
}

// Each position has the pattern's character among its alternatives.
bool Matches(const CContextVariant& word, std::u16string_view pattern) {
    if (word.positions.size() != pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (!Has(word.positions[i], pattern[i])) return false;
    return true;
}

bool IsSetAside(const CContextVariant& word) { return word.flags & CWF_SetAside; }

// The one character of the set-aside word's first position; anything else is a fault of the
// caller's line.
char16_t OnlyCharacter(const CContextVariant& word) {
    if (word.positions.empty() || word.positions.front().alternatives.size() != 1) MRW_INTERNAL_ERROR();
    return word.positions.front().alternatives.front();
}

// Also true for a word without positions or a position without alternatives, since all_of holds on
// an empty range.
bool AllAlternativesAre(const CContextVariant& word, char16_t c) {
    return std::all_of(word.positions.begin(), word.positions.end(), [c](const CContextPosition& p) {
        return std::all_of(p.alternatives.begin(), p.alternatives.end(), [c](char16_t a) { return a == c; });
    });
}

void FixDashes(CContextLine& line) {
    const int32_t hyphen = Grapheme("-"), dash = Grapheme("--");
    const char16_t longDash = Lumen::ModuleConstants().Get<char16_t>(Lumen::NamelessKey("character", "--"));
    for (CContextVariant& word : line.words) {
        // A dash inside a longer word, or one not recognized as standing alone, keeps its
        // alternatives and flags here.
        if (word.positions.size() != 1 || !(word.positions[0].recognitionFlags & CPF_Alone)) continue;
        CContextPosition& p = word.positions[0];
        // Stays true for a lone character that is no dash: it keeps its alternatives and is set
        // aside.
        bool setAside = true;
        if (p.grapheme == hyphen || p.grapheme == dash) {
            // Widths and units come from the line; a product in 64 bits cannot overflow.
            bool shortDash = int64_t{p.width} < int64_t{3} * line.lengthUnit;
            // With a lengthUnit of 10 the limit is 30: width 29 gives the long dash character and
            // leaves the word in place, width 30 gives "-" and sets it aside. Which of the two
            // dash graphemes was recognized makes no difference.
            p.alternatives = shortDash ? std::u16string(1, longDash) : std::u16string(u"-");
            setAside = !shortDash;
        }
        if (setAside) word.flags |= CWF_SetAside;
    }
}

void ReadStrokes(CContextLine& line, const CLineFixupContext& context) {
    auto allows = [&](char16_t c) { return context.Alphabet().Has(c) && context.SettingsAllow(c); };
    const bool capitalI = allows(u'I'), one = allows(u'1');
    // With neither character available there is nothing to rewrite to, so the words keep their
    // alternatives.
    if (!capitalI && !one) return;
    const int32_t gI = Grapheme("I"), gl = Grapheme("l"), g1 = Grapheme("1");
    const Mrw::CUnicodeSet& lettersOrDigits = Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>("LetterOrDigitCharacters");
    for (size_t i = 0; i < line.words.size(); ++i) {
        CContextVariant& word = line.words[i];
        if (context.IsExcluded(word)) continue;
        // A word alone on its line counts as following a letter or digit; the first word of a
        // longer line does not.
        bool after = line.words.size() < 2;
        if (i > 0 && !line.words[i - 1].positions.empty()) {
            // One letter or digit among the alternatives of the last position is enough. The loop
            // runs left to right, so a stroke word just before this one is seen as already
            // rewritten.
            const std::u16string& last = line.words[i - 1].positions.back().alternatives;
            after = after || std::any_of(last.begin(), last.end(), [&](char16_t c) { return lettersOrDigits.Has(c); });
        }
        if (!CanReadAsIll(word, after, context)) continue;
        // Holds when only one of the two characters is allowed; the count below decides when both
        // are.
        char16_t c = one ? u'1' : u'I';
        if (capitalI && one) {
            auto count = [&](int32_t g) {
                return std::count_if(word.positions.begin(), word.positions.end(),
                                     [g](const CContextPosition& p) { return p.grapheme == g; });
            };
            c = count(gI) < count(gl) + count(g1) ? u'1' : u'I';
        }
        for (CContextPosition& p : word.positions) p.alternatives.assign(1, c);
    }
}

void SpreadSetAside(CContextLine& line, const CLineFixupContext& context) {
    std::vector<CContextVariant>& w = line.words;
    // A mark set here is seen at the next index, so one set-aside "*" carries along a whole run of
    // "*" words after it.
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        // The neighbour test comes before OnlyCharacter, so a set-aside word with several
        // alternatives raises the internal error only when it really judges a neighbour. CWF_Kept
        // is not consulted in this direction.
        if (!IsSetAside(w[i]) || IsSetAside(w[i + 1]) || !context.PassesNeighbourTest(w[i])) continue;
        if (AllAlternativesAre(w[i + 1], OnlyCharacter(w[i]))) w[i + 1].flags |= CWF_SetAside;
    }
    // Visits size - 1 down to 1, so i - 1 is a valid index; an empty line fails the first
    // comparison. Going right to left lets a mark run back through several words.
    for (size_t i = w.size(); i-- > 1;) {
        CContextVariant& before = w[i - 1];
        if (!IsSetAside(w[i]) || (before.flags & (CWF_SetAside | CWF_Kept))) continue;
        // CWF_ByteBefore is enough by itself; the model is asked only about words without it.
        if (!(before.flags & CWF_ByteBefore) && !context.ModelAllowsSettingAside(before)) continue;
        if (AllAlternativesAre(before, OnlyCharacter(w[i]))) before.flags |= CWF_SetAside;
    }
    // Needs the final marks, so it follows both passes. A word that is itself set aside gets this
    // flag too when the next one is.
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (IsSetAside(w[i + 1])) w[i].flags |= CWF_BeforeSetAside;
}

}  // namespace

bool CanReadAsIll(const CContextVariant& word, bool afterLetterOrDigit, const CLineFixupContext& context) {
    if (!context.ModelAcceptsStrokeReading(word)) return false;
    // Tested before "Ili": a third position that may be both "l" and "i" is accepted here, without
    // the check on graphemes.
    if (Matches(word, u"Ill")) return true;
    if (Matches(word, u"Il"))
        return (word.variantFlags & CVF_StrokePair) && word.end == word.count && word.first == 0 &&
               afterLetterOrDigit;
    if (Matches(word, u"Ili")) {
        // An "i" in the last place is believed to be a stroke only if the shapes say so: graphemes
        // I, l, l pass with the alternative "i", while I, l, i do not.
        const CGraphemeSet& strokes = Lumen::ModuleConstants().Get<CGraphemeSet>("VerticalStrokeGraphemes");
        return std::all_of(word.positions.begin(), word.positions.end(),
                           [&](const CContextPosition& p) { return strokes.Has(p.grapheme); });
    }
    return false;
}

void FixLine(CContextLine& line, CLineFixupContext& context) {
    FixDashes(line);
    context.ProcessLine(line);
    ReadStrokes(line, context);
    // Compares the alternatives as ReadStrokes left them, so a word rewritten to "111" can match a
    // set-aside "1".
    SpreadSetAside(line, context);
}
