// The page text.
#include "lumen/FragmRec/PageText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "lumen/Context/RasterTwins.h"
#include "lumen/FragmRec/LetterWeights.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/RasterFrontEnd.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/classifiers/ContourWeightsSource.h"
#include "lumen/VidOvide/classifiers/NormalizedWeights.h"
#include "lumen/VidOvide/classifiers/OmnifontWeightsSource.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "lumen/VidOvide/results/RecResult.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/BlockLayoutOptimizer.h"
#include "lumen/page/BlockPageImage.h"
#include "lumen/page/HostTextResults.h"
#include "lumen/page/Line.h"
#include "lumen/page/PageRecognizer.h"
#include "lumen/page/RasterLine.h"
#include "lumen/page/TopLevelLineImage.h"
#include "lumen/public/Session.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Marrow/UnicodeSet.h"

using Mrw::operator""_us;

namespace PageWords {
namespace {

constexpr const char* kText = "Lumen/Text";
// The flags of a reading the page text reads as its word flags.
constexpr uint32_t kVariantWordFlags = 0x40 | 0x100 | 0x200 | 0x20000 | 0x40000 | 0x800000 | 0x2000000 | 0x4000000 | 0x8000000;

// Plain module-wide count: the page text runs on the recognizing thread only.
int64_t g_writtenCharacters = 0;

// Position flags of a word within its reading.
constexpr uint32_t PF_SpaceFollows = 0x1, PF_Last = 0x2, PF_First = 0x4;

bool SettingOn(CStaticObject<Mrw::CCacheSetup<bool>>& setting) { return setting.IsBuilt() && setting->Get(); }

struct SConstants {
    int unknown = GetGraphemeByName("UNKNOWN");
    Mrw::CUnicodeString separator = GetGraphemeText(GetGraphemeByName("NewLine"));
    const CGraphemeSet& signs = Lumen::ModuleConstants().Get<CGraphemeSet>("TextGraphemes1");
    const Mrw::CUnicodeSet& latinTwins = Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>("TextCharacters1");
    const CGraphemeSet& strokeAndDash = Lumen::ModuleConstants().Get<CGraphemeSet>("TextGraphemes2");
    const Mrw::CUnicodeSet& stops = Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>("TextCharacters2");
    const CGraphemeSet& verticalStrokes = Lumen::ModuleConstants().Get<CGraphemeSet>("VerticalStrokeGraphemes");
    const CGraphemeSet& strokeSigns = Lumen::ModuleConstants().Get<CGraphemeSet>("StrokeLikeGraphemes");
    const CGraphemeSet& shapes = Lumen::ModuleConstants().Get<CGraphemeSet>("SymbolGraphemes");
    const CGraphemeSet& brackets = Lumen::ModuleConstants().Get<CGraphemeSet>("BracketAndMarkGraphemes");
    // Languages whose words give no evidence of their own: every character at most 1.
    const CLanguageIdSet& unjudged = Lumen::ModuleConstants().Get<CLanguageIdSet>("TextLanguages1");
    // Languages written without word spaces: a stop before the core is suspicious.
    const CLanguageIdSet& unspaced = Lumen::ModuleConstants().Get<CLanguageIdSet>("TextLanguages2");
    // Languages whose letters carry marks as a rule: a marked core is no doubt.
    const CLanguageIdSet& marked = Lumen::ModuleConstants().Get<CLanguageIdSet>("TextLanguages3");
    // Languages whose dotted and dotless letters make unmodelled words less sure.
    const CLanguageIdSet& dotted = Lumen::ModuleConstants().Get<CLanguageIdSet>("TextLanguages4");
    // Languages whose letters have twins in another script.
    const CLanguageIdSet& twins = Lumen::ModuleConstants().Get<CLanguageIdSet>("TextLanguages5");
};

// Looked up once, after the start-up constants are built.
const SConstants& Constants() {
    static const SConstants constants;
    return constants;
}

bool InLanguages(const CLanguageIdSet& set, const SVariant& v) {
    return set.Has(v.languages[0]) || set.Has(v.languages[1]);
}

int VariantClass(const CRecVariant& v) { return static_cast<int>((v.flags >> 14) & 3); }

const CRecVariant& ChosenOf(const SCharacter& c) {
    if (c.result == nullptr || c.chosen < 0 || c.chosen >= c.result->Count()) Mrw::GenerateInternalError(kText, __LINE__);
    return (*c.result)[c.chosen];
}

// Whether the text substitutions may read grapheme g as another one (the tables are built at
// start-up; before that no grapheme has a substitution).
bool HasTextSubstitution(int g) { return SubstitutionTablesBuilt() && !TextSubstitutions().Range(g).empty(); }

bool IsLetterOrDigit(char16_t ch) {
    if (ch >= u'0' && ch <= u'9') return true;
    static const char* const sets[] = {"LatinLetterCharacters",    "CyrillicLetterCharacters", "GreekLetterCharacters",
                                       "ArmenianLetterCharacters", "HebrewLetterCharacters",   "OtherLetterCharacters"};
    for (const char* name : sets)
        if (Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>(name).Has(ch)) return true;
    return false;
}

bool HasLetterOrDigit(const Mrw::CUnicodeString& text) {
    for (int i = 0; i < text.Length(); ++i)
        if (IsLetterOrDigit(text[i])) return true;
    return false;
}

bool AllLettersOrDigits(const Mrw::CUnicodeString& text) {
    if (text.Length() == 0) return false;
    for (int i = 0; i < text.Length(); ++i)
        if (!IsLetterOrDigit(text[i])) return false;
    return true;
}

// A page coordinate of a line-image one: divided by 2^e when e > 0, multiplied by 2^-e when
// e < 0, truncating toward zero.
int ToPage(int64_t value, int e) {
    if (e > 0) return static_cast<int>(value / (int64_t{1} << e));
    if (e < 0) return static_cast<int>(value * (int64_t{1} << -e));
    return static_cast<int>(value);
}

Mrw::rational ToPage(const Mrw::rational& r, int e) {
    if (e > 0) return Mrw::rational(int64_t{r.numerator()}, int64_t{r.denominator()} << e);
    if (e < 0) return Mrw::rational(int64_t{r.numerator()} << -e, int64_t{r.denominator()});
    return r;
}

int16_t ScaledMeasure(double value, int e, double factor) {
    const double v = std::ldexp(value, -e) * factor;
    const double rounded = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    return static_cast<int16_t>(std::clamp(rounded, 1.0, 32767.0));
}

// The highlight threshold must be one of the five certainty levels.
int CheckedThreshold(int t) {
    if (t < 0 || t > 4) Mrw::GenerateInternalError(kText, 226);
    return t;
}

// The reading of a run of characters, as one text.
// When the line's analysis settled a letter of the arc variant that starts at letter first,
// text becomes the letters' texts.
void TakeSettledText(const LineFrag::CContextVariant& reading, int first, Mrw::CUnicodeString& text) {
    const int end = reading.ArcGroupEnd(first);
    bool settled = false;
    for (int i = first; i < end; ++i) settled = settled || (reading.Letters[i].LetterFlags & LineFrag::CContextVariant::LF_TextSettled) != 0;
    if (!settled) return;
    std::u16string joined;
    for (int i = first; i < end; ++i)
        if (reading.Letters[i].Text != nullptr) joined += reading.Letters[i].Text;
    if (!joined.empty()) text = Mrw::CUnicodeString(joined.c_str());
}

Mrw::CUnicodeString JoinedText(const std::vector<SCharacter>& cs, int first, int end) {
    std::u16string s;
    for (int i = first; i < end; ++i) s.append(cs[size_t(i)].text.View());
    return Mrw::CUnicodeString(s.c_str());
}

// The run of consecutive characters around i that share i's recognition result.
void SharedRun(const std::vector<SCharacter>& cs, int i, int& first, int& end) {
    first = i;
    while (first > 0 && cs[size_t(first - 1)].result == cs[size_t(i)].result) --first;
    end = i + 1;
    while (end < int(cs.size()) && cs[size_t(end)].result == cs[size_t(i)].result) ++end;
}

struct SPiece {
    int first, end;
    const SVariant* variant;
};

class CWriter {
public:
    CWriter(CPageTextCursor& cursor, const SFragmentText& fragment, CTextCoords& coords, CWordsToCoordsInserter& inserter)
        : m_cursor(cursor), m_fragment(fragment), m_coords(coords), m_inserter(inserter),
          m_sharing((fragment.paramsFlags & PF_SharedVariants) != 0),
          m_onlySpaces(SettingOn(setupHiliteOnlySpaces)) {}

    void Write() {
        const SConstants& k = Constants();
        int position = Pass(m_fragment.startImage, 1);
        for (const SWord& word : m_fragment.words) {
            if (word.variants.empty()) continue;
            const SVariant& chosen = word.variants.front();
            const int step = chosen.rightToLeft ? -1 : 1;
            if (word.image >= 0) position = Pass(word.image, step);
            const std::vector<SCharacter>& cs = chosen.characters;
            const int n = int(cs.size());
            m_threshold = ThresholdAt(word, position);
            int s = 0;
            for (int i = 0; i < n; ++i) {
                const SCharacter& c = cs[size_t(i)];
                const bool separator = c.text.Length() == 0 || c.text == k.separator;
                if (!separator && c.text.Length() != 1) Mrw::GenerateInternalError("Lumen/ContextVariant", 909);
                if (c.flags & CF_WordBreak) {
                    if (s < i) MakeWord(word, s, i, s == 0 ? PF_First : 0, position);
                    s = i;
                }
                // A space the line's correction opened inside the reading.
                if ((c.flags & CF_SpaceBefore) && s < i) {
                    MakeWord(word, s, i, PF_SpaceFollows | (s == 0 ? PF_First : 0), position);
                    s = i;
                }
                if (!separator) continue;
                if (i == 0) {
                    s = 1;
                    continue;
                }
                if (s < i)
                    MakeWord(word, s, i, (i == n - 1 ? PF_Last : PF_SpaceFollows) | (s == 0 ? PF_First : 0), position);
                s = i + 1;
                // The next word lies in the next image, the previous one when the language
                // is written right to left.
                if (position >= 0) position = Pass(position + step, step);
            }
            if (s < n) MakeWord(word, s, n, PF_Last | (s == 0 ? PF_First : 0), position);
        }
    }

private:
    // The first word image from index on, in direction step, that is a word position; -1 when
    // none is left.
    int Pass(int index, int step) const {
        const std::vector<SWordImage>& images = m_fragment.images;
        while (index >= 0 && index < int(images.size()) && (images[size_t(index)].skipFlags & 0x3)) index += step;
        return index >= 0 && index < int(images.size()) ? index : -1;
    }

    // The highlight threshold of the words of a reading: the one of the recognition parameters
    // of the block that holds the line where the reading starts. 0 where it starts on no word
    // position (no word of it can be made there).
    int ThresholdAt(const SWord& word, int position) const {
        int lineNumber;
        if (m_fragment.images.empty()) {
            lineNumber = LineOf(word).lineNumber;
        } else {
            if (position < 0) return 0;
            const SWordImage& image = m_fragment.images[size_t(position)];
            if (image.line < 0 || image.line >= int(m_fragment.lines.size())) Mrw::GenerateInternalError(kText, 385);
            lineNumber = m_fragment.lines[size_t(image.line)].lineNumber;
        }
        const CBlockLayoutOptimizer& layout = *m_cursor.pageText;
        if (lineNumber < 1 || lineNumber > layout.GetLineCount()) Mrw::GenerateInternalError(kText, __LINE__);
        const IRecognizerBlock& block = layout.GetBlock(layout.GetLineBlock(lineNumber - 1));
        const IRecognizerParams& params = layout.GetPageParams().GetParams(block.GetParamsHandle());
        return CheckedThreshold(params.GetHighlightThreshold());
    }

    // Where a word is written: its line and what the word image gives its variants.
    struct SPlace {
        const SLine* line = nullptr;
        const SWordImage* image = nullptr;  // null: the fragment has no word images
        uint32_t styleFlags = 0;
        int baseLine = 0;
        Mrw::rational measure{1, 1};
        int repeat = 1;
    };

    const SLine& LineOf(const SWord& word) const {
        if (word.line < 0 || word.line >= int(m_fragment.lines.size())) Mrw::GenerateInternalError(kText, 385);
        return m_fragment.lines[size_t(word.line)];
    }

    SPlace PlaceOf(const SWord& word, int position) const {
        SPlace place;
        if (m_fragment.images.empty()) {
            place.line = &LineOf(word);
            place.styleFlags = place.line->styleFlags;
            place.baseLine = place.line->baseLine;
            place.measure = place.line->measure;
            return place;
        }
        if (position < 0 || position >= int(m_fragment.images.size())) Mrw::GenerateInternalError(kText, 385);
        const SWordImage& image = m_fragment.images[size_t(position)];
        if (image.line < 0 || image.line >= int(m_fragment.lines.size())) Mrw::GenerateInternalError(kText, 385);
        place.line = &m_fragment.lines[size_t(image.line)];
        place.image = &image;
        place.styleFlags = image.styleFlags;
        place.baseLine = image.baseLine;
        place.measure = image.measure;
        // A count below one would drop the character.
        place.repeat = std::max(1, image.repeat);
        return place;
    }

    void MakeWord(const SWord& word, int first, int end, uint32_t position, int imageIndex) {
        if (first >= end) Mrw::GenerateInternalError(kText, 385);
        const SPlace place = PlaceOf(word, imageIndex);
        const SLine& line = *place.line;
        Mrw::CPtr<IRecognizerTextWord> host;
        {
            Mrw::CMemoryManagerSwitcher manager(m_cursor.memoryManager);
            host = m_inserter.InsertWord(line.lineNumber);
        }
        if (!host) Mrw::GenerateInternalError(kText, __LINE__);
        std::vector<SPiece> pieces{{first, end, &word.variants.front()}};
        FindWordAlternatives(word, pieces);
        m_shared.clear();
        if (m_sharing)
            for (const SPiece& p : pieces) BuildSharedVariants(p);
        int firstCount = 0;
        bool firstEndTrusted = false;
        m_previousEndTrusted = m_cursor.previousEndTrusted;
        for (size_t p = 0; p < pieces.size(); ++p) {
            bool endTrusted = false;
            const int count = WriteVariant(*host, word, place, pieces[p], position, endTrusted);
            if (p == 0) {
                firstEndTrusted = endTrusted;
                firstCount = count;
            }
        }
        m_cursor.previousEndTrusted = firstEndTrusted;
        m_shared.clear();
        AddToCoords(line.lineNumber, host);
        g_writtenCharacters += firstCount;
        CountCacheCharacters(line, word.variants.front(), first, end);
    }

    // The page driver counts, per block, the characters whose reading came from the cache.
    static void CountCacheCharacters(const SLine& line, const SVariant& chosen, int first, int end) {
        CPageRecognizer* driver = CPageRecognizer::Current();
        if (driver == nullptr || line.blockIndex < 0) return;
        int count = 0;
        for (int i = first; i < end; ++i)
            if ((ChosenOf(chosen.characters[size_t(i)]).flags & RVF_CEstimate) != 0) ++count;
        if (count > 0) driver->CountCacheCharacters(line.blockIndex, count);
    }

    // The same word in the other readings of the context fragment: from the character of the
    // first character's recognition result to that of the last one's.
    static void FindWordAlternatives(const SWord& word, std::vector<SPiece>& pieces) {
        const SVariant& chosen = word.variants.front();
        const CShortRecResult* firstResult = chosen.characters[size_t(pieces[0].first)].result;
        const CShortRecResult* lastResult = chosen.characters[size_t(pieces[0].end - 1)].result;
        for (size_t v = 1; v < word.variants.size(); ++v) {
            const SVariant& alt = word.variants[v];
            const std::vector<SCharacter>& cs = alt.characters;
            int a = -1, b = -1;
            for (int i = 0; i < int(cs.size()); ++i)
                if (cs[size_t(i)].result == firstResult) {
                    a = i;
                    break;
                }
            for (int i = int(cs.size()) - 1; i >= 0; --i)
                if (cs[size_t(i)].result == lastResult) {
                    b = i;
                    break;
                }
            if (a < 0 || b < a) continue;
            // A reading that runs over a separator there, or reads a character as more than
            // one code unit, is no reading of this word.
            if (std::any_of(cs.begin() + a, cs.begin() + b + 1, [](const SCharacter& c) {
                    return c.text.Length() != 1 || c.text == Constants().separator;
                }))
                continue;
            const SPiece piece{a, b + 1, &alt};
            const Mrw::CUnicodeString text = JoinedText(cs, a, b + 1);
            const bool known = std::any_of(pieces.begin(), pieces.end(), [&](const SPiece& p) {
                return p.end - p.first == piece.end - piece.first &&
                       (p.variant->wordFlags & VF_Marked) == (alt.wordFlags & VF_Marked) &&
                       JoinedText(p.variant->characters, p.first, p.end) == text;
            });
            if (!known) pieces.push_back(piece);
        }
    }

    CRecognitionVariantEntry EntryOf(const CRecVariant& v, const Mrw::CUnicodeString& text, const CMetricImage* image) const {
        CRecognitionVariantEntry e;
        e.rawWeight = static_cast<uint8_t>(std::clamp<int>(v.weight, 0, 255));
        e.normalizedWeight = NormalizedWeight(v, image);
        e.secondCode = (v.flags & RVF_FValue) ? v.f : 0xFF;
        e.variantClass = VariantClass(v);
        e.text = text;
        return e;
    }

    // The variant's weight from the three bases' tables; with the parameters' raster-first
    // flag the distances a variant came without are measured on the character's image. The
    // receiver measures a variant that carries no classifier's distance at all whatever the
    // flag: without an image there is nothing to measure, and such a variant keeps its cache
    // weight.
    int16_t NormalizedWeight(const CRecVariant& v, const CMetricImage* image) const {
        const SWeightSources& w = m_fragment.weightSources;
        const uint32_t classifierBits = RVF_CEstimate | RVF_OEstimate | RVF_REstimate | RVF_BigCEstimate;
        const bool measuredAnyway = (v.flags & classifierBits) == 0 && (v.flags & RVF_MarkM) != 0;
        const bool withBases = image != nullptr || !measuredAnyway;
        const bool rasterFirst = (m_fragment.paramsFlags & PF_RasterFirst) != 0;
        CNormalizedWeightsRecord record;
        CalculateNormalizedWeights(withBases ? w.raster : nullptr, record, withBases ? w.omnifont : nullptr,
                                   withBases ? w.contour : nullptr, image, v, rasterFirst && image != nullptr);
        return record.weight == 0xFFFF ? 0 : static_cast<int16_t>(record.weight);
    }

    // Inserts after every entry of no smaller normalized weight; an entry of the same text and
    // class that stands before that place keeps its place, one after it gives way.
    static void InsertOrdered(ICharacterRecognitionVariants& list, const CRecognitionVariantEntry& e) {
        int at = 0;
        const int count = list.GetCount();
        while (at < count && list.GetAt(at)->normalizedWeight >= e.normalizedWeight) ++at;
        for (int i = 0; i < count; ++i) {
            const CRecognitionVariantEntry* old = list.GetAt(i);
            if (old->text != e.text || old->variantClass != e.variantClass) continue;
            if (i < at) return;
            list.RemoveAt(i);
            break;
        }
        list.InsertAt(e, at);
    }

    static bool TranslatesTo(int grapheme, const Mrw::CUnicodeString& text) {
        const CTranslationTable::CEntry& entry = GetGlobalTranslationTable().Get(grapheme);
        for (int t = 0; t < entry.count; ++t) {
            const CTranslation& tr = *entry.translations[t];
            if (tr.Length() == text.Length() && std::u16string_view(tr.Text(), size_t(tr.Length())) == text.View())
                return true;
        }
        return false;
    }

    Mrw::CPtr<ICharacterRecognitionVariants> NewVariants() const {
        Mrw::CMemoryManagerSwitcher manager(m_cursor.memoryManager);
        return Mrw::DoCreateObject<ICharacterRecognitionVariants>(u"CharacterRecognitionVariants"_us);
    }

    // One object per recognition result: every reading of its variants, then the characters'
    // own readings so that the chosen text is always present.
    void BuildSharedVariants(const SPiece& piece) {
        const std::vector<SCharacter>& cs = piece.variant->characters;
        for (int i = piece.first; i < piece.end; ++i) {
            const SCharacter& c = cs[size_t(i)];
            if (c.result == nullptr) Mrw::GenerateInternalError(kText, __LINE__);
            auto [it, added] = m_shared.try_emplace(c.result);
            if (added) {
                it->second = NewVariants();
                for (int v = 0; v < c.result->Count(); ++v) {
                    const CRecVariant& rv = (*c.result)[v];
                    // A grapheme known by a name only (the unknown one, a second shape of a
                    // letter) is no text to offer as a reading: its text must be one of its
                    // translations.
                    const Mrw::CUnicodeString text = GetGraphemeText(rv.grapheme);
                    if (!TranslatesTo(rv.grapheme, text)) continue;
                    InsertOrdered(*it->second, EntryOf(rv, text, c.image));
                }
            }
            int first, end;
            SharedRun(cs, i, first, end);
            InsertOrdered(*it->second, EntryOf(ChosenOf(c), JoinedText(cs, first, end), c.image));
        }
    }

    uint32_t VariantFlags(const SWord& word, const SPlace& place, const SVariant& v, uint32_t position) const {
        const bool last = (position & PF_Last) != 0;
        uint32_t f = 0;
        if (position & PF_SpaceFollows) f |= RWF_SPACE_FOLLOWS;
        const bool certainEnd = last && (word.flags & 0x2) && !(word.flags & 0x2000);
        if (certainEnd) f |= RWF_FRAGMENT_END;
        if (last && !certainEnd && (word.flags & 0x800) && m_threshold >= 2) f |= RWF_POSSIBLE_FRAGMENT_END;
        if (place.styleFlags & 0x10) f |= RWF_STYLE;
        if ((v.wordFlags & VF_Modelled) && !(v.wordFlags & VF_ModelledExtra)) f |= RWF_WORD_FLAG;
        if (v.rightToLeft) f |= RWF_RIGHT_TO_LEFT;
        if (last && (v.wordFlags & VF_LastMarkA)) f |= RWF_LAST_1;
        if (last && (v.wordFlags & VF_LastMarkB)) f |= RWF_LAST_2;
        if ((position & PF_First) && (v.wordFlags & VF_Modelled) && (v.wordFlags & VF_FirstMark)) f |= RWF_FIRST;
        if (word.flags & 0x4000) f |= RWF_FRAGMENT_FLAG;
        if (word.cutShort) f |= RWF_CUT_SHORT;
        return f;
    }

    int WriteVariant(IRecognizerTextWord& host, const SWord& word, const SPlace& place, const SPiece& piece,
                     uint32_t position, bool& endTrusted) {
        const SLine& line = *place.line;
        const SVariant& v = *piece.variant;
        const int e = line.scaleExponent;
        Mrw::CPtr<IRecognizerTextWordVariant> variant;
        {
            Mrw::CMemoryManagerSwitcher manager(m_cursor.memoryManager);
            variant = Mrw::DoCreateObject<IRecognizerTextWordVariant>(u"RecognizerTextWordVariant"_us);
        }
        Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWordVariant>> variants = host.GetVariants();
        if (!variants) Mrw::GenerateInternalError(kText, __LINE__);
        variants->InsertAt(variant, variants->GetCount());
        variant->SetBaseLine(ToPage(int64_t{place.baseLine} + line.originY, e));
        const Mrw::rational measure = ToPage(place.measure, e);
        const Mrw::rational stroke = ToPage(Mrw::rational(line.strokeCorrection), e);
        variant->SetMeasures(measure.numerator(), measure.denominator(), stroke.numerator(), stroke.denominator());
        variant->SetHeight(std::max(1, ToPage(word.height, e)), word.hasHeightSource);
        if (v.languageName.Length() > 0) variant->SetLanguage(v.languageName);
        variant->SetPosition(v.position[0], v.position[1], v.position[2]);
        variant->SetCoreLength(v.marks[1] - v.marks[0]);
        variant->SetScriptCode(v.scriptCode);
        variant->SetFlags(0, VariantFlags(word, place, v, position));
        const uint32_t flags = variant->GetFlags();
        endTrusted = (flags & RWF_FRAGMENT_END) && !(word.flags & (0x4000 | 0x8000));
        return FillVariant(*variant, place, piece, endTrusted, (flags & RWF_FRAGMENT_FLAG) != 0);
    }

    int FillVariant(IRecognizerTextWordVariant& variant, const SPlace& place, const SPiece& piece, bool endTrusted,
                    bool repeated) {
        const SLine& line = *place.line;
        Mrw::CPtr<IRecognizerCharacterList> list = variant.GetCharacters();
        if (!list) Mrw::GenerateInternalError(kText, __LINE__);
        const SVariant& v = *piece.variant;
        const std::vector<SCharacter>& cs = v.characters;
        const int e = line.scaleExponent;
        bool carry2 = false, carry3 = false;
        int index = 0;
        for (int i = piece.first; i < piece.end; ++i) {
            const SCharacter& c = cs[size_t(i)];
            const CRecVariant& chosen = ChosenOf(c);
            CRecognizerCharacter r;
            r.character = c.text.Length() > 0 ? c.text[0] : u' ';
            r.language = c.language;
            r.weight = static_cast<uint16_t>(chosen.weight);
            r.secondCode = (chosen.flags & RVF_FValue) ? chosen.f : 0xFF;

            const int level = CertaintyLevel(v, i);
            if (!m_onlySpaces && level <= m_threshold) r.flags |= RCF_DOUBTFUL;
            r.flags |= CharacterFlags(place, v, c, chosen);

            const Mrw::CRect rect = PageRect(line, c);
            r.left = rect.left;
            r.top = rect.top;
            r.right = rect.right;
            r.bottom = rect.bottom;
            const SWordImage* cell = place.image != nullptr && place.image->hasCell ? place.image : nullptr;
            if (cell != nullptr) {
                // The word's own ink: one stroke width for every character, and the share
                // of the word's black length that the character's columns hold.
                r.size = ScaledMeasure(cell->thickness + line.strokeCorrection, e, 10.0);
                const double black = double(cell->blackLength) + double(cell->runWords) * line.strokeCorrection;
                r.width = ScaledMeasure(cell->width > 0 ? double(c.width) * black / cell->width : 0.0, e, 1.0);
            } else {
                r.size = ScaledMeasure(c.size + line.strokeCorrection, e, 10.0);
                r.width = ScaledMeasure(double(c.width), e, 1.0);
            }
            if (c.alternativeGrapheme == chosen.grapheme) {
                r.alternativePosition = c.alternativePosition;
                r.alternativeValue = c.alternativeValue;
            }

            // Doubtful spaces.
            auto mark = [&](int k) {
                if (m_threshold >= k) r.flags |= RCF_DOUBTFUL;
            };
            const bool firstOfWord = i == piece.first, lastOfWord = i == piece.end - 1;
            if (carry2)
                mark(2);
            else if (carry3)
                mark(3);
            if ((m_previousEndTrusted && firstOfWord) || (endTrusted && lastOfWord))
                mark(TouchesNonAlphanumeric(cs, i, firstOfWord, lastOfWord) ? 3 : 2);
            if (!lastOfWord) {
                const int b = place.image != nullptr ? place.image->GapBoundary(c.left) : c.gapBoundary;
                // A character without a known gap after it has none.
                if (b == INT32_MIN || b < c.left || b > cs[size_t(i + 1)].left) {
                    carry2 = carry3 = false;
                } else if (TouchesNonAlphanumeric(cs, i, false, true)) {
                    mark(3);
                    carry3 = b >= c.right;
                } else {
                    mark(2);
                    carry2 = b >= c.right;
                }
            }

            CalculateLetterWeights(r, LetterMeasuresOf(chosen));
            AttachVariants(r, cs, i, chosen);
            // A cell that repeats its image repeats its characters.
            for (int k = repeated ? place.repeat : 1; k > 0; --k) list->SetCharacter(index++, r);
        }
        return index;
    }

    void AttachVariants(CRecognizerCharacter& r, const std::vector<SCharacter>& cs, int i, const CRecVariant& chosen) {
        const SCharacter& c = cs[size_t(i)];
        if (m_sharing) {
            auto it = m_shared.find(c.result);
            if (it == m_shared.end()) Mrw::GenerateInternalError(kText, 424);
            int first, end;
            SharedRun(cs, i, first, end);
            const Mrw::CUnicodeString text = JoinedText(cs, first, end);
            r.readingIndex = -1;
            for (int j = 0; j < it->second->GetCount(); ++j)
                if (it->second->GetAt(j)->text == text) {
                    r.readingIndex = j;
                    break;
                }
            if (r.readingIndex < 0) Mrw::GenerateInternalError(kText, 442);
            r.variants = it->second;
        } else {
            r.variants = NewVariants();
            r.variants->InsertAt(EntryOf(chosen, c.text, c.image), r.variants->GetCount());
            // The entry just appended is the character's own reading.
            r.readingIndex = r.variants->GetCount() - 1;
        }
        r.readingWeight = r.variants->GetAt(r.readingIndex)->normalizedWeight;
    }

    static uint32_t CharacterFlags(const SPlace& place, const SVariant& v, const SCharacter& c, const CRecVariant& chosen) {
        uint32_t f = 0;
        const bool caseBits = (chosen.flags & (RVF_CEstimate | RVF_MarkU55)) != 0;
        const uint32_t letterCase = chosen.packed & 7;
        if ((place.styleFlags & 0x1) || (caseBits && (letterCase & 0x4))) f |= RCF_STYLE;
        const int cls = VariantClass(chosen);
        if (cls == 1) f |= RCF_CLASS_1;
        if (cls == 2) f |= RCF_CLASS_2;
        if (v.wordFlags & VF_Marked) f |= RCF_WORD_FLAG;
        if (c.resultFlags & 0x1) f |= RCF_RESULT_FLAG;
        if (v.modeSwitches & LM_First) f |= RCF_MODE_SWITCH;
        if (caseBits && (letterCase & 0x1)) f |= RCF_VARIANT_BIT_0;
        if (caseBits && (letterCase & 0x2)) f |= RCF_VARIANT_BIT_1;
        if (c.flags & CF_LineEndHyphen) f |= RCF_HYPHEN;
        return f;
    }

    // The character's rectangle on the page, clipped to the block's image and grown until it
    // holds ink. The recognizer's record of a character already holds the line's origin: only
    // the scale is undone.
    static Mrw::CRect PageRect(const SLine& line, const SCharacter& c) {
        const int e = line.scaleExponent;
        const Mrw::CRect r(ToPage(int64_t{c.left}, e), ToPage(int64_t{c.top}, e), ToPage(int64_t{c.right}, e),
                           ToPage(int64_t{c.bottom}, e));
        return line.pageImage != nullptr ? line.pageImage->ClipAndGrow(r) : r;
    }

    // False only when character i reads a letter or digit and so does every checked
    // neighbour that exists.
    static bool TouchesNonAlphanumeric(const std::vector<SCharacter>& cs, int i, bool checkPrevious, bool checkNext) {
        if (!HasLetterOrDigit(cs[size_t(i)].text)) return true;
        if (checkPrevious && i > 0 && !HasLetterOrDigit(cs[size_t(i - 1)].text)) return true;
        if (checkNext && i + 1 < int(cs.size()) && !HasLetterOrDigit(cs[size_t(i + 1)].text)) return true;
        return false;
    }

    // 0..4, 4 most certain; every rule only lowers it.
    int CertaintyLevel(const SVariant& v, int i) const {
        const SConstants& k = Constants();
        const SCharacter& c = v.characters[size_t(i)];
        const CRecVariant& chosen = ChosenOf(c);
        const int g = chosen.grapheme;
        const int w = chosen.weight;
        const int n = int(v.characters.size());
        auto cap = [](int& x, int limit) { x = std::min(x, limit); };
        const bool modelled = (v.wordFlags & VF_Modelled) != 0;

        if (v.modeSwitches & LM_Second) return g != k.unknown ? 4 : 2;
        if (v.modeSwitches & LM_Third) return 2;

        int value = 4;
        if (InLanguages(k.unjudged, v)) {
            value = 1;
        } else {
            if ((v.wordFlags & VF_PrefixDoubt) && i < v.marks[0]) {
                value = 3;
                if (InLanguages(k.unspaced, v))
                    for (int j = 0; j < v.marks[0] && j < n; ++j) {
                        const Mrw::CUnicodeString& t = v.characters[size_t(j)].text;
                        for (int u = 0; u < t.Length(); ++u)
                            if (k.stops.Has(t[u])) value = 2;
                    }
            }
            if ((v.wordFlags & VF_SuffixDoubt) && i >= v.marks[1]) cap(value, 3);
            if (VariantClass(chosen) != 0 && i >= v.marks[0] && i < v.marks[1] && !InLanguages(k.marked, v)) cap(value, 2);
            if (!modelled) {
                if (!(v.modeSwitches & LM_Fourth)) {
                    if (InLanguages(k.dotted, v)) cap(value, 3);
                } else if (v.countAfterMarks <= 5 && k.verticalStrokes.Has(g)) {
                    cap(value, 2);
                }
            }
        }

        int letter = 4;
        if (g == k.unknown) {
            letter = 1;
        } else {
            if (v.contextCheck && !modelled && c.text.Length() == 1 && k.latinTwins.Has(c.text[0]) && (c.resultFlags & 0x100))
                letter = 3;
            // A grapheme that the text substitutions may read as another is no doubt of its own.
            // The two look-alike sets that would map both graphemes to representatives first are
            // defined nowhere: the graphemes are compared as they are.
            if (c.chosen != 0 && g != c.alternativeGrapheme && !HasTextSubstitution(g)) {
                const bool edge = i == 0 || i == n - 1;
                if ((edge && (k.signs.Has(g) || k.shapes.Has(g))) || VariantClass(chosen) != 0)
                    cap(letter, 2);
                else if (!modelled)
                    cap(letter, v.dictionaryLanguage ? 2 : 1);
                // One letter under accents that the image cannot tell apart is no doubt.
                else if (!Context::AreConfusableTwins(g, c.alternativeGrapheme))
                    cap(letter, 3);
            }
        }

        int recognizer = 4;
        if (!(chosen.flags & RVF_MarkU55)) {
            recognizer = LineFrag::ConfidenceLevelA(chosen);
            if (!modelled && !v.dictionaryLanguage) recognizer = std::min(recognizer, LineFrag::ConfidenceLevelB(chosen));
            if (c.chosen == 0 && AllLettersOrDigits(c.text) && !(chosen.flags & (RVF_CEstimate | RVF_MarkA))) {
                int m = 0;
                if (chosen.flags & RVF_OEstimate) m = std::max<int>(m, chosen.o[0]);
                if (chosen.flags & RVF_REstimate) m = std::max<int>(m, chosen.r[0]);
                if (chosen.flags & RVF_BigCEstimate) m = std::max<int>(m, chosen.C[1]);
                // Our results carry no extra mark for a weak lead, so only the spread of the
                // classifiers' weights counts.
                if (m >= 1 && m <= 29 && w >= 51 && !modelled && !v.dictionaryLanguage) cap(recognizer, 2);
            }
            if ((chosen.flags & RVF_MarkM) && w < 50 && (c.text.Find(u'm') >= 0 || c.text.Find(u'n') >= 0))
                cap(recognizer, 2);
            if ((InLanguages(k.twins, v) || v.dictionaryLanguage) && !k.strokeAndDash.Has(g) &&
                c.alternativeGrapheme >= 0 && c.alternativeGrapheme != g && c.result != nullptr) {
                const CRecVariant* alt = c.result->Find(c.alternativeGrapheme);
                if (alt != nullptr && w - alt->weight < 5) cap(recognizer, 2);
            }
            if (v.wordFlags & VF_SignCheck) {
                if ((c.resultFlags & (0x8 | 0x10)) && k.brackets.Has(g) && !k.strokeSigns.Has(g)) cap(recognizer, 2);
                if (c.flags & CF_CapTwo)
                    cap(recognizer, 2);
                else if (c.flags & CF_CapThree)
                    cap(recognizer, 3);
                if (n > 0 && (int64_t{v.position[0]} + v.position[2]) / n < -10) cap(recognizer, 2);
            }
        }
        return std::min({value, letter, recognizer});
    }

    void AddToCoords(int lineNumber, const Mrw::CPtr<IRecognizerTextWord>& word) {
        if (m_coords.firstLine == -1 || m_coords.lines.GetSize() == 0) {
            m_coords.firstLine = lineNumber;
            m_coords.lines.SetSize(0);
        }
        while (lineNumber < m_coords.firstLine) {
            m_coords.lines.InsertAt(0, std::make_unique<CTextCoords::CLineWords>());
            --m_coords.firstLine;
        }
        while (lineNumber - m_coords.firstLine >= m_coords.lines.GetSize())
            m_coords.lines.Add(std::make_unique<CTextCoords::CLineWords>());
        auto& slot = m_coords.lines[lineNumber - m_coords.firstLine];
        if (!slot) slot = std::make_unique<CTextCoords::CLineWords>();
        slot->Add(word);
    }

    CPageTextCursor& m_cursor;
    const SFragmentText& m_fragment;
    CTextCoords& m_coords;
    CWordsToCoordsInserter& m_inserter;
    const bool m_sharing;
    const bool m_onlySpaces;
    int m_threshold = 0;
    bool m_previousEndTrusted = false;  // the cursor's flag as the word found it
    // The recognition variants objects of the word being written, by recognition result.
    std::unordered_map<const CShortRecResult*, Mrw::CPtr<ICharacterRecognitionVariants>> m_shared{31};
};

bool IsSingleEmptyLine(const CTextCoords& coords) {
    return coords.lines.GetSize() == 1 && (!coords.lines[0] || coords.lines[0]->GetSize() == 0);
}

}  // namespace

int64_t WrittenCharacterCount() noexcept { return g_writtenCharacters; }

int ScriptCode(uint16_t a, uint16_t b) {
    // The descriptors' scripts (ISO 15924) and codes, in walking order.
    static constexpr struct {
        std::string_view script;
        int code;
    } kDescriptors[21] = {{"Hans", 9},  {"Hant", 9},  {"Latn", 0},  {"Cyrl", 3},  {"Jpan", 4},  {"Hira", 4},
                          {"Kana", 4},  {"Thai", 8},  {"Grek", 1},  {"Armn", 2},  {"Kore", 5},  {"Hang", 5},
                          {"Arab", 6},  {"Syrc", 6},  {"Hebr", 7},  {"Deva", 10}, {"Geor", 11}, {"Ethi", 12},
                          {"Beng", 13}, {"Taml", 14}, {"Zyyy", 15}};
    const std::string_view sa = LangInfo::GetLanguageScript(int16_t(a)), sb = LangInfo::GetLanguageScript(int16_t(b));
    for (const auto& d : kDescriptors)
        if (d.script == sa || d.script == sb) return d.code;
    return 15;
}

int32_t SWordImage::GapBoundary(int32_t column) const {
    const auto it = std::upper_bound(gapStarts.begin(), gapStarts.end(), column);
    return it == gapStarts.end() ? right : *it;
}

CTextCoords AppendWords(CPageTextCursor& cursor, const SFragmentText& fragment) {
    if (cursor.pageText == nullptr) Mrw::GenerateInternalError(kText, __LINE__);
    CTextCoords coords;
    CWordsToCoordsAdd inserter(*cursor.pageText, cursor.lastWord, cursor.currentLine);
    CWriter(cursor, fragment, coords, inserter).Write();
    cursor.lastWord = inserter.GetLastWord();
    cursor.currentLine = inserter.GetCurrentLine();
    return coords;
}

void ReplaceWords(CPageTextCursor& cursor, const std::vector<SFragmentText>& fragments, CTextCoords& old) {
    if (old.firstLine == -1 || IsSingleEmptyLine(old)) Mrw::GenerateInternalError(kText, 124);
    if (cursor.pageText == nullptr) Mrw::GenerateInternalError(kText, __LINE__);
    cursor.previousEndTrusted = false;
    if (fragments.empty() || fragments.front().words.empty()) return;
    CWordsToCoordsReplace inserter(*cursor.pageText, old);
    for (const SFragmentText& fragment : fragments) {
        CTextCoords written;
        CWriter(cursor, fragment, written, inserter).Write();
    }
}

}  // namespace PageWords

CTextCoords AppendFragmentWords(CPageTextCursor& cursor, const CNormalHypothesis& fragment) {
    return PageWords::AppendWords(cursor, PageWords::DescribeFragment(fragment));
}

void ReplaceFragmentWords(CPageTextCursor& cursor, const std::vector<const CNormalHypothesis*>& fragments,
                          CTextCoords& old) {
    std::vector<PageWords::SFragmentText> texts;
    for (const CNormalHypothesis* fragment : fragments) {
        if (fragment == nullptr) Mrw::GenerateInternalError("Lumen/Text", __LINE__);
        texts.push_back(PageWords::DescribeFragment(*fragment));
    }
    PageWords::ReplaceWords(cursor, texts, old);
}

namespace PageWords {

namespace {

// The session's three pattern sets of the text type, as the weight receiver asks them.
SWeightSources SessionWeightSources(uint32_t textType) {
    SWeightSources w;
    auto setOf = [&](const char16_t* kind) -> Mrw::IObject* {
        Mrw::CPtr<IPatternSet> set = LineFrag::SessionPatterns(textType, kind);
        if (!set) return nullptr;
        Mrw::CPtr<Mrw::IObject> body = set->GetBody();
        // The description holds the set, and with it its body, for as long as it lives.
        w.keep.push_back(std::shared_ptr<const void>(std::make_shared<Mrw::CPtr<IPatternSet>>(set)));
        return body.Get();
    };
    if (auto* raster = dynamic_cast<const CRasterPatterns*>(setOf(u"Raster"))) w.raster = raster;
    if (auto* omnifont = dynamic_cast<const COmnifontPatterns*>(setOf(u"Omnifont"))) {
        auto source = std::make_shared<COmnifontWeightsSource>(*omnifont);
        w.omnifont = source.get();
        w.keep.push_back(source);
    }
    if (auto* contour = dynamic_cast<const CContourPatterns*>(setOf(u"Contour"))) {
        auto source = std::make_shared<CContourWeightsSource>(*contour);
        w.contour = source.get();
        w.keep.push_back(source);
    }
    return w;
}

// The word images of a raster line: its segments, in the columns of the characters' records
// (the line's origin added), each with the gaps that begin inside or after it.
void AddWordImages(SFragmentText& text, const CRasterLine& line, int lineIndex, std::map<std::pair<const CLine*, int>, int>& index) {
    const int originX = line.GetRequest().originX;
    std::vector<int32_t> gapStarts;
    for (const CGap& g : line.GetGaps()) gapStarts.push_back(int32_t{std::min(g.left, g.right)} + originX);
    std::sort(gapStarts.begin(), gapStarts.end());
    const std::vector<SLineSegment>& segments = line.GetSegments();
    // The cells' images are cut from the first filtered version of the line image.
    CTopLevelLineImage* context = line.GetContext();
    const CRLEImage* filtered = context != nullptr ? &context->GetFilteredVersion(0) : nullptr;
    if (filtered != nullptr && filtered->IsEmpty()) filtered = nullptr;
    for (size_t k = 0; k < segments.size(); ++k) {
        SWordImage image;
        image.line = lineIndex;
        image.baseLine = line.GetBaseLineRow();
        image.right = segments[k].right + originX;
        image.gapStarts = gapStarts;
        if (filtered != nullptr) {
            const int left = std::clamp(segments[k].left, 0, filtered->GetWidth());
            const int right = std::clamp(segments[k].right, left, filtered->GetWidth());
            if (right > left) {
                const CTopLevelLineImage::SColumnInk& ink = context->GetFilteredColumnInk(left, right);
                image.hasCell = true;
                image.thickness = ink.thickness;
                image.blackLength = ink.blackPixels;
                image.runWords = ink.runWords;
                image.width = right - left;
            }
        }
        index[{&line, int(k)}] = int(text.images.size());
        text.images.push_back(std::move(image));
    }
}

// The driver of the page in progress; the page text runs only inside one.
CPageRecognizer& PageDriver() {
    CPageRecognizer* driver = CPageRecognizer::Current();
    if (driver == nullptr) Mrw::GenerateInternalError("Lumen/Pagerec", 82);
    return *driver;
}

// The character a letter of a reading is written with: its one character once the models
// settled it; while it still offers several (no model chose between the cases of a shape), the
// first the alphabet holds in the case the letter's height shows (small letters reach about two
// thirds of the letter height, capitals all of it: the middle is four fifths), else the first the
// alphabet holds, else the grapheme's own character when the letter offers it, else its first.
char16_t WrittenCharacter(const char16_t* alternatives, int grapheme, const CImageRecognizer& arc,
                          const Mrw::CUnicodeSet& alphabet) {
    if (alternatives[1] == 0) return alternatives[0];
    const int height = arc.GetLine().GetLetterHeight();
    const bool capital = height <= 0 || 5 * arc.GetImage().GetBaseLine() >= 4 * height;
    char16_t first = 0;
    for (const char16_t* p = alternatives; *p != 0; ++p) {
        if (!alphabet.Has(*p)) continue;
        const UnicodeLangInfo::TCharacterCase kind = UnicodeLangInfo::GetCharacterCase(*p);
        if ((capital && kind == UnicodeLangInfo::CC_Upper) || (!capital && kind == UnicodeLangInfo::CC_Lower)) return *p;
        if (first == 0) first = *p;
    }
    if (first != 0) return first;
    const Mrw::CUnicodeString own = GetGraphemeText(grapheme);
    if (own.Length() == 1)
        for (const char16_t* p = alternatives; *p != 0; ++p)
            if (*p == own[0]) return *p;
    return alternatives[0];
}

// The text of the letters [first, end) read from one arc variant: each letter's own character;
// the grapheme's text when a letter has none.
Mrw::CUnicodeString LettersText(const LineFrag::CContextVariant& reading, int first, int end, int grapheme,
                                const CImageRecognizer& arc, const Mrw::CUnicodeSet& alphabet) {
    std::u16string text;
    for (int i = first; i < end; ++i) {
        const char16_t* alternatives = reading.Letters[i].Text;
        if (alternatives == nullptr || alternatives[0] == 0) return GetGraphemeText(grapheme);
        text.push_back(WrittenCharacter(alternatives, grapheme, arc, alphabet));
    }
    return Mrw::CUnicodeString(text.c_str());
}

// The translation table's reading of the unknown grapheme, else the replacement character.
Mrw::CUnicodeString UnknownText() {
    const CTranslationTable::CEntry& entry = GetGlobalTranslationTable().Get(GetGraphemeByName("UNKNOWN"));
    if (entry.count > 0 && entry.translations[0]->Length() == 1) return MakeCharacterString(entry.translations[0]->Text()[0]);
    return MakeCharacterString(u'\uFFFD');
}

}  // namespace

int32_t GetFirstLanguage(const IRecognizerParams& params) {
    const Mrw::CArray<uint16_t> languages = params.GetLanguages();
    return languages.GetSize() == 0 ? 0 : int32_t(int16_t(languages[0]));
}

SFragmentText DescribeFragment(const CNormalHypothesis& fragment) {
    SFragmentText text;
    if (CRecognizerSession* session = CRecognizerSession::Current())
        if (IRecognizerParams* params = session->GetCurrentParams()) text.paramsFlags = params->GetFlags();
    const uint16_t language = static_cast<uint16_t>(LineFrag::CurrentLanguage());
    const int unknown = GetGraphemeByName("UNKNOWN");
    // The languages written right to left, and the name the host is given.
    const bool rightToLeft = Lumen::ModuleConstants().Get<CLanguageIdSet>("TextLanguages6").Has(language);
    const Mrw::CUnicodeString languageName = language != 0 ? LangInfo::GetLanguageName(int16_t(language)) : Mrw::CUnicodeString();
    // The letters readings are chosen from: the context's language's, else (the default context
    // knows no language of the host's) those of the languages the parameters name.
    Mrw::CUnicodeSet alphabet = UnicodeLangInfo::GetLanguageAlphabet(int16_t(language));
    if (alphabet.IsEmpty())
        if (CRecognizerSession* session = CRecognizerSession::Current())
            if (IRecognizerParams* params = session->GetCurrentParams()) {
                const Mrw::CArray<uint16_t> languages = params->GetLanguages();
                for (int i = 0; i < languages.GetSize(); ++i)
                    alphabet |= UnicodeLangInfo::GetLanguageAlphabet(int16_t(languages[i]));
            }
    // The script of the words: their language's, else (the default context reports none of the
    // host's languages) that of the first languages the parameters name.
    int scriptCode = ScriptCode(language, language);
    if (LangInfo::GetLanguageScript(int16_t(language)).empty())
        if (CRecognizerSession* session = CRecognizerSession::Current())
            if (IRecognizerParams* params = session->GetCurrentParams()) {
                const Mrw::CArray<uint16_t> languages = params->GetLanguages();
                if (languages.GetSize() > 0) {
                    const uint16_t first = uint16_t(GetFirstLanguage(*params));
                    scriptCode = ScriptCode(first, languages.GetSize() > 1 ? languages[1] : first);
                }
            }
    std::map<const CLine*, int> lineIndex;
    std::map<std::pair<const CLine*, int>, int> imageIndex;
    bool weightsKnown = false;
    auto lineOf = [&](const CLine& line) {
        auto [it, added] = lineIndex.try_emplace(&line, int(text.lines.size()));
        if (added) {
            if (auto* raster = dynamic_cast<const CRasterLine*>(&line)) AddWordImages(text, *raster, it->second, imageIndex);
            if (!weightsKnown && CRecognizerSession::Current() != nullptr) {
                text.weightSources = SessionWeightSources(line.GetTextType());
                weightsKnown = true;
            }
            const CLineRequest& request = line.GetRequest();
            SLine l;
            l.lineNumber = request.lineNumber;
            l.originX = request.originX;
            l.originY = request.originY;
            l.scaleExponent = request.blockScale;
            // The signed size word: what the line's runs are widened by.
            l.strokeCorrection = request.reserved1;
            l.baseLine = line.GetBaseLineRow();
            l.pageImage = &PageDriver().GetBlockImage(request.blockIndex);
            l.blockIndex = request.blockIndex;
            text.lines.push_back(l);
        }
        return it->second;
    };

    const std::vector<CContextFragment*> words = fragment.ChosenWords();
    // The join flag of a word's space flags: no space before the next word.
    constexpr uint8_t kJoinNext = 0x02;
    bool joinPrevious = false;
    for (size_t w = 0; w < words.size(); ++w) {
        const CContextFragment& context = *words[w];
        SWord word;
        word.flags = context.wordFlags;
        word.endsFragment = w + 1 == words.size();
        word.height = context.Height();
        word.hasHeightSource = context.Height() > 0;
        bool lineKnown = false;
        for (const LineFrag::CContextVariant& reading : context.Variants()) {
            SVariant v;
            // The language of the reading's model; the context's when the model has none.
            const uint16_t own = LineFrag::ModelOf(reading).LanguageId();
            if (own != 0 && own != language) {
                v.languages[0] = v.languages[1] = own;
                v.rightToLeft = Lumen::ModuleConstants().Get<CLanguageIdSet>("TextLanguages6").Has(own);
                v.languageName = LangInfo::GetLanguageName(int16_t(own));
                v.scriptCode = ScriptCode(own, own);
            } else {
                v.languages[0] = v.languages[1] = language;
                v.rightToLeft = rightToLeft;
                v.languageName = languageName;
                v.scriptCode = scriptCode;
            }
            // The dictionary question: the reading is a dictionary word.
            v.dictionaryLanguage = reading.Has(LineFrag::CContextVariant::CV_Spelled);
            v.contextCheck = reading.Has(LineFrag::CContextVariant::CV_HasCore);
            v.wordFlags = reading.Flags & kVariantWordFlags;
            // The characters where the reading's body begins and ends.
            int bodyBegin = -1, bodyEnd = -1;
            // One character for the letters of one arc variant (a ligature's letters are one).
            for (int li = 0; li < reading.Length; li = reading.ArcGroupEnd(li)) {
                if (bodyBegin < 0 && li >= reading.CoreBegin) bodyBegin = int(v.characters.size());
                if (bodyEnd < 0 && li >= reading.CoreEnd) bodyEnd = int(v.characters.size());
                const LineFrag::CContextVariant::SLetter& cc = reading.Letters[li];
                if (cc.Arc == nullptr) Mrw::GenerateInternalError(kText, __LINE__);
                const CImageRecognizer& arc = *cc.Arc;
                if (!lineKnown) {
                    word.line = lineOf(arc.GetLine());
                    // The word image is the segment of the line fragment the character was
                    // read in.
                    if (auto* piece = dynamic_cast<const CLineFragment*>(&arc.GetFragment())) {
                        auto found = imageIndex.find({&arc.GetLine(), piece->GetSegmentIndex()});
                        if (found != imageIndex.end()) word.image = found->second;
                    }
                    lineKnown = true;
                }
                if (auto* piece = dynamic_cast<const CLineFragment*>(&arc.GetFragment()))
                    if (piece->IsCutShort()) word.cutShort = true;
                SCharacter c;
                c.result = &arc.GetResult();
                c.chosen = cc.VariantIndex;
                if (cc.VariantIndex < 0 || cc.VariantIndex >= arc.GetResult().Count()) {
                    auto made = std::make_shared<CShortRecResult>();
                    CRecVariant u;
                    u.grapheme = unknown;
                    made->Insert(u);
                    text.madeResults.push_back(made);
                    c.result = made.get();
                    c.chosen = 0;
                }
                c.resultFlags = arc.GetResultFlags();
                c.image = arc.HasPicture() ? &arc.GetImage() : nullptr;
                const CFragmentInfo& info = arc.GetInfo();
                c.alternativeGrapheme = info.reserveGrapheme;
                c.alternativePosition = info.reserveCacheIndex;
                c.alternativeValue = info.reserveWeight;
                c.language = language;
                c.left = info.left;
                c.top = info.top;
                c.right = info.right;
                c.bottom = info.bottom;
                c.width = info.right - info.left + 1;
                if (arc.HasPicture()) {
                    int runs = 0;
                    c.size = arc.GetThicknessAndCount(runs);
                }
                // A grapheme of several code units (a ligature) gives one character each,
                // all of its recognition result.
                // The unknown character is one placeholder, its reading in the translation table,
                // not its name spelled out.
                const int grapheme = (*c.result)[c.chosen].grapheme;
                Mrw::CUnicodeString t = grapheme == unknown
                                            ? UnknownText()
                                            : LettersText(reading, li, reading.ArcGroupEnd(li), grapheme, arc, alphabet);
                // A text the line's analysis settled (a stroke read as a digit, a lone dash)
                // stands for the letters of the arc variant.
                TakeSettledText(reading, li, t);
                // A space the line's correction opened before the letter.
                c.flags = (cc.LetterFlags & LineFrag::CContextVariant::LF_SpaceBefore) != 0 && li > 0 ? CF_SpaceBefore : 0;
                if (t.Length() <= 1) {
                    c.text = t;
                    v.characters.push_back(c);
                } else {
                    for (int u = 0; u < t.Length(); ++u) {
                        c.text = Mrw::CUnicodeString(std::u16string(1, t[u]).c_str());
                        v.characters.push_back(c);
                        c.flags = 0;
                    }
                }
            }
            const int count = int(std::min<size_t>(v.characters.size(), INT16_MAX));
            if (bodyBegin < 0) bodyBegin = count;
            if (bodyEnd < 0) bodyEnd = count;
            v.marks[0] = static_cast<int16_t>(std::min(bodyBegin, count));
            v.marks[1] = static_cast<int16_t>(std::clamp(bodyEnd, int(v.marks[0]), count));
            word.variants.push_back(std::move(v));
        }
        if (word.variants.empty() || word.variants.front().characters.empty()) {
            joinPrevious = false;
            continue;
        }
        // A word the line's space correction joined to the one before it is written with it:
        // each reading of that word goes on with this word's best reading.
        if (joinPrevious && !text.words.empty() && text.words.back().line == word.line) {
            SWord& left = text.words.back();
            for (SVariant& v : left.variants)
                v.characters.insert(v.characters.end(), word.variants.front().characters.begin(),
                                    word.variants.front().characters.end());
            left.flags = word.flags;
            left.endsFragment = word.endsFragment;
            left.cutShort = left.cutShort || word.cutShort;
        } else {
            text.words.push_back(std::move(word));
        }
        joinPrevious = (context.spaceFlags[0] & kJoinNext) != 0;
    }
    // The text begins in the image of its first word.
    if (!text.words.empty()) text.startImage = text.words.front().image;
    // Words whose image is not known go to the lines of their fragments.
    if (std::any_of(text.words.begin(), text.words.end(), [](const SWord& w) { return w.image < 0; })) {
        text.images.clear();
        text.startImage = -1;
        for (SWord& w : text.words) w.image = -1;
    }
    return text;
}

}  // namespace PageWords
