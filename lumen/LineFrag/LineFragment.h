// The line fragment: the fragmentation graph of one segment of a line, with the result of the
// fragmentation (the best path through the graph and the space marks between the characters
// on it). It owns its graph, takes its scratch memory from a pool that the module keeps, and
// copies the line head of the left context it is made with. The derived fragments decide how
// the graph is grown. A fragment is used by one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/FragmentHypothesis.h"
#include "lumen/LineFrag/GLD.h"
#include "lumen/LineFrag/GraphFragment.h"
#include "lumen/LineFrag/LineFragmentPath.h"
#include "lumen/page/GraphBound.h"
#include "platform/Marrow/Object.h"

class CContextGraphemeSet;
class CImageRecognizer;
class CImageSplitter;
class CRasterLine;
struct SLineSegment;

namespace Mrw {
class CStackManager;
}

namespace LineFrag {

// The pool of scratch stack managers of line fragments: up to four are kept between
// fragments. Process-wide and not locked: fragments are recognized on one thread.
Mrw::CStackManager* TakeFragmentStackManager();
// Empties manager and keeps it when a slot is free; destroys it otherwise.
void GiveBackFragmentStackManager(Mrw::CStackManager* manager) noexcept;
int PooledFragmentStackManagers() noexcept;
// Destroys the pooled managers (the module's clean-up).
void DestroyFragmentStackManagers() noexcept;

// The alphabet and the language of the current recognition parameters; null and 0 without a
// session or parameters (the alphabet as the lines read it: null for an empty set too).
const CContextGraphemeSet* CurrentAlphabet();
int16_t CurrentLanguage();

}  // namespace LineFrag

// One cell of a fragment's cell table: the columns of the word image that starts at a vertex,
// with its repeat count, and the word image itself (owned by the words layer).
struct SFragmentCell {
    int32_t left = 0, right = 0, repeat = 0;
    Mrw::CPtr<Mrw::IObject> wordImage;
};

class CLineFragment : public CGLD, public LineFrag::IGraphFragment, public virtual Mrw::IObject {
public:
    // Mode-flag bits read here.
    enum : uint32_t {
        FM_FaxText = 1u << 13,     // adds 0x2000000 to the text-type flags
        FM_GothicText = 1u << 14,  // adds 0x20000
    };

    // piece.line must be a raster line (internal error otherwise). leftContext may be null: the
    // fragment then keeps a fresh context of its own. reference may be null.
    CLineFragment(const CQueuedPiece& piece, CLeftContext* leftContext, uint32_t modeFlags, CLineFragment* reference);
    ~CLineFragment() override;

    // A new first vertex for the segment's first cut; the fragment's graph takes it.
    virtual CImageSplitter* CreateSplitter() = 0;
    // Grows the whole graph from a first vertex and finishes its arcs.
    virtual void Build();

    // Builds the graph, prunes it, and gives the path and the space marks.
    void Recognize();
    // Brings the copy of the line head up to date with the line.
    void RefreshFromLine();
    void SelectBestPath();
    void MarkSpaces();
    // Replaces the thresholds and marks the spaces again; a positive markLimit marks every
    // cut wider than it, which only gothic text may ask (internal error otherwise).
    void SetSpaceThresholds(int sureSpace, int space, int markLimit);
    bool IsSpaceBetween(const CImageRecognizer& left, int leftVariant, const CImageRecognizer& right,
                        int rightVariant) const;
    bool HasLineEndHyphen(bool& hyphenSeen, bool& dashSeen) const;
    // Joins every final vertex to next's first vertex with a "NewLine" arc; the final vertex
    // stops being final. An empty graph, or a final vertex with arcs, is an internal error.
    void ConnectToNext(CLineFragment& next);
    // Deletes every arc whose first variant is "NewLine".
    void RemoveNewLineArcs();
    int AddBreakPosition(int x) { return m_breaks.Add(x); }
    int FindBreakPosition(int x) const { return m_breaks.FindNext(x); }

    // The graph's interface.
    const CLine& GetLine() const override;
    const CGraphBound& GetEndCut() const override { return m_endCut; }
    uint32_t GetModeFlags() const override { return m_mode; }
    LineFrag::SFragmentSettings& GetSettings() override { return m_settings; }
    const LineFrag::SFragmentSettings& GetSettings() const override { return m_settings; }
    void GetAspectLimit(int pair, int32_t& numerator, int32_t& denominator) const override;
    int32_t GetWidthSum() const override { return m_leftContext->widthSum; }
    int32_t GetWidthCount() const override { return m_leftContext->characterNumber; }
    int32_t GetMinimalCharWidth() const override { return m_minCharWidth; }
    int64_t WorkCounter() const override { return m_work; }
    void AddWork(int64_t units) override { m_work += units; }
    bool HasLargeWorkLimit() const override { return false; }
    bool IsCutShort() const override { return (m_cutShort & 0x3) != 0; }
    void MarkCutShort(bool lastWasOpen) override;

    CRasterLine& GetRasterLine() const { return *m_line; }
    const SLineSegment& GetSegment() const;
    int GetSegmentIndex() const noexcept { return m_segment; }
    const CQueuedPiece& GetPiece() const noexcept { return m_piece; }
    int GetSerialNumber() const noexcept { return m_serial; }
    CLineFragment* GetReference() const noexcept { return m_reference; }
    CLeftContext& GetLeftContext() const noexcept { return *m_leftContext; }
    // The line head as the fragment keeps it.
    SLeftContextHead GetHead() const;
    const std::vector<CImageRecognizer*>& GetPath() const noexcept { return m_path; }
    int GetSureSpaceThreshold() const noexcept { return m_sureSpace; }
    int GetSpaceThreshold() const noexcept { return m_space; }
    int GetInkHeight() const noexcept { return m_inkHeight; }
    int GetMaxCharWidth() const noexcept { return m_maxCharWidth; }
    const int32_t* GetBaseLines() const noexcept { return m_baseLines; }
    uint8_t GetFlagByte(int i) const noexcept { return m_flagBytes[i]; }
    bool IsEmptyAfterRecognize() const noexcept { return (m_flagBytes[1] & 1) != 0; }
    uint8_t GetCutShortState() const noexcept { return m_cutShort; }
    // Settings of the space rules; tests and the word splitter read them.
    LineFrag::SSpaceSettings SpaceSettings() const;
    // The cell table, indexed by vertex position; the words layer fills it.
    std::vector<SFragmentCell>& Cells() noexcept { return m_cells; }
    const std::vector<SFragmentCell>& Cells() const noexcept { return m_cells; }
    static int SerialCounter() noexcept;

protected:
    // Runs f with the fragment's stack manager as the current memory manager.
    template <class F>
    void WithScratch(F&& f);
    // The arc passes after the build: FinishArcs and CollectConfidentVariants of every vertex,
    // from the last to the first.
    void FinishGraph();
    // For a graph grown in stretches: the end cut of the stretch being grown, and a work
    // counter and cut-short state that start afresh for it.
    void SetEndCut(const CGraphBound& cut) { m_endCut = cut; }
    void RestartWork() noexcept
    {
        m_work = 0;
        m_cutShort = 0;
    }
    void SetCutShortState(uint8_t state) noexcept { m_cutShort = state; }
    // The aspect limits: pair 0 for every splitter, pair 1 for the first-pass splitter.
    int32_t m_aspect[2][2] = {{23, 10}, {23, 10}};

private:
    void ComputeWidthLimits();
    void ComputeInkHeight();
    std::vector<LineFrag::SSpaceVertex> SpaceVertices() const;
    LineFrag::SSpaceArc SpaceArc(const CImageRecognizer& arc, int variant) const;

    int32_t m_serial;
    Mrw::CStackManager* m_stack = nullptr;
    CLineFragment* m_reference;
    LineFrag::CBreakPositions m_breaks;
    uint32_t m_mode;
    int32_t m_segment;
    int32_t m_segmentStart = 0;
    int32_t m_sureSpace = 0, m_space = 0;
    int32_t m_inkHeight = 0;
    CQueuedPiece m_piece;
    CRasterLine* m_line;
    int32_t m_headLineId = 0;
    LineFrag::SFragmentSettings m_settings;
    CLeftContext* m_leftContext;
    CLeftContext m_ownContext;
    std::vector<CImageRecognizer*> m_path;
    uint8_t m_flagBytes[2] = {0, 0};
    int32_t m_baseLines[2] = {0, 0};
    int32_t m_maxCharWidth = 0;
    int32_t m_minCharWidth = 0;
    CGraphBound m_endCut;
    int64_t m_work = 0;
    uint8_t m_cutShort = 0;
    std::vector<SFragmentCell> m_cells;
};
