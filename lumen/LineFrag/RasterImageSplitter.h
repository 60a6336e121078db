// The image splitter of bilevel raster lines and the base of every concrete raster splitter:
// it cuts the ink between two cuts into a candidate image and wraps it in a recognizer, finds or
// creates the vertex of a proposed cut, proposes cuts, reuses the arcs of earlier vertices for
// the same cut and filters arcs by where they end before the common acceptance test. Where the
// cuts lie is decided by the classes that derive from it.
#pragma once

#include "lumen/LineFrag/ImageSplitter.h"

namespace LineFrag {

// An arc counts as strong when its reserve weight is at least 45, or at least 30 while it has
// variants with a best weight at least bestFloor naming the reserve's grapheme.
bool IsStrongArc(const CImageRecognizer& arc, int bestFloor);

// Whether the position filter lets an arc ending at targetLeftX through to the common test:
// strong arcs (unless both doubtful and forced), arcs read as a ligature or as a grapheme of
// 16384 to 17407 always; others only inside the next-cut limits and, for a target through ink,
// inside the search limits too.
bool PassesPositionFilter(const CImageRecognizer& arc, int targetLeftX, int targetKind,
                          const CImageSplitter::SLimits& limits);

// Whether columns a and b of line lie on one piece of ink: no empty column of the line image
// between them. False when the line has no column profile yet.
bool OnOneInkPiece(const CLine& line, int a, int b);

// Whether the image joined over two arcs is doubtful: it reaches above both parts' tops or
// below both their bottoms, and it is taller than one and a half letter heights, more than
// any character of the line stands, so that the join has taken in ink of something else.
// Rectangles in the same coordinates.
bool IsDoubtfulJoin(const Mrw::CRect& joined, const Mrw::CRect& first, const Mrw::CRect& second, int letterHeight);

}  // namespace LineFrag

class CRasterImageSplitter : public CImageSplitter {
public:
    // The cut's left x must not lie right of the fragment's end cut's left x (internal error).
    CRasterImageSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment);

    CGLDArc* FindEquivalentArc(const CGLDArc& arc, CGLDVertex* target) override;
    bool CheckArc(CGLDArc& arc) override;
    CImageRecognizer* CreateArc(CImageSplitter& target, bool allowEmpty, bool& mergeTarget) override;
    CImageRecognizer* CopyArc(const CImageRecognizer& arc) override;
    CImageRecognizer* CreateArcForImage(const CMetricImage& image) override;
    // The open-bound search over the session's user-pattern cache, for fragments with the
    // user-cache mode bit while the cache holds a pattern the user confirmed, from a cut
    // before the fragment's end with room to search: each
    // candidate it accepts becomes an arc to its cut, or offers again an arc of the same image
    // to the same cut.
    void AddCandidateArcs() override;
    void UpdateSearchLimits() override;
    CImageRecognizer* CreateJoinedArc(CImageRecognizer& first, CImageRecognizer& second) override;
    void AddReusedArcs() override;
    void Absorb(CImageSplitter& other, bool hint, bool mark) override;

    // A splitter of the derived class over cut, with this splitter's base line and fragment.
    virtual CRasterImageSplitter* CreateSuccessor(const CGraphBound& cut) = 0;
    // Proposes the end of a candidate character at cut; mark forces the arc and marks the
    // vertex. Cuts beyond the fragment's end or equal to this one are ignored; a cut that
    // crosses this one is an internal error.
    virtual void AddCut(const CGraphBound& cut, bool mark);

    // The vertex of cut after this one, created (as a successor) when none exists; with mark
    // it gets the marked-cut flag.
    CImageSplitter& FindOrCreateVertex(const CGraphBound& cut, bool mark);
    // An arc to the vertex of cut, added without any check; cut must lie wholly right of this
    // cut (internal error otherwise). Null when the image between them is empty.
    CImageRecognizer* AddArcToCut(const CGraphBound& cut);
    // An arc of this vertex with the image rectangle rect to a vertex of cut, or null.
    CImageRecognizer* FindArcToCut(const CGraphBound& cut, const Mrw::CRect& rect) const;

protected:
    int LineHeight() const;
};
