// The block recognizer.
#include "lumen/page/BlockRecognizer.h"

#include <cstdlib>

#include "lumen/page/ImageReader.h"
#include "lumen/page/LineExtractor.h"
#include "lumen/page/TextStyle.h"
#include "platform/Marrow/Format.h"

namespace {

constexpr const char* kSource = "Lumen/BlockRecognizer";

[[noreturn]] void BlockError(int line) { Mrw::GenerateInternalError(kSource, line); }

Mrw::CRect Union(const Mrw::CArray<Mrw::CRect>& rects) {
    Mrw::CRect u;
    for (const Mrw::CRect& r : rects) u.UnionRect(u, r);
    return u;
}

// The union of rects, each clipped to the rows [top, bottom).
Mrw::CRect UnionInRows(const Mrw::CArray<Mrw::CRect>& rects, int top, int bottom) {
    Mrw::CRect u;
    for (const Mrw::CRect& r : rects) {
        Mrw::CRect clipped;
        if (clipped.IntersectRect(r, Mrw::CRect(r.left, top, r.right, bottom))) u.UnionRect(u, clipped);
    }
    return u;
}

void GetRectangles(const IRecognizerRegions* regions, Mrw::CArray<Mrw::CRect>& rects) {
    if (regions == nullptr) BlockError(__LINE__);
    rects.SetSize(0);
    regions->GetRectangles(rects);
}

// The covering test of one object (its widened union u) against one entry: true when the
// line is blanked; otherwise the area above or below may grow.
bool CoverEntry(CLineEntry& e, const Mrw::CRect& u, int size, int styleKind, const Mrw::CArray<Mrw::CRect>& rects,
                const Mrw::CRect& all) {
    const int height = e.base - e.top;
    const int overlap = std::min(size, std::min(e.base, u.bottom) - std::max(e.top, u.top));
    const int threshold = styleKind == 2 ? height / 3 : 2 * (height / 3);
    if (overlap > threshold) {
        const Mrw::CRect c = UnionInRows(rects, e.top, e.base);
        Mrw::CRect i;
        if (i.IntersectRect(u, c) && i.Width() >= c.Width() / 10) return true;
    }
    const int middle = (e.top + e.base) / 2;
    Mrw::CRect* area = nullptr;
    if (u.bottom < middle && u.bottom > e.upperBound)
        area = &e.areaAbove;
    else if (u.top > middle && u.top < e.lowerBound)
        area = &e.areaBelow;
    if (area == nullptr) return false;
    const int half = height / 2;
    const int left = std::abs(u.left - all.left) <= half ? all.left : u.left;
    const int right = std::abs(u.right - all.right) <= half ? all.right : u.right;
    const int top = std::max(0, std::min(u.top, e.lowerBound) - e.upperBound);
    const int bottom = std::max(0, std::min(u.bottom, e.lowerBound) - e.upperBound);
    const Mrw::CRect added(left, top, right, bottom);
    if (!added.IsRectEmpty()) area->UnionRect(*area, added);
    return false;
}

// The widened union of a covering object, or an empty rectangle.
Mrw::CRect CoveringUnion(IRecognizerPageObject& object) {
    Mrw::CArray<Mrw::CRect> rects;
    Mrw::CPtr<IRecognizerRegions> regions = object.GetRegions();
    GetRectangles(regions.Get(), rects);
    Mrw::CRect u = Union(rects);
    if (!u.IsRectEmpty()) u.InflateRect(0, 2);
    return u;
}

CLineEntry MakeEntry(IRecognizerBlockLine& line, const Mrw::CArray<Mrw::CRect>& rects) {
    CLineEntry e;
    e.base = line.B();
    e.top = line.U();
    e.lowerBound = line.LB();
    e.upperBound = line.UB();
    if (e.upperBound >= e.lowerBound)
        Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT,
                           Mrw::Format("line band UB=%d LB=%d", e.upperBound, e.lowerBound));
    e.leftLimit = line.L();
    e.rightLimit = line.R();
    e.areaAbove = Mrw::CRect(0, 0, 0, 0);
    e.areaBelow = Mrw::CRect(0, e.lowerBound - e.upperBound, 0, e.lowerBound - e.upperBound);
    e.limited = (line.GetFlags() & 2) != 0;
    if (Mrw::CPtr<IRecognizerLineObject> object = line.GetObject()) e.hostValue = object->GetValue();
    Mrw::CRect extent;
    const Mrw::CRect band(e.leftLimit, e.upperBound, e.rightLimit, e.lowerBound);
    for (const Mrw::CRect& r : rects) {
        Mrw::CRect i;
        if (i.IntersectRect(r, band)) extent.UnionRect(extent, i);
    }
    e.extentLeft = extent.left;
    e.extentRight = extent.right;
    return e;
}

}  // namespace

CBlockRecognizer::CBlockRecognizer(IRecognizerParams& params, IRecognizerBlock& block, int blockIndex, int firstLine,
                                   IRecognizerRegion* dropCapArea)
    : m_block(&block), m_blockIndex(blockIndex), m_firstLine(firstLine), m_params(&params) {
    Mrw::CPtr<IRecognizerObjectList<IRecognizerBlockLine>> lines = block.GetLines();
    if (!lines || lines->GetCount() == 0) BlockError(__LINE__);
    m_styleKind = block.GetStyleKind();
    m_lineStyle = Lumen::GetLineStyle(&params, m_styleKind, (block.GetFlags() & 2) != 0);
    PrepareRegion(dropCapArea);
    BuildLineEntries();
    AddObstacles();
}

void CBlockRecognizer::PrepareRegion(IRecognizerRegion* area) {
    Mrw::CPtr<IRecognizerRegions> factory = m_block->GetRegions();
    if (!factory) BlockError(__LINE__);
    m_region = factory->Create();
    if (!m_region) BlockError(__LINE__);
    if (area == nullptr || area->IsEmpty()) return;
    const Mrw::CRect r1 = m_region->GetRect();
    m_region->CopyFrom(*area);
    const Mrw::CRect r2 = m_region->GetRect();
    if (!r2.IsRectEmpty() && r2.top == r1.top && r2.bottom == r1.bottom) return;
    Mrw::CPtr<IRecognizerRegion> extended = area->Clone();
    if (!extended) BlockError(__LINE__);
    if (r2.IsRectEmpty() || r2.top != r1.top) extended->AddRectangle(Mrw::CRect(r1.left, r1.top, r1.right, r1.top + 1));
    if (r2.IsRectEmpty() || r2.bottom != r1.bottom)
        extended->AddRectangle(Mrw::CRect(r1.left, r1.bottom - 1, r1.right, r1.bottom));
    m_region = factory->Create();
    if (!m_region) BlockError(__LINE__);
    m_region->CopyFrom(*extended);
    const Mrw::CRect r = m_region->GetRect();
    if (r.IsRectEmpty() || r.top != r1.top || r.bottom != r1.bottom) BlockError(__LINE__);
}

void CBlockRecognizer::BuildLineEntries() {
    Mrw::CArray<Mrw::CRect> rects;
    Mrw::CPtr<IRecognizerRegions> factory = m_block->GetRegions();
    GetRectangles(factory.Get(), rects);
    Mrw::CPtr<IRecognizerObjectList<IRecognizerBlockLine>> lines = m_block->GetLines();
    for (int j = 0; j < lines->GetCount(); ++j) {
        Mrw::CPtr<IRecognizerBlockLine> line = lines->GetAt(j);
        if (!line) BlockError(__LINE__);
        m_entries.Add(MakeEntry(*line, rects));
    }
}

bool CBlockRecognizer::IsLineCovered(IRecognizerBlock& block, int index) {
    const int kind = block.GetStyleKind();
    if (kind != 2 && kind != 3) return false;
    Mrw::CArray<Mrw::CRect> rects;
    Mrw::CPtr<IRecognizerRegions> factory = block.GetRegions();
    GetRectangles(factory.Get(), rects);
    const Mrw::CRect all = Union(rects);
    Mrw::CPtr<IRecognizerObjectList<IRecognizerBlockLine>> lines = block.GetLines();
    if (!lines || index < 0 || index >= lines->GetCount()) BlockError(__LINE__);
    Mrw::CPtr<IRecognizerBlockLine> line = lines->GetAt(index);
    if (!line) BlockError(__LINE__);
    CLineEntry e = MakeEntry(*line, rects);
    Mrw::CPtr<IRecognizerObjectList<IRecognizerPageObject>> objects = block.GetCoveringObjects();
    for (int k = 0; objects && k < objects->GetCount(); ++k) {
        Mrw::CPtr<IRecognizerPageObject> object = objects->GetAt(k);
        if (!object) BlockError(__LINE__);
        const Mrw::CRect u = CoveringUnion(*object);
        if (!u.IsRectEmpty() && CoverEntry(e, u, object->GetSize(), kind, rects, all)) return true;
    }
    return false;
}

void CBlockRecognizer::AddObstacles() {
    Mrw::CArray<Mrw::CRect> rects;
    Mrw::CPtr<IRecognizerRegions> factory = m_block->GetRegions();
    GetRectangles(factory.Get(), rects);
    const Mrw::CRect all = Union(rects);

    // Objects that cover lines: they blank a line or narrow its band from above or below.
    if (m_styleKind == 2 || m_styleKind == 3) {
        Mrw::CPtr<IRecognizerObjectList<IRecognizerPageObject>> objects = m_block->GetCoveringObjects();
        for (int k = 0; objects && k < objects->GetCount(); ++k) {
            Mrw::CPtr<IRecognizerPageObject> object = objects->GetAt(k);
            if (!object) BlockError(__LINE__);
            const Mrw::CRect u = CoveringUnion(*object);
            if (u.IsRectEmpty()) continue;
            for (CLineEntry& e : m_entries)
                if (!e.blank && CoverEntry(e, u, object->GetSize(), m_styleKind, rects, all)) e.blank = true;
        }
    }

    // Objects that cut lines: the region is cut beside them and the lines get obstacles.
    Mrw::CPtr<IRecognizerObjectList<IRecognizerPageObject>> cutting = m_block->GetCuttingObjects();
    for (int k = 0; cutting && k < cutting->GetCount(); ++k) {
        Mrw::CPtr<IRecognizerPageObject> object = cutting->GetAt(k);
        if (!object) BlockError(__LINE__);
        const int size = object->GetSize();
        if (object->GetKind() == 2 || size < 2) continue;
        Mrw::CArray<Mrw::CRect> own;
        Mrw::CPtr<IRecognizerRegions> regions = object->GetRegions();
        GetRectangles(regions.Get(), own);
        const Mrw::CRect ownUnion = Union(own);
        if ((m_lineStyle & (0x100 | 0x200)) == 0) {
            for (const Mrw::CRect& o : own) {
                for (const Mrw::CRect& p : rects) {
                    const int top = std::max(o.top, p.top), bottom = std::min(o.bottom, p.bottom);
                    if (top >= bottom) continue;
                    if (p.left < o.left && o.left <= p.right)
                        m_region->CutRect(Mrw::CRect(p.left, top, o.left, bottom));
                    else if (p.left < o.right && o.right <= p.right)
                        m_region->CutRect(Mrw::CRect(o.right, top, p.right, bottom));
                }
            }
        }
        for (CLineEntry& e : m_entries) {
            Mrw::CRect v = UnionInRows(own, e.upperBound, e.lowerBound);
            if (v.IsRectEmpty() || v.top > e.base || v.bottom < e.top) continue;
            v.InflateRect(2, 0);
            Mrw::CRect meet;
            if (!meet.IntersectRect(v, all)) continue;
            int flag = 0;
            if (m_styleKind != 2) {
                flag = 1;
                for (const Mrw::CRect& o : own)
                    if (o.top < e.upperBound || o.bottom > e.lowerBound) flag = 0;
                for (const Mrw::CRect& p : rects)
                    if ((p.top == ownUnion.top || p.bottom == ownUnion.bottom) && p.left < ownUnion.left &&
                        p.right > ownUnion.right)
                        flag = 0;
            }
            e.obstacles.Add(CLineObstacle{v.left, v.right, size, flag, 2});
        }
    }

    // Obstacles at the edges of the region's rows of a line.
    for (CLineEntry& e : m_entries) {
        const Mrw::CRect reg = UnionInRows(rects, e.top, e.base);
        for (CLineObstacle& item : e.obstacles) {
            if (item.left - reg.left < item.value && reg.left < item.right)
                item.kind = 0;
            else if (reg.right - item.right < item.value && item.left < reg.right)
                item.kind = 1;
        }
    }
}

void CBlockRecognizer::ShiftEntries() {
    const Mrw::CRect r = m_region->GetRect();
    const int dx = r.left, dy = r.top;
    for (CLineEntry& e : m_entries) {
        for (CLineObstacle& o : e.obstacles) {
            o.left -= dx;
            o.right -= dx;
        }
        e.areaAbove.left -= dx;
        e.areaAbove.right -= dx;
        e.areaBelow.left -= dx;
        e.areaBelow.right -= dx;
        e.extentLeft -= dx;
        e.extentRight -= dx;
        if (e.leftLimit > 0) e.leftLimit -= dx;
        if (e.rightLimit < 32767) e.rightLimit -= dx;
        e.base -= dy;
        e.top -= dy;
        e.lowerBound -= dy;
        e.upperBound -= dy;
        // The band is read from the region's lines; one that starts above it cannot be.
        if (e.upperBound < 0)
            Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, Mrw::Format("line band starts above its block (UB=%d)",
                                                                  e.upperBound + dy));
    }
}

void CBlockRecognizer::Run(ILineReceiver* receiver) {
    ShiftEntries();
    const uint32_t flags = m_params->GetFlags();
    const bool gray = (flags & 0x80) == 0 && (flags & 0x40000) == 0 && !m_params->HasOption(0x800);
    Mrw::CPtr<IRecognizerImageSource> source = m_block->GetImageSource();
    if (!source) BlockError(__LINE__);
    CLineExtractor extractor(m_lineStyle, &m_entries, receiver);
    extractor.Extract(*source, *m_region, m_block->GetReadParameter(), gray);
}
