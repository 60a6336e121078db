// A context variant: one reading of a stretch of a line as a word. Each letter is taken from one
// recognition variant of one arc of the line's graph and carries the characters it may stand
// for; the variant carries the scores the reading has earned and a word of flags. Variants are
// built from a path of (arc, variant, grapheme) items, narrowed letter by letter by the models,
// and ordered against their rivals by Compare.
//
// The words' earlier reading record maps onto this one as follows (ours):
//   characters (arc, chosen variant)  -> Letters (Arc, VariantIndex); an arc without variants
//                                        reads as "UNKNOWN" with VariantIndex -1
//   penalty                           -> -Weight2 (Penalty, SetPenalty)
//   firstMeasure, secondMeasure       -> ModelWords[1], ModelWords[2]
//   dictionary                        -> CV_Spelled (B2.0x02)
//   confirmed                         -> CV_HasCore (B2.0x04)
//   excluded, doubtful, path, set aside -> B3 bits 0x01, 0x02, 0x04, 0x08
//   high                              -> B2.0x20
//   model                             -> Model (null reads as the emergency model)
//   order key                         -> ProcessorValue
//
// Sequence numbers come from process-wide atomic counters: a context may be built on another
// host thread than the session's. Everything else is used by one thread at a time.
#pragma once

#include <cstdint>

class CImageRecognizer;
class CTranslationTable;

namespace LineFrag {

class CModel;
class CContextVariant;

// One step of a path over the line's graph.
struct SPathItem {
    CImageRecognizer* arc = nullptr;
    int32_t variantIndex = 0;  // -1: the arc has no variant; the item reads as its grapheme
    int32_t grapheme = 0;
};

// The letter test of the trigram tables: whether a character is to be removed at a letter.
class IRepresentativeTest {
public:
    virtual ~IRepresentativeTest() = default;
    virtual bool IsRejected(const CContextVariant& variant, int letter, char16_t character) const = 0;
};
// The test that rejects nothing, used until the trigram tables answer.
const IRepresentativeTest& NoRepresentativeTest();

class CContextVariant {
public:
    // The flag word, bytes B0..B3 from the low end.
    enum : uint32_t {
        CV_FirstVariants = 0x04,       // every letter reads its arc's best variant
        CV_MarkedPlace = 0x08,         // the reading touches a marked place of the graph
        CV_VerticalStroke = 0x10,      // a letter reads "||" or "|||"
        CV_PunctuationOnCut = 0x20,    // a punctuation letter next to a traced cut
        CV_CapitalSelector = 0x40,     // letters accept translations of kind 0x04, else 0x08
        CV_Ordering = 0x80,
        CV_LeadingPunctuator = 0x100,
        CV_TrailingPunctuator = 0x200,
        CV_TrigramChecked = 0x400,     // TrigramMisses holds the letter-trigram weighing
        CV_Weight4Valid = 0x1000,
        CV_UnknownReplaced = 0x4000,
        CV_AnalyzerMode = 0x8000,
        CV_Spelled = 0x20000,
        CV_HasCore = 0x40000,
        CV_Model20 = 0x200000,
        CV_Model40 = 0x400000,
        CV_Model80 = 0x800000,
        CV_Excluded = 0x1000000,
        CV_Doubtful = 0x2000000,       // stands only while its characters are all good
        CV_Path = 0x4000000,
        CV_SetAside = 0x8000000,
    };
    // Letter flags.
    // LF_TextSettled: the line's analysis settled the letter's text, which the page text writes.
    // LF_SpaceBefore: the line's space correction opened a space before the letter.
    enum : uint16_t {
        LF_MarkedStart = 0x02,
        LF_SpaceBefore = 0x04,
        LF_Compared1 = 0x10,
        LF_Compared2 = 0x20,
        LF_TextSettled = 0x40,
    };

    struct SLetter {
        CImageRecognizer* Arc = nullptr;
        int32_t VariantIndex = 0;
        int32_t Grapheme = 0;
        char16_t* Text = nullptr;  // into the variant's Characters, zero-terminated
        int16_t Language = 0;
        uint16_t LetterFlags = 0;
    };

    // Empty: a new Id, every other field zero but CV_FirstVariants.
    CContextVariant();
    // Every field but Id, which is new; the characters packed exactly into a fresh pool.
    CContextVariant(const CContextVariant& other);
    // Takes other's arrays and Id; other is left empty.
    CContextVariant(CContextVariant&& other) noexcept;
    CContextVariant& operator=(const CContextVariant& other);
    CContextVariant& operator=(CContextVariant&& other) noexcept;
    virtual ~CContextVariant();

    // A variant of the path's count items: translations from table, alternatives from those
    // whose selector mask has bit selector (0..31). Null when a grapheme has no translations or
    // a letter would get no character. Model is null.
    static CContextVariant* Create(const SPathItem* path, int count, int selector, const CTranslationTable& table);

    // The texts below are narrowed in place. text must not be empty nor longer than the
    // letter's text (internal errors).
    void SetLetterText(int letter, const char16_t* text);
    // Whether every character of the letter is spelled by an accepted translation of its
    // grapheme in table.
    bool IsSpelledByGrapheme(int letter, const CTranslationTable& table) const;
    // first == end: the smallest element of the set's characters (0 when empty). Else the
    // first character of letter first that set holds and every letter first+1..end-1 holds too.
    char16_t FindCommonCharacter(int first, int end, const char16_t* set) const;
    void RestrictToGraphemeTranslations(int letter, bool strict, bool keepCLikeE, const CTranslationTable& table);
    void RemoveRejectedCharacters(int letter, const IRepresentativeTest& representatives, bool strict,
                                  bool keepCLikeE);

    // The total order: positive when a sorts before b on the total weight, then by the later
    // steps with b's greater value first; 0 for equal content (Id is not compared). Variants of
    // different lengths that tie on the headers are an internal error.
    static int Compare(const CContextVariant& a, const CContextVariant& b);

    bool Has(uint32_t bit) const noexcept { return (Flags & bit) != 0; }
    int32_t TotalWeight() const noexcept { return Weight1 + Weight2 + Weight3; }
    // The models' penalty of the reading (lower is better).
    int32_t Penalty() const noexcept { return -Weight2; }
    void SetPenalty(int32_t penalty) noexcept { Weight2 = -penalty; }
    // The letter after the last one read from the same arc and variant as letter i.
    int ArcGroupEnd(int i) const noexcept;
    // The number of such groups: the characters of the reading as its arcs give them.
    int ArcGroupCount() const noexcept;
    int TextLength(int letter) const noexcept;

    static uint32_t SequenceCounter() noexcept;

    uint32_t Id;
    const CModel* Model = nullptr;
    int16_t Length = 0;
    int16_t CoreBegin = 0;
    int16_t CoreEnd = 0;
    int16_t TailEnd = 0;
    int16_t ModelWords[3] = {};
    int16_t UnknownCount = 0;
    int16_t TrigramMisses = 0;  // trigrams of the word not admissible (CV_TrigramChecked)
    // The weight a dictionary gave the spelling of a dictionary twin.
    int16_t DictionaryWeight = 0;
    // The shortest piece of the reading: its letter count when made from a path; a spelling by
    // parts lowers it to the smallest gap between them.
    int16_t ShortestPiece = 0;
    // 0 for a reading of the word's best path, else the rank the variant search gave it.
    int16_t PathRank = 0;
    // The best path's recognition weight when the search found the reading.
    int32_t ReferenceWeight = 0;
    int32_t Weight1 = 0, Weight2 = 0, Weight3 = 0;
    int32_t Weight4 = 0;
    uint32_t ProcessorValue = 0;
    uint32_t Flags = CV_FirstVariants;
    SLetter* Letters = nullptr;
    char16_t* Characters = nullptr;

private:
    void Free() noexcept;
    void CopyFrom(const CContextVariant& other);
    bool Accepts(uint16_t kind) const noexcept;
    int m_characterCount = 0;  // the pool's size
};

// What a letter read from a variant of weight w on an arc of score multiplier m takes from
// Weight1: (55 - w) * m / 256, rounded half away from zero.
int32_t RecognitionScoreDrop(int weight, int32_t multiplier) noexcept;

// The sequence number of a model, or -1 for none.
int64_t ModelSequence(const CModel* model) noexcept;

}  // namespace LineFrag
