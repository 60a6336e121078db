// The host's regions: sets of rectangles of the page, made by a block's region factory or by
// name ("Region") through the object factory.
#pragma once

#include <vector>

#include "lumen/page/HostPageObjects.h"

// A union of disjoint rectangles. It serves both region interfaces: the block region that
// the recognizer cuts and reads, and the region of a progress report.
class CHostRegion : public IRecognizerRegion, public IRegion {
public:
    CHostRegion() = default;
    explicit CHostRegion(const Mrw::CRect& rect) { AddRectangle(rect); }

    Mrw::CPtr<IRecognizerRegion> Clone() const override;
    void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    // Takes rect out; a rectangle it crosses splits into the parts around it.
    void CutRect(const Mrw::CRect& rect) override;
    // Unites rect (its parts not yet covered) with the region; an empty rect adds nothing.
    void AddRectangle(const Mrw::CRect& rect) override;
    void CopyFrom(const IRecognizerRegion& other) override;
    bool IsEmpty() const override { return m_rects.empty(); }
    Mrw::CRect GetRect() const override;
    void AddRect(const Mrw::CRect& rect) override { AddRectangle(rect); }

    const std::vector<Mrw::CRect>& Rectangles() const noexcept { return m_rects; }

private:
    std::vector<Mrw::CRect> m_rects;  // disjoint, none empty
};

// The region factory of a block: regions start as the block's rectangle.
class CHostRegions : public IRecognizerRegions {
public:
    explicit CHostRegions(const Mrw::CRect& block) : m_block(block) {}
    Mrw::CPtr<IRecognizerRegion> Create() override;
    void GetRectangles(Mrw::CArray<Mrw::CRect>& rects) const override;

private:
    Mrw::CRect m_block;
};
