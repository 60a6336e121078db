#include "lumen/Training/LeftBoundedRectTracker.h"

#include <cstdlib>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Setup.h"

using namespace GANTRY;

namespace {

Mrw::CCacheSetup<int> g_handleSize(u"Lumen\\Training", u"TrainingTrackerHandleSize", 5);
Mrw::CCacheSetupColor g_trackerColor(u"Lumen\\Training", u"TrainingTrackerColor", 0x00C000);

// e snapped to the grid of step anchored at anchor, halves away from the anchor.
int Snap(int e, int anchor, int step) {
    int d = e - anchor;
    int q = (std::abs(d) * 2 + step) / (2 * step);
    return anchor + (d < 0 ? -q : q) * step;
}

}  // namespace

CLeftBoundedRectTracker::CLeftBoundedRectTracker(const CRect& bound, int step, const CRect& rect)
    : m_step(step), m_handleSize(g_handleSize.Get()), m_bound(bound.Normalized()), m_rect(rect.Normalized()) {
    MRW_ASSERT(step >= 1);
    Constrain(kNoHandle);
}

int CLeftBoundedRectTracker::HitTest(CPoint p) const {
    const int s = m_handleSize;
    const CRect& r = m_rect;
    int dx = p.x - r.right, dyTop = r.top - p.y, dyBottom = p.y - r.bottom;
    bool rightStrip = dx >= 1 && dx < s;
    bool aboveStrip = dyTop >= 1 && dyTop < s;
    bool belowStrip = dyBottom >= 1 && dyBottom < s;
    bool midX = std::abs(p.x - (r.left + r.right) / 2) < s / 2;
    bool midY = std::abs(p.y - (r.top + r.bottom) / 2) < s / 2;
    if (rightStrip && aboveStrip) return kTopRight;
    if (rightStrip && belowStrip) return kBottomRight;
    if (rightStrip && midY && r.Height() > 3 * s) return kRightMiddle;
    if (midX && aboveStrip && r.Width() > 3 * s) return kTopMiddle;
    if (midX && belowStrip && r.Width() > 3 * s) return kBottomMiddle;
    return kNoHandle;
}

bool CLeftBoundedRectTracker::SetTrackingCursor(IChildHost& host, CPoint p) const {
    switch (HitTest(p)) {
        case kTopRight: host.SetCursor(Cursor::SizeNESW); return true;
        case kBottomRight: host.SetCursor(Cursor::SizeNWSE); return true;
        case kRightMiddle: host.SetCursor(Cursor::SizeWE); return true;
        case kTopMiddle:
        case kBottomMiddle: host.SetCursor(Cursor::SizeNS); return true;
        default: return false;
    }
}

void CLeftBoundedRectTracker::Draw(IPainter& painter) const {
    const COLORREF colour = static_cast<COLORREF>(g_trackerColor.Get());
    const int s = m_handleSize;
    const CRect& r = m_rect;
    painter.Frame({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, colour);
    painter.Fill({r.right, r.bottom, r.right + s, r.bottom + s}, colour);
    painter.Fill({r.right, r.top - s, r.right + s, r.top}, colour);
    int cx = (r.left + r.right) / 2 + s / 2, cy = (r.top + r.bottom) / 2 + s / 2;
    if (r.Height() > 3 * s) painter.Fill({r.right, cy - s, r.right + s, cy}, colour);
    if (r.Width() > 3 * s) {
        painter.Fill({cx - s, r.bottom, cx, r.bottom + s}, colour);
        painter.Fill({cx - s, r.top - s, cx, r.top}, colour);
    }
}

void CLeftBoundedRectTracker::Constrain(int code) {
    CRect& r = m_rect;
    r.bottom = Snap(r.bottom, m_bound.bottom, m_step);
    r.right = Snap(r.right, m_bound.right, m_step);
    r.top = Snap(r.top, m_bound.top, m_step);
    r.left = Snap(r.left, m_bound.left, m_step);
    r.top = std::clamp(r.top, m_bound.top, m_bound.bottom);
    r.bottom = std::clamp(r.bottom, m_bound.top, m_bound.bottom);
    if (r.top >= r.bottom) {
        if (code == kBottomRight || code == kBottomMiddle) {
            r.bottom = r.top + m_step;
        } else if (code == kTopRight || code == kTopMiddle) {
            r.top = r.bottom - m_step;
        } else {
            MRW_INTERNAL_ERROR();
        }
        MRW_ASSERT(r.top >= m_bound.top && r.bottom <= m_bound.bottom);
    }
    MRW_ASSERT(r.left == m_bound.left);
    if (m_bound.right > m_bound.left) {
        r.right = std::max(std::min(r.right, m_bound.right), m_bound.left + m_step);
    } else {
        r.right = std::min(std::max(r.right, m_bound.right), m_bound.left - m_step);
    }
}

bool CLeftBoundedRectTracker::Begin(CPoint p) {
    m_code = HitTest(p);
    if (m_code == kNoHandle) return false;
    m_dx = m_rect.right - p.x;
    m_dyTop = m_rect.top - p.y;
    m_dyBottom = m_rect.bottom - p.y;
    m_drag = m_rect;
    m_tracking = true;
    return true;
}

void CLeftBoundedRectTracker::Move(CPoint p) {
    if (!m_tracking) return;
    // Mouse coordinates travel as signed 16-bit values.
    int x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y);
    CRect saved = m_rect;
    m_rect = m_drag;
    if (m_code == kTopRight || m_code == kRightMiddle || m_code == kBottomRight) m_rect.right = x + m_dx;
    if (m_code == kTopRight || m_code == kTopMiddle) m_rect.top = y + m_dyTop;
    if (m_code == kBottomRight || m_code == kBottomMiddle) m_rect.bottom = y + m_dyBottom;
    Constrain(m_code);
    m_drag = m_rect;
    m_rect = saved;
}

void CLeftBoundedRectTracker::End(CPoint p) {
    Move(p);
    if (!m_tracking) return;
    m_rect = m_drag;
    m_tracking = false;
}
