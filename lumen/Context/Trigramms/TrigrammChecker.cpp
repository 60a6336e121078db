// The trigram checker and the weighing of word variants.
#include "lumen/Context/Trigramms/TrigrammChecker.h"

#include <algorithm>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Exception.h"

namespace Trigramms {
namespace {

// Shares the byte with real representatives, so the marking relies on no letter having this value.
constexpr uint8_t kAmbiguous = 0xFF;
// The values are the set numbers CTrigrammChecker::HasTrigram takes, so the two must change
// together.
enum { SetInitial = 0, SetGeneral = 1, SetFinal = 2 };

bool Holds(const char16_t* text, char16_t c) {
    for (; *text; ++text)
        if (*text == c) return true;
    return false;
}

}  // namespace

// One weighing: the letters of the word as representatives, ambiguous ones marked.
class CTrigrammProcessor {
public:
    CTrigrammProcessor(const CTrigrammChecker& checker, LineFrag::CContextVariant& variant)
        : m_checker(checker), m_variant(variant) {}

    // Good for one call per object: m_entries is filled and never cleared.
    void Process(const Mrw::CUnicodeSet* passover, bool resolve, bool anyPosition);

private:
    // Skipped cells get no entry, so an entry's index and its cell can differ; cell leads back to
    // the letter whose text is narrowed.
    struct SEntry {
        int cell;
        uint8_t r;
    };
    int Count() const noexcept { return m_entries.GetSize(); }
    // Representative 0, a letter the table lacks, counts as known: it is certain, and simply goes
    // into the windows as 0.
    bool Known(int k) const { return m_entries[k].r != kAmbiguous; }
    // The set a window starting at entry k is tested against, by its position.
    int SetOf(int k) const {
        // Tested first, so the single window of a three-letter word uses the initial set and not
        // the final one.
        if (k == 0) return SetInitial;
        if (k == Count() - 3 && !m_end) return SetFinal;
        return SetGeneral;
    }
    bool Narrow(int e, int start);
    void ResolveFromLeft();
    void ResolveFromRight();
    void ResolveFromMiddle();

    const CTrigrammChecker& m_checker;
    LineFrag::CContextVariant& m_variant;
    Mrw::CFastArray<SEntry, 50> m_entries;
    bool m_end = false;
};

void CTrigrammProcessor::Process(const Mrw::CUnicodeSet* passover, bool resolve, bool anyPosition) {
    using LineFrag::CContextVariant;
    CContextVariant& v = m_variant;
    // Cleared before anything else, so each early return below leaves the word marked as not
    // weighed.
    v.Flags &= ~CContextVariant::CV_TrigramChecked;
    static const char16_t carry = UnicodeLangInfo::GetCharacter("CARRY");
    static const char16_t newLine = UnicodeLangInfo::GetCharacter("NewLine");
    const int end = std::min<int>(v.CoreEnd, v.Length);
    for (int i = std::max<int>(v.CoreBegin, 0); i < end; ++i) {
        const char16_t* text = v.Letters[i].Text;
        if (text == nullptr || *text == 0) MRW_INTERNAL_ERROR();
        if (passover) {
            int in = 0, all = 0;
            for (const char16_t* t = text; *t; ++t, ++all) in += passover->Has(*t);
            // A cell wholly in passover is left out and its neighbours become adjacent: a ' b a is
            // weighed as a b a. A mixed cell may or may not be a letter, so the word is given up.
            if (in == all) continue;
            if (in > 0) return;
        }
        if (Holds(text, carry) || Holds(text, newLine)) continue;
        int known = 0, all = 0;
        for (const char16_t* t = text; *t; ++t, ++all) known += m_checker.RepresentativeOf(*t) != 0;
        // Candidates without a representative are dropped only if another candidate has one: "bz"
        // becomes "b", while a lone "z" stays and gets 0. This happens even when resolve is false.
        if (known > 0 && known < all) {
            std::u16string kept;
            for (const char16_t* t = text; *t; ++t)
                if (m_checker.RepresentativeOf(*t) != 0) kept += *t;
            v.SetLetterText(i, kept.c_str());
            text = v.Letters[i].Text;
        }
        // Several characters that share one representative are not ambiguous, since the trigrams
        // see only representatives.
        uint8_t r = m_checker.RepresentativeOf(text[0]);
        for (const char16_t* t = text + 1; *t; ++t)
            if (m_checker.RepresentativeOf(*t) != r) r = kAmbiguous;
        m_entries.Add({i, r});
    }
    // No window fits, so the word counts as weighed without misses, even if its letters are
    // ambiguous.
    if (Count() < 3) {
        v.TrigramMisses = 0;
        v.Flags |= CContextVariant::CV_TrigramChecked;
        return;
    }
    // A full stop after the word, or a hyphen followed by the closing new line, makes SetOf use
    // the general set for the last window. This must be settled before the passes below, because
    // Narrow also goes through SetOf.
    const int wordEnd = v.CoreEnd;
    m_end = (wordEnd >= 0 && wordEnd < v.Length && Holds(v.Letters[wordEnd].Text, u'.')) ||
            (wordEnd >= 0 && wordEnd == v.Length - 2 && Holds(v.Letters[wordEnd].Text, u'-') &&
             Holds(v.Letters[wordEnd + 1].Text, newLine));
    auto anyAmbiguous = [&] {
        for (int k = 0; k < Count(); ++k)
            if (!Known(k)) return true;
        return false;
    };
    if (anyAmbiguous()) {
        if (!resolve) return;
        // Each pass builds on letters settled by the one before. In a ? a the first two find no
        // pair of known letters on one side, and only the middle pass can settle the letter.
        ResolveFromLeft();
        ResolveFromRight();
        ResolveFromMiddle();
        // Narrowed texts stay narrowed here although the word is not weighed. The return also
        // keeps the ambiguous mark from being used as a representative below.
        if (anyAmbiguous()) return;
    }
    int misses = 0;
    for (int k = 0; k + 3 <= Count(); ++k)
        if (!m_checker.HasTrigram(anyPosition ? SetGeneral : SetOf(k), m_entries[k].r, m_entries[k + 1].r,
                                  m_entries[k + 2].r))
            ++misses;
    v.TrigramMisses = static_cast<int16_t>(std::min(misses, 32767));
    v.Flags |= CContextVariant::CV_TrigramChecked;
}

// Keeps those candidates of entry e that form an admissible trigram in the window at start, and
// returns whether e is now settled. The window's other two entries must be known. For a, "cb", a
// in the small test file, c gives (1, 3, 1) and is dropped, b gives (1, 2, 1) and stays, so the
// entry becomes 2.
bool CTrigrammProcessor::Narrow(int e, int start) {
    if (Known(e)) MRW_INTERNAL_ERROR();
    SEntry& entry = m_entries[e];
    const char16_t* text = m_variant.Letters[entry.cell].Text;
    const int set = SetOf(start);
    std::u16string kept;
    int all = 0;
    uint8_t same = 0;
    bool oneRepresentative = true;
    for (const char16_t* t = text; *t; ++t, ++all) {
        const uint8_t x = m_checker.RepresentativeOf(*t);
        uint8_t r[3];
        for (int j = 0; j < 3; ++j) r[j] = start + j == e ? x : m_entries[start + j].r;
        if (!m_checker.HasTrigram(set, r[0], r[1], r[2])) continue;
        if (kept.empty()) same = x;
        oneRepresentative = oneRepresentative && x == same;
        kept += *t;
    }
    // If no candidate fits, the text is kept, so a letter is never emptied; if all fit, the window
    // has told nothing.
    if (kept.empty() || int(kept.size()) == all) return false;
    m_variant.SetLetterText(entry.cell, kept.c_str());
    // Survivors with different representatives shorten the text but leave the entry ambiguous.
    if (oneRepresentative) entry.r = same;
    return Known(e);
}

// Settles letter k from the two before it. When k stays ambiguous, k + 1 and k + 2 would each need
// it as a known neighbour, so the next letter worth trying is k + 3.
void CTrigrammProcessor::ResolveFromLeft() {
    for (int k = 2; k < Count();) {
        if (Known(k)) ++k;
        else if (Known(k - 2) && Known(k - 1)) k += Narrow(k, k - 2) ? 1 : 3;
        else k += 3;
    }
}

// The mirror image: the window starts at k itself, with the two known letters after it.
void CTrigrammProcessor::ResolveFromRight() {
    for (int k = Count() - 3; k >= 0;) {
        if (Known(k)) --k;
        else if (Known(k + 1) && Known(k + 2)) k -= Narrow(k, k) ? 1 : 3;
        else k -= 3;
    }
}

void CTrigrammProcessor::ResolveFromMiddle() {
    for (int k = 1; k < Count() - 1;) {
        if (Known(k)) {
            ++k;
        } else if (!Known(k + 1)) {
            // Neither of two ambiguous neighbours can be settled from the middle, nor can k + 2,
            // whose left neighbour is k + 1.
            k += 3;
        } else {
            // Letter k + 1 is already known, so the step passes over it whether or not k was
            // settled.
            if (Known(k - 1)) Narrow(k, k - 1);
            k += 2;
        }
    }
}

CTrigrammChecker::CTrigrammChecker(const Mrw::CUnicodeString& fileName, int16_t language)
    : m_language(language), m_file(fileName, language) {
    for (int c = 1; c < CharacterTableSize; ++c)
        if (m_file.Characters()[c] != 0) m_letters.Add(static_cast<char16_t>(c));
    // Fills the first snapshot, as CheckGridSequence dereferences m_userStrings without a null
    // test.
    OnUserGraphemesChanged();
}

CTrigrammChecker::~CTrigrammChecker() = default;

void CTrigrammChecker::OnUserGraphemesChanged() {
    auto strings = std::make_shared<TUserStrings>(LastUserGrapheme - FirstUserGrapheme + 1);
    const CTranslationTable& table = GetGlobalTranslationTable();
    for (int g = FirstUserGrapheme; g <= LastUserGrapheme; ++g) {
        if (!IsDefinedGrapheme(g) || !table.Has(g)) continue;
        const CTranslationTable::CEntry& entry = table.Get(g);
        if (entry.count == 0) continue;
        if (entry.count > 1) MRW_INTERNAL_ERROR();
        const CTranslation& t = *entry.translations[0];
        std::string s;
        for (int k = 0; k < t.Length(); ++k) {
            const uint8_t r = RepresentativeOf(t.Text()[k]);
            // One character without a representative voids the whole string, and the empty string
            // makes CheckGridSequence fail.
            if (r == 0) {
                s.clear();
                break;
            }
            s += static_cast<char>(r);
        }
        (*strings)[g - FirstUserGrapheme] = std::move(s);
    }
    // Published only when complete. A reader that loaded the former snapshot keeps it alive
    // through its own pointer.
    m_userStrings.store(std::move(strings));
}

// The view points into user or the mapped file, so the caller must hold the snapshot while using
// it.
std::string_view CTrigrammChecker::StringOf(int g, const TUserStrings& user) const noexcept {
    if (g >= FirstUserGrapheme && g <= LastUserGrapheme) return user[g - FirstUserGrapheme];
    const uint8_t* s = m_file.GridString(g);
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

bool CTrigrammChecker::HasTrigram(int set, int a, int b, int c) const noexcept {
    const uint8_t* bits = set == 0 ? m_file.InitialSet() : set == 1 ? m_file.GeneralSet() : m_file.FinalSet();
    return Trigramms::HasTrigram(bits, m_file.Representatives(), a, b, c);
}

bool CTrigrammChecker::CheckGridSequence(int count, int index, const int* graphemes) const {
    if (count < 0 || index != 0) MRW_INTERNAL_ERROR();
    // Loaded once and held to the end, so all graphemes of one call are spelled from the same
    // snapshot.
    const std::shared_ptr<const TUserStrings> user = m_userStrings.load();
    std::string word;
    // Runs from the last element down to get reading order: with "a" as 1 and "b" as 2 1, the
    // array {b, a} spells 1 2 1.
    for (int i = count - 1; i >= 0; --i) {
        const std::string_view s = StringOf(graphemes[i], *user);
        if (s.empty()) return false;
        word += s;
    }
    // The casts stop representatives above 127 from turning negative where char is signed.
    for (size_t k = 0; k + 3 <= word.size(); ++k)
        if (!HasTrigram(1, uint8_t(word[k]), uint8_t(word[k + 1]), uint8_t(word[k + 2]))) return false;
    return true;
}

void CTrigrammChecker::CheckVariant(LineFrag::CContextVariant& variant, const Mrw::CUnicodeSet* passover,
                                    bool resolve, bool anyPosition) const {
    CTrigrammProcessor(*this, variant).Process(passover, resolve, anyPosition);
}

bool Check(int count, int index, const CTrigrammChecker& checker, const int* graphemes) {
    // Must come before the copy, since a negative count would make an invalid iterator range.
    if (count < 0) MRW_INTERNAL_ERROR();
    std::vector<int> reversed(graphemes, graphemes + count);
    std::reverse(reversed.begin(), reversed.end());
    return checker.CheckGridSequence(count, index, reversed.data());
}

bool IsRejectedByRepresentatives(const LineFrag::CContextVariant& variant, int letter,
                                 const CTrigrammChecker& checker, char16_t character) {
    const uint8_t r = checker.RepresentativeOf(character);
    if (r == 0) return true;
    const int first = variant.CoreBegin, last = variant.CoreEnd - 1;
    if (letter < first || letter > last) return false;
    // The representative of a letter whose candidates all share one, else 0.
    auto certain = [&](int i) -> uint8_t {
        const char16_t* t = variant.Letters[i].Text;
        const uint8_t x = checker.RepresentativeOf(t[0]);
        for (++t; *t; ++t)
            if (checker.RepresentativeOf(*t) != x) return 0;
        return x;
    };
    // Up to three windows contain the letter; those reaching outside the word are skipped. For the
    // middle letter of three, only the one starting at first remains.
    for (int s = letter - 2; s <= letter; ++s) {
        if (s < first || s + 2 > last) continue;
        uint8_t w[3];
        bool sure = true;
        for (int j = 0; j < 3 && sure; ++j) {
            // The tested character stands in for the letter's own candidates. A neighbour that is
            // ambiguous or has no representative yields 0, and its window then cannot reject
            // anything.
            w[j] = s + j == letter ? r : certain(s + j);
            sure = w[j] != 0;
        }
        if (!sure) continue;
        const int set = s == first ? 0 : s + 2 == last ? 2 : 1;
        if (!checker.HasTrigram(set, w[0], w[1], w[2])) return true;
    }
    return false;
}

bool CRepresentativeTest::IsRejected(const LineFrag::CContextVariant& variant, int letter, char16_t character) const {
    return IsRejectedByRepresentatives(variant, letter, m_checker, character);
}

}  // namespace Trigramms
