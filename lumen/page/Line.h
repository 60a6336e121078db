// The text line as the recognizers see it: the line base class with the shared preparation
// steps (gap list, stroke and bold, per-row cut costs, cut candidates, noise trimming), and the
// line factory that picks the class of a line from its text-type flags.
//
// Other names the rest of the module uses for these services: GetCellsImage
// (GetSegmentImage), Segment (ClassifyGaps), AllowsCellSplitting (SplitsAtSpaces), cells
// (segments), interval table (gap list), line description (CLineRequest), stroke correction
// (description word 15), CLineObject (CLine).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/page/CutFinder.h"
#include "lumen/page/GapFinder.h"
#include "lumen/page/LineServices.h"
#include "lumen/page/UnderlineFinder.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/Rational.h"

class CContextGraphemeSet;
class CTopLevelLineImage;

// Text-type flags (description word 21) that the line classes read.
enum : uint32_t {
    LT_BOLD = 0x2,
    LT_MONOSPACE = 0x10,
    LT_DRAFT_PRINTER = 0x20,
    LT_TYPEWRITER = 0x40,
    LT_INDEX = 0x400,
    LT_NO_SPACING = 0x800,
    LT_OCR_A = 0x2000,
    LT_E13B = 0x8000,
    LT_CMC7 = 0x10000,
    LT_GRID_MARKUP = 0x01000000,
    LT_FIXED_WIDTH_MASK = 0x0101E470,  // any kind of fixed-pitch print
    LT_UNUSUAL_KIND_MASK = 0x0103E460,      // kinds whose stroke does not follow ordinary print
};

// Line flags (description word 16: the mode bits, then the position bits above them).
enum : uint32_t {
    LF_BASE_FLAG = 0x1,     // handed to the base line adjustment
    LF_JOIN_SEGMENTS = 0x2, // the prepared line is one segment
    LF_CONTINUES = 0x4,     // the last segment goes on into the next line
};

// Segment flags.
enum : uint32_t {
    SEG_CUT_AFTER = 0x1,    // a cut after the segment is allowed
    SEG_KNOWN = 0x4,        // the segment's character is known (a leader)
};

// One segment of a prepared line: the columns [left, right) between two kind-0 gaps.
struct SLineSegment {
    int left = 0;
    int right = 0;
    int gapBefore = 0;  // index of the gap list record on each side
    int gapAfter = 0;
    uint32_t flags = 0;
    int widest = 0;         // the widest black piece between the gaps inside the segment
    char16_t known = 0;     // the character of a known segment
    int value = 1;
    int Width() const { return right - left; }
};

// A prepared line. Made by CLineFactory, prepared once, then shared through counted references
// by whoever recognizes it; one thread uses it. Broken invariants (bad description words, a
// second preparation) are internal errors.
class CLine : public virtual Mrw::IObject {
public:
    // word 5 or word 6 of the description below 1 is an internal error. Keeps counted
    // references to the image and to context (which may be null).
    CLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context);
    ~CLine() override;

    virtual bool Prepare() = 0;
    // Classifies the gaps; false: the line cannot be recognized as this kind.
    virtual bool ClassifyGaps();
    virtual bool EstimateBaseLines(int& first, int& second);
    virtual bool SplitsAtSpaces() const { return true; }
    virtual Mrw::rational GetSlant() const { return Mrw::rational(0, 1); }

    const CLineRequest& GetRequest() const noexcept { return m_desc; }
    const CRLEImage& GetRaster() const noexcept { return m_image; }
    const CRLEImage& GetPrivateImage() const noexcept { return m_private; }
    // A positive count hands GetCarryValue on to the next line request.
    virtual int GetCarryCount() const { return 0; }
    virtual int32_t GetCarryValue() const { return -1; }

    int GetLetterHeight() const { return m_desc.lineHeight; }
    int GetBaseLineRow() const { return m_desc.baseInBand; }
    uint32_t GetTextType() const { return m_desc.style; }
    uint32_t GetLineFlags() const { return uint32_t(m_desc.modeBits) | (uint32_t(m_desc.positionBits) << 8); }
    int GetFirstBaseLine() const { return m_firstBase; }
    int GetSecondBaseLine() const { return m_secondBase; }
    uint32_t GetState() const { return m_state; }
    const Mrw::rational& GetStrokeWidth() const { return m_stroke; }
    int GetMinimalCutWidth() const { return m_minCutWidth; }
    int GetMinSpace() const { return m_minSpace; }
    int GetMaxCharGap() const { return m_maxCharGap; }
    int GetMeanSpace() const { return m_meanSpace; }
    int GetLargestThickness() const { return m_largestThickness; }
    const std::vector<CGap>& GetGaps() const { return m_gaps; }
    std::vector<CGap>& Gaps() { return m_gaps; }
    const std::vector<SLineSegment>& GetSegments() const { return m_segments; }
    // The line's five small lists of column runs (k = 0 to 4), sorted by column: the second
    // holds the underline crossings, the third those of strike lines.
    std::vector<CUnderlineCrossing>& SmallList(int k) { return m_smallLists[size_t(k)]; }
    const std::vector<CUnderlineCrossing>& SmallList(int k) const { return m_smallLists[size_t(k)]; }
    const std::vector<int>& GetRowCosts() const { return m_costs; }
    CCutFinder* GetCutFinder() const { return m_cutFinder.get(); }
    CTopLevelLineImage* GetContext() const { return m_context.Get(); }
    // The gap finder's column profiles (black count, top, bottom per column).
    const std::vector<int16_t>& GetColumnCounts() const { return m_colCount; }
    const std::vector<int16_t>& GetColumnTops() const { return m_colTop; }
    const std::vector<int16_t>& GetColumnBottoms() const { return m_colBottom; }

    // Whether a cut crossing the rows top .. top + n - 1 of a caller whose base line is at row
    // baseLine may be made: the crossings weighted by the row costs sum to at most 1000.
    virtual bool IsCutAllowed(int top, int n, const int* crossings, int baseLine) const;

    // The start and end of a gap record as a span ([left, right) of its straight part).
    static int GapStart(const CGap& g) { return g.left; }
    static int GapEnd(const CGap& g) { return g.right; }
    static int GapSpan(const CGap& g) { return g.right - g.left; }

    // Steps shared by the line kinds; public for the tests of each.
    void BuildGapList();
    void EstimateStroke();
    // alphabetHasPunctuation: the recognition may give a period or a comma, which halves the
    // cost of the rows about the base line (Prepare asks the current alphabet).
    void BuildRowCosts(bool alphabetHasPunctuation);
    void FindCutCandidates();
    // Removes the candidates in or too close to a gap; a line kind may add its own first.
    virtual void FilterCutCandidates(CCutFinder& finder) const;
    void SetSpaceStatistics(int minSpace, int maxCharGap, int meanSpace);
    // Spans above a are word spaces (kind 0), below n no-cut gaps (kind 2), the rest character
    // gaps (kind 1); margins stay word spaces.
    void ClassifyGapsByWidth(int a, int n);
    // The mean narrowest width of the inner word spaces, each at most 18/10 of the letter
    // height, rounded half away from zero; -1 when there is none.
    void ComputeMeanSpaceWidth();
    void TrimNoiseAndJoin();
    // A plain test of our own: a run of segments is noise when it is isolated and all its ink
    // fits a box lower and narrower than a third of the letter height (a fleck), or when it is
    // close to text and its ink is no taller than a tenth of the letter height.
    virtual bool IsNoiseRun(int first, int last, bool isolated, bool close) const;
    void SetSegmentsForTest(std::vector<SLineSegment> segments) { m_segments = std::move(segments); }
    // Column profiles are normally taken with the gap list; tests may set the base line.
    void SetBaseLinesForTest(int first, int second) { m_firstBase = first, m_secondBase = second; }

    // The recognition under way, as lines read it. Its alphabet is the grapheme set of the
    // current parameters' context; outside a recognition (no session, no parameters selected,
    // a context without a grapheme set or with an empty one) it is not known, and every
    // alphabet test passes.
    static const CContextGraphemeSet* CurrentAlphabet();
    // Whether the current alphabet holds the grapheme of the character c; true when it is not
    // known, false for a character that names no grapheme.
    static bool AlphabetHas(char16_t c);
    // The text style of the current parameters, their text type code (2: dot-matrix print);
    // 0 outside a recognition.
    static int CurrentTextStyle();

protected:
    static void MarkGap(CGap& g, int kind);

    CLineRequest m_desc;
    CRLEImage m_image;
    CRLEImage m_private;
    Mrw::CPtr<CTopLevelLineImage> m_context;
    int m_firstBase = 0;
    int m_secondBase = 0;
    Mrw::rational m_stroke = Mrw::rational(0, 1);
    bool m_hasGapList = false;
    std::vector<CGap> m_gaps;
    std::unique_ptr<CCutFinder> m_cutFinder;
    int m_minSpace = 0;
    int m_maxCharGap = 0;
    int m_meanSpace = -1;
    uint32_t m_state = 2;  // bit 1: the stroke estimate may be trusted; bit 0: base lines found
    std::vector<int> m_costs;
    int m_largestThickness = 0;
    int m_minCutWidth = 3;
    std::vector<SLineSegment> m_segments;
    std::vector<CUnderlineCrossing> m_smallLists[5];
    std::vector<int16_t> m_colCount, m_colTop, m_colBottom;
};

// What the fixed-pitch lines of one page learn from each other: the pitch of the last long line
// on its grid (0/1 before the first, in inches), and the count of long lines without one. A
// page starts afresh, so that a few bad lines once do not switch off the wide search for later
// pages.
struct SMonospacePageState {
    Mrw::rational lastPitch{0, 1};
    int failedLines = 0;
};

// The factory of the page's lines (one a page): the first matching kind of the text-type flags
// is tried, and the typeset line stands in for every kind whose preparation fails (but index and
// E-13B lines, which always prepare), so a line always comes back.
class CLineFactory : public ILineFactory {
public:
    // PrepareImageByFlags (lumen/page/LineRasterPreparation.h).
    int PrepareRaster(CLineRequest& request, CRLEImage& raster) override;
    Mrw::CPtr<CLine> CreateLine(const CLineRequest& request, const CRLEImage& raster,
                                CTopLevelLineImage* context) override;
    const SMonospacePageState& GetMonospaceState() const { return m_monospace; }

private:
    SMonospacePageState m_monospace;
};

// The line class of a kind flag (0: the typeset line); null for a flag that names no kind.
// state: the page's fixed-pitch state, which must outlive the line.
Mrw::CPtr<CLine> CreateLineOfKind(uint32_t kind, const CLineRequest& request, const CRLEImage& raster,
                                  CTopLevelLineImage* context, SMonospacePageState* state);

// Makes a line of the given kind flag (0: the typeset line) from a request whose monospace bit
// is already set as the kind needs; null when the kind has no class of its own.
using LineCreator = std::function<Mrw::CPtr<CLine>(uint32_t kind, const CLineRequest& request,
                                                   const CRLEImage& raster, CTopLevelLineImage* context)>;
// The factory's choice over any creator: the rows of the kinds in order, each prepared; an index
// or E-13B line whose preparation fails, and a typeset line that fails, are internal errors.
Mrw::CPtr<CLine> CreateLineByKind(const CLineRequest& request, const CRLEImage& raster,
                                  CTopLevelLineImage* context, const LineCreator& create);
