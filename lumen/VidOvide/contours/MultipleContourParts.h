// A set of contour parts of one contour image: whole contours and stretches, with set
// algebra on the stretch indices, filters by nesting level and choices of one member.
#pragma once

#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/ContourPart.h"
#include "platform/Marrow/Array.h"

// Members share one contour image; a contour is held at most once, either whole or as
// stretches that meet at most in an end pixel. Stretches are closed: removing a stretch
// keeps the end pixels the rest shares with it. The aggregate queries take the whole
// contours first, then the stretches; those marked so fail the interpreter check on an
// empty set. Used on the recognizing thread only.
class CMultipleContourParts : public CImageContourPart {
public:
    CMultipleContourParts() = default;
    // An independent set with the members of other (shared, not copied).
    CMultipleContourParts(const CMultipleContourParts& other);
    CMultipleContourParts& operator=(const CMultipleContourParts&) = delete;
    ~CMultipleContourParts() override;

    // Connected contours of the direct children of part's contour (its holes), in child
    // order; of its whole subtree, each child followed by its own descendants.
    static Mrw::CPtr<CMultipleContourParts> CreateFromList(const CImageContourPart& part);
    static Mrw::CPtr<CMultipleContourParts> CreateFromTree(const CImageContourPart& part);

    bool IsDefined() const override { return GetCount() > 0; }
    bool Contains(const CContourPixel& pixel) const override;
    // The member pixel farthest along angle; the first of equals. Checked.
    CContourPixel GetExtremePixel(int angle) const override;
    CContourPixel GetExtremePixelInRect(int angle, const CImageRect& rect) const override;
    int GetLength() const override;
    // Distance between the extreme pixels at the reverse angle and at angle, times 1024.
    CFixedNumber GetExtent(int angle) const override;
    CImageRect GetRect() const override;
    CFixedNumber GetDistance(CImagePoint point) const override;
    CContourPixel GetNearestPixelInSector(CImagePoint point, int from, int to) const override;
    CContourPixel GetPixelOnRay(CImagePoint point, int angle) const override;
    CContourPixel GetNearestPixel(CImagePoint point) const override;
    CContourPixel GetNearestPixelWithDirection(CImagePoint point, int angle) const override;
    Mrw::CPtr<CContourImage> GetContourImage() const override;
    // The mean of the members' stroke widths, truncated.
    CFixedNumber GetStrokeWidth() const override;
    void Draw(IContourDrawing* canvas, uint32_t pen, int scale, int offsetX, int offsetY) const override;
    virtual void RemoveAll();
    virtual int GetCount() const { return m_parts.GetSize() + m_contours.GetSize(); }

    int GetPartCount() const { return m_parts.GetSize(); }
    int GetContourCount() const { return m_contours.GetSize(); }
    const CSingleContourPart& GetPart(int i) const { return *m_parts[i]; }
    const CConnectedContour& GetWholeContour(int i) const { return *m_contours[i]; }

    // Union and difference with a stretch; the stretch must come from the set's image
    // when the set is not empty.
    void AddPart(const CSingleContourPart& part);
    void SubtractPart(const CSingleContourPart& part);
    // Union and difference with the whole contour of a single part or connected contour.
    void AddContour(const CImageContourPart& part);
    void RemoveContour(const CImageContourPart& part);
    void AddAll(const CMultipleContourParts& other);
    void SubtractAll(const CMultipleContourParts& other);
    // Keep the members on contours that lie in no hole, or only those that do.
    void KeepTopLevel();
    void KeepNested();

    // New objects, never the members themselves; an empty contour or part when there is
    // nothing to choose from. The first of equals wins.
    Mrw::CPtr<CConnectedContour> GetLargestContour() const;
    Mrw::CPtr<CConnectedContour> GetLargestAreaContour() const;
    Mrw::CPtr<CConnectedContour> GetTopContour() const;
    Mrw::CPtr<CConnectedContour> GetBottomContour() const;
    Mrw::CPtr<CConnectedContour> GetLeftContour() const;
    Mrw::CPtr<CConnectedContour> GetRightContour() const;
    Mrw::CPtr<CSingleContourPart> GetLongestPart() const;
    Mrw::CPtr<CSingleContourPart> GetTopPart() const;
    Mrw::CPtr<CSingleContourPart> GetBottomPart() const;

private:
    template <class F>
    void ForEachMember(F f) const;
    template <class Ask>
    CContourPixel NearestOfMembers(CImagePoint point, Ask ask) const;
    template <class Score>
    Mrw::CPtr<CConnectedContour> ChooseContour(Score score) const;
    template <class Score>
    Mrw::CPtr<CSingleContourPart> ChoosePart(Score score) const;
    void KeepLevel(bool topLevel);
    void CheckSameImage(const CSingleContourPart& part) const;
    int FindWholeContour(const CContour* contour) const;

    Mrw::CArray<Mrw::CPtr<CSingleContourPart>> m_parts;
    Mrw::CArray<Mrw::CPtr<CConnectedContour>> m_contours;
};
