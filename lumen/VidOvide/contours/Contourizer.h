// The one-pass contourizer: sweeps the run lines of a bilevel image top to bottom and builds
// the contour tree of a CContourImage without tracing around any shape.
//
// For every crack column it keeps the open end (head or tail) of a contour not yet closed.
// Each pair of consecutive lines adds the horizontal cracks where exactly one line is black;
// a crack starts, extends, joins or closes open contours, and one vertical step is added at
// every run boundary of the new line (heads run up left sides, tails down right sides).
// Closed contours nest under the innermost open contour enclosing the sweep position.
//
// Chain nodes are 32-bit words in one arena: the index of the next node shifted left by two,
// with the step's code in the low two bits. Closed chains go back to the arena's free list
// whole.
#pragma once

#include <cstdint>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/BlockManager.h"
#include "platform/Marrow/Tree.h"

class CContour;
class CContourImage;
class CRLEImage;

class CContourizer {
public:
    // For images of width columns (crack columns 0..width), into target.
    CContourizer(int width, CContourImage& target);
    ~CContourizer();
    CContourizer(const CContourizer&) = delete;
    CContourizer& operator=(const CContourizer&) = delete;

    // Sweeps every line of image (its width must be the one given), then Finish. A run
    // boundary beyond the width is an internal error.
    void Contourize(const CRLEImage& image);

private:
    struct COpenContour;
    struct SEnd {
        COpenContour* contour = nullptr;
        bool isHead = false;
    };

    void ProcessLinePair(const uint32_t* previous, const uint32_t* current);
    void ProcessCrack(int x1, int x2, int code, bool tied, bool previousTied);
    void AddVerticalSteps(const uint32_t* line);
    void Finish();

    COpenContour* NewOpen();
    void FreeOpen(COpenContour* k);
    void StartContour(int x1, int x2, int code);
    void ExtendEnd(SEnd& slot, int newX, int code, int count);
    void CloseContour(COpenContour* k, int code);
    void JoinContours(SEnd& e1, SEnd& e2, int code, int count);
    void MoveEnd(COpenContour* from, bool isHead, int x, COpenContour* to);
    void Cross(COpenContour* k);
    void Push(COpenContour* k) { m_stack.Add(k); }
    COpenContour* Top() const { return m_stack.IsEmpty() ? nullptr : m_stack.GetBuffer()[m_stack.GetSize() - 1]; }
    void Pop() { m_stack.SetSize(m_stack.GetSize() - 1); }
    Mrw::CTree<CContour>& ChildrenOfTop();

    uint32_t NewNode(int code, uint32_t next);
    void Prepend(COpenContour* k, int code, int count);
    void Append(COpenContour* k, int code, int count);

    CContourImage& m_target;
    int m_width;
    int m_y = 0;
    Mrw::CArray<SEnd> m_columns;
    SEnd m_pending;
    Mrw::CFastArray<COpenContour*, 100> m_stack;
    Mrw::CArray<uint32_t> m_nodes;
    uint32_t m_freeNodes = kNoNode;
    Mrw::CBlockManager m_openPool;

    // The end of the free list, and the largest node count.
    static constexpr uint32_t kNoNode = 0x3FFFFFFFu;
};
