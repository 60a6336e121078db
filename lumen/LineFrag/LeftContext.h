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

class ILeftContextFragment;
namespace LineFrag {
class CContextVariant;
struct SHeightStatistics;
}  // namespace LineFrag

// What the height histograms read of a line.
struct SHistogramLine {
    int32_t id = 0;
    int32_t height = 0;  // A: the line's letter height in pixels
    // The line's scale R = whole + numerator / denominator.
    int32_t scaleWhole = 0, scaleNumerator = 0, scaleDenominator = 1;
    // 0x40: capitals stand low over the small letters; the bits of 0x300 tell kinds of lines
    // apart, and a histogram carried into a line of another kind starts again.
    uint32_t flags = 0;
    int graphicsType = 0;  // of the context's language
};
// Our reading of a line: its letter height and scale; 0x40 for typewriter text (its capitals
// stand about 1.35 small letters high), 0x100 for italic and 0x200 for fixed-pitch text.
SHistogramLine HistogramLineOf(const CLine& line, int graphicsType);

// A height histogram of the text read so far, as a left context keeps it: the first of its two
// is emptied at every new line, the second carried from line to line. Copies are made on write
// (Clone); one thread uses a histogram.
class ILineHeightHistogram {
public:
    virtual ~ILineHeightHistogram() = default;
    // A copy of everything; throws std::bad_alloc when it cannot be made.
    virtual std::shared_ptr<ILineHeightHistogram> Clone() const = 0;
    // Restarts the histogram for line (the carried one).
    virtual void StartLine(const SHistogramLine& line) = 0;
    // Sets the two running values to 0 and -1 (the histogram of the current line).
    virtual void ResetRunningValues() = 0;
    // Adds the votes of a recognized word on line.
    virtual void AddWord(const ILeftContextFragment& word, const SHistogramLine& line) = 0;
    virtual bool HasData() const = 0;
    // Whether the histogram answers a height.
    virtual bool Check() const = 0;
    // What the words and the space thresholds read of it.
    virtual void GetStatistics(LineFrag::SHeightStatistics& statistics) const = 0;
};

// Makes the histograms of a new left context. Context analysis installs its own at start-up;
// while none is installed (and in this folder's tests) the context keeps CLineHeightHistogram.
using LineHeightHistogramCreator = std::shared_ptr<ILineHeightHistogram> (*)();
// Installs creator (null restores the default) and answers the one it replaces.
LineHeightHistogramCreator SetLineHeightHistogramCreator(LineHeightHistogramCreator creator) noexcept;
std::shared_ptr<ILineHeightHistogram> CreateLineHeightHistogram();

// The plain histogram that stands in while context analysis installs none: it keeps the
// heights of the characters of each fragment added since its line started, and its check is
// positive while it holds data. Its statistics are the count and mean of those heights.
class CLineHeightHistogram : public ILineHeightHistogram {
public:
    std::shared_ptr<ILineHeightHistogram> Clone() const override { return std::make_shared<CLineHeightHistogram>(*this); }
    void StartLine(const SHistogramLine& line) override { StartLine(line.id, line.graphicsType); }
    void StartLine(int32_t lineId, int graphicsType);
    void ResetRunningValues() override { m_runningA = 0, m_runningB = -1; }
    void AddWord(const ILeftContextFragment& word, const SHistogramLine& line) override;
    void AddHeight(int height);
    bool HasData() const noexcept override { return m_count > 0; }
    bool Check() const noexcept override { return HasData(); }
    void GetStatistics(LineFrag::SHeightStatistics& statistics) const override;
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
    // What the height histograms read of a word: its reading (null: none), the line it lies on
    // (false: the line the context was started for), the offset added to its measured tops and
    // its permission to be read in mixed case.
    virtual const LineFrag::CContextVariant* Reading() const { return nullptr; }
    virtual bool GetHistogramLine(SHistogramLine& line) const { (void)line; return false; }
    virtual int32_t LineOffset() const { return 0; }
    virtual int32_t MixedCasePermission() const { return 0; }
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
    // Starts the histograms for a new line; the graphics type is that of the context's
    // language. The first form knows the line only by its identifier.
    void StartNewLine(int32_t lineId);
    void StartNewLine(const CLine& line);
    void StartNewLine(SHistogramLine line);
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
    const ILineHeightHistogram& Histogram(int index) const { return *m_histograms[index]; }
    // The line the histograms were last started for.
    const SHistogramLine& HistogramLine() const noexcept { return m_histogramLine; }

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
    static ILineHeightHistogram& MakePrivate(std::shared_ptr<ILineHeightHistogram>& p);
    void ApplyGraphemeRules(const ILeftContextFragment& fragment);

    SLeftContextHead m_head;
    // [italic][0..1]; the first of each pair is taught, the second kept for context analysis.
    std::shared_ptr<CLeftContextTranslationsTable> m_translations[2][2];
    std::shared_ptr<ILineHeightHistogram> m_histograms[2];
    SHistogramLine m_histogramLine;
    std::vector<SLeftContextWord> m_lastWords;
};
