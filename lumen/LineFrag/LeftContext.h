// The left context: what has been recognized to the left of the fragment being recognized. It
// travels from fragment to fragment and from line to line, and a hypothesis keeps a copy of it
// as it was before the hypothesis. A plain value: copies share the histograms and translation
// objects until one of them changes them (copy on write). One thread uses a context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Rational.h"
#include "platform/Marrow/Rect.h"

class CLine;
class CLeftContextTranslationsTable;

// The line head: the six words that a line fragment copies, brings up to date and gives back.
struct SLeftContextHead {
    int32_t lineId = 0;         // description word 0 of the current line
    int32_t fragmentCount = 0;  // fragments on that line; 1 for its first
    int32_t baseLine = 0;
    int32_t position = 0;       // last reliable x; -1 after a line reset; negative: may retry
    int32_t kept = 0;           // left alone by a line reset
    uint32_t textType = 0;      // the line's text-type flags
};

// What a reset of the line head reads of a line.
struct SLeftContextLine {
    int32_t id = 0;
    int32_t firstBaseLine = 0;
    int32_t secondBaseLine = 0;
    uint32_t textType = 0;
};
SLeftContextLine LeftContextLineOf(const CLine& line);

// The height histogram of the text read so far. Context analysis owns the full statistics;
// this one keeps the heights of the characters of each fragment added since its line started,
// and its check is positive while it holds data.
class CLineHeightHistogram {
public:
    void StartLine(int32_t lineId, int graphicsType);
    void ResetRunningValues() { m_runningA = 0, m_runningB = -1; }
    void AddHeight(int height);
    bool HasData() const noexcept { return m_count > 0; }
    bool Check() const noexcept { return HasData(); }
    int Count() const noexcept { return m_count; }
    // The mean height, rounded down; 0 without data.
    int MeanHeight() const noexcept { return m_count > 0 ? static_cast<int>(m_sum / m_count) : 0; }
    int32_t LineId() const noexcept { return m_lineId; }
    int GraphicsType() const noexcept { return m_graphicsType; }
    int32_t RunningA() const noexcept { return m_runningA; }
    int32_t RunningB() const noexcept { return m_runningB; }

private:
    int32_t m_lineId = 0;
    int m_graphicsType = 0;
    int m_count = 0;
    int64_t m_sum = 0;
    int32_t m_runningA = 0, m_runningB = -1;
};

// A recognized fragment as the update of a left context reads it. The context fragment of the
// word graph implements it.
class ILeftContextFragment {
public:
    struct SCharacter {
        int32_t grapheme = 0;
        std::u16string text;
        uint32_t variantFlags = 0;  // of the character's recognized variant
        Mrw::CRect box;             // the character's image rectangle
        uint8_t imageMarks = 0;     // mark byte of its image record; bit 1: a clean stroke
        int32_t width = 0;          // width of its image record
        int32_t weight1 = 0, weight2 = 0;
    };
    virtual ~ILeftContextFragment() = default;
    // Of the chosen variant: bit 6 is copied to the context; negative: no word bookkeeping.
    virtual uint8_t FirstMarkByte() const = 0;
    // Bit 1: the fragment was read confidently (the run counter grows).
    virtual uint8_t SecondMarkByte() const = 0;
    // Of the fragment's context: bit 2 keeps it out of the histograms, bit 9 out of the
    // grapheme rules.
    virtual uint32_t ContextFlags() const = 0;
    virtual int CharacterCount() const = 0;
    virtual const SCharacter& Character(int index) const = 0;
    // The two language entries of the variant's recognition parameters (index 0 or 1).
    virtual int16_t LanguageEntry(int index) const = 0;
    virtual int32_t WordIdentifier() const = 0;
    // Whether the fragment goes on with the word the context is in.
    virtual bool ContinuesWord(const class CLeftContext& context) const = 0;
    // The fragment's own bookkeeping of its readings in the context; nothing by default.
    virtual void UpdateBookkeeping(class CLeftContext& context) const { (void)context; }
};

// A word the context keeps among its last ones.
struct SLeftContextWord {
    int32_t identifier = 0;
    int32_t characters = 0;
    uint16_t flags = 0;
};

class CLeftContext {
public:
    CLeftContext();
    CLeftContext(const CLeftContext&) = default;
    CLeftContext& operator=(const CLeftContext&) = default;
    ~CLeftContext();

    SLeftContextHead& Head() noexcept { return m_head; }
    const SLeftContextHead& Head() const noexcept { return m_head; }

    // Resets the line head for line; continuation is the piece's continuation field (bits 6
    // and 7 of the piece flags, a signed 2-bit value). A continued piece on a line whose two
    // base lines are equal is an internal error.
    void ResetLineHead(const SLeftContextLine& line, int continuation);
    void ResetLineHead(const CLine& line, int continuation) { ResetLineHead(LeftContextLineOf(line), continuation); }
    // The same on a copy of a line head.
    static void ResetHead(SLeftContextHead& head, const SLeftContextLine& line, int continuation);
    // Starts the histograms for a new line.
    void StartNewLine(int32_t lineId);
    void StartNewLine(const CLine& line);
    // Adds a recognized fragment.
    void Update(const ILeftContextFragment& fragment);
    // Keeps word as the latest of the last five words.
    void RememberWord(const SLeftContextWord& word);
    const std::vector<SLeftContextWord>& LastWords() const noexcept { return m_lastWords; }

    // Sum of the character widths over their number, rounded half away from zero; 55 while
    // there is no character.
    int TypicalWidth() const noexcept;
    // Whether the histograms are the same objects as other's (not yet copied on write).
    bool SharesHistogramsWith(const CLeftContext& other) const noexcept;
    const CLineHeightHistogram& Histogram(int index) const { return *m_histograms[index]; }

    // Counters of CountCharacter and of the fragment recognizer.
    int32_t histogramLineId = 0;  // the line the histograms were started for
    int32_t workCount = 0;        // W, for progress
    int32_t countedCharacters = 0;
    int32_t plainStrokeCharacters = 0;  // variant flag 2 on text that is not italic
    int32_t variantPathValue = 0;       // compared with 15 by the fragment recognizer
    int32_t thinCount = 0, plainCount = 0;
    int32_t contrastCount = 0, plainContrastCount = 0;
    int32_t faxCount1 = 0, faxCount2 = 0;
    int32_t fragmentCount = 0;
    int32_t emptyFragmentCount = 0;
    int32_t characterSum = 0;
    // The run of well-read characters at one slant (CountCharacter of the normal hypothesis),
    // its partner, whether the text so far is slanted, and the upright hypotheses in a row.
    int32_t slantRunCount = 0, slantRunPartner = 0;
    bool slanted = false;
    int32_t uprightCount = 0;

    int32_t firstWeightSum = 0, secondWeightSum = 0;
    int32_t consecutiveEmpty = 0;  // fragments in a row without characters and without bit 1
    int32_t runCounter = 0;        // 0..5
    Mrw::rational slant = Mrw::rational(0, 1);
    int32_t largestCharacterCount = 0;
    int32_t widthSum = 0, characterNumber = 0;
    // Counters and running means of the per-grapheme rules: 0 strokes, 1 the letter "C",
    // 2 any other character.
    int32_t letterCounters[3] = {};
    int32_t proportionCounts[2] = {};
    Mrw::rational strokeProportion = Mrw::rational(0, 1);
    Mrw::rational roundProportion = Mrw::rational(0, 1);
    Mrw::rational letterProportion = Mrw::rational(0, 1);  // mean over fragments
    int32_t letterProportionCount = 0;
    Mrw::rational digitOneProportion = Mrw::rational(0, 1);
    int32_t passCounter = 0;
    int32_t currentWord = 0, wordCounter = 0, wordLength = 0;
    int16_t language = 0;
    uint8_t flags = 0x43;   // bit 3 thin, bit 4 contrast, bit 5 from the last variant's mark
    uint8_t flagBits = 1;   // bit 0 kept by the histogram check

private:
    template <class T>
    static T& MakePrivate(std::shared_ptr<T>& p);
    void ApplyGraphemeRules(const ILeftContextFragment& fragment);

    SLeftContextHead m_head;
    // [italic][0..1]; the first of each pair is taught, the second kept for context analysis.
    std::shared_ptr<CLeftContextTranslationsTable> m_translations[2][2];
    std::shared_ptr<CLineHeightHistogram> m_histograms[2];
    std::vector<SLeftContextWord> m_lastWords;
};
