#include "lumen/Training/TrainingImageView.h"

#include <cstdlib>

#include "platform/Marrow/Exception.h"

using namespace GANTRY;

namespace {

// a / b rounded down and up; b > 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

// a * b / c rounded to nearest, halves away from zero; c > 0.
int MulDivRound(long long a, long long b, long long c) {
    long long n = a * b;
    long long q = (std::llabs(n) * 2 + c) / (2 * c);
    return static_cast<int>(n < 0 ? -q : q);
}

}  // namespace

CTrainingImageView::~CTrainingImageView() = default;

bool CTrainingImageView::Drawable() const {
    return m_bitmap && !m_image.IsEmpty() && Host() && Host()->ClientRect().Height() >= 2;
}

void CTrainingImageView::SetImage(const CRect& selection, CBitmapPtr bitmap, const CRect& bound, bool refit) {
    CancelDrag();
    m_bitmap = std::move(bitmap);
    m_selectionImage = selection;
    m_boundImage = bound;
    if (refit || m_zoom == 0) FitZoom();
    m_selection = ImageToWindow(m_selectionImage);
    m_bound = ImageToWindow(m_boundImage);
    m_step = m_zoom > 0 ? m_zoom : 1;
    if (Host()) Host()->Invalidate();
}

void CTrainingImageView::ClearImage() {
    CancelDrag();
    m_zoom = 0;
    m_bitmap.reset();
    if (Host()) Host()->Invalidate();
}

void CTrainingImageView::FitZoom() {
    int w = m_bitmap ? m_bitmap->Width() : 0, h = m_bitmap ? m_bitmap->Height() : 0;
    m_image = {0, 0, w, h};
    CRect client = Host() ? Host()->ClientRect() : CRect{};
    int t = MulDivRound(client.Height(), 4, 5);
    if (h <= 0 || w <= 0 || client.Height() < 2 || t < 1) {
        // Nothing to fit: the view draws nothing, and the conversions still work.
        m_zoom = 1;
        m_visible = client;
        return;
    }
    m_zoom = t > h ? t / h : -((h + t - 1) / t);
    if (m_zoom > 0) {
        m_visible = {0, 0, client.Width() / m_zoom, client.Height() / m_zoom};
    } else {
        m_visible = {0, 0, client.Width() * -m_zoom, client.Height() * -m_zoom};
    }
    int v = m_visible.Width();
    int u = v / 5;
    int left = m_selectionImage.left;
    if (u > 0) {
        int q = MulDivRound(m_selectionImage.Width(), 1, u);
        left = m_selectionImage.left + (q * u) / 2 - v / 2;
    }
    m_visible.left = left;
    m_visible.right = left + v;
    if (m_visible.right - m_selectionImage.right < u) {
        m_visible.right = m_selectionImage.right + u;
        m_visible.left = m_visible.right - v;
    }
    int vh = m_visible.Height();
    m_visible.top = h / 2 - vh / 2;
    m_visible.bottom = m_visible.top + vh;
}

CRect CTrainingImageView::ImageToWindow(const CRect& r) const {
    MRW_ASSERT(m_zoom != 0);
    CRect s{r.left - m_visible.left, r.top - m_visible.top, r.right - m_visible.left, r.bottom - m_visible.top};
    if (m_zoom > 0) return {s.left * m_zoom, s.top * m_zoom, s.right * m_zoom, s.bottom * m_zoom};
    int z = -m_zoom;
    return {FloorDiv(s.left, z), FloorDiv(s.top, z), CeilDiv(s.right, z), CeilDiv(s.bottom, z)};
}

CRect CTrainingImageView::WindowToImage(const CRect& r) const {
    MRW_ASSERT(m_zoom != 0);
    CRect s;
    if (m_zoom > 0) {
        s = {r.left / m_zoom, r.top / m_zoom, r.right / m_zoom, r.bottom / m_zoom};
    } else {
        int z = -m_zoom;
        s = {r.left * z, r.top * z, r.right * z, r.bottom * z};
    }
    return {s.left + m_visible.left, s.top + m_visible.top, s.right + m_visible.left, s.bottom + m_visible.top};
}

void CTrainingImageView::OnPaint(IPainter& painter) {
    if (!m_bitmap) return;
    CRect client = Host()->ClientRect();
    painter.Fill(client, RGB(255, 255, 255));
    if (!Drawable()) return;
    CRect src{std::max(m_visible.left, m_image.left), std::max(m_visible.top, m_image.top),
              std::min(m_visible.right, m_image.right), std::min(m_visible.bottom, m_image.bottom)};
    if (!src.IsEmpty()) painter.StretchImage(ImageToWindow(src), *m_bitmap, src);
    CLeftBoundedRectTracker(m_bound, m_step, m_selection).Draw(painter);
    if (m_drag && !(m_drag->DragRect() == CRect{})) painter.DragFrame(m_drag->DragRect());
}

void CTrainingImageView::OnLButtonDown(CPoint p, int) {
    if (!Drawable() || m_drag) return;
    CLeftBoundedRectTracker tracker(m_bound, m_step, m_selection);
    if (!tracker.Begin(p)) return;
    m_drag.emplace(tracker);
    Host()->SetCapture();
    Host()->Invalidate();
}

void CTrainingImageView::OnMouseMove(CPoint p, int) {
    if (!m_drag) return;
    m_drag->Move(p);
    Host()->Invalidate();
}

void CTrainingImageView::OnLButtonUp(CPoint p, int) {
    if (!m_drag) return;
    m_drag->End(p);
    CRect rect = m_drag->Rect();
    m_drag.reset();
    Host()->ReleaseCapture();
    Host()->Invalidate();
    if (m_owner) m_owner->OnFragmentRectChanged(WindowToImage(rect));
}

void CTrainingImageView::CancelDrag() {
    if (!m_drag) return;
    m_drag.reset();
    if (Host()) {
        Host()->ReleaseCapture();
        Host()->Invalidate();
    }
}

void CTrainingImageView::OnRButtonDown(CPoint, int) { CancelDrag(); }

bool CTrainingImageView::OnKeyDown(int key, int) {
    // During a drag Escape cancels it and other keys are dropped.
    if (!m_drag) return false;
    if (key == VK_ESCAPE) CancelDrag();
    return true;
}

bool CTrainingImageView::OnSetCursor(CPoint p) {
    if (!Drawable()) return false;
    return CLeftBoundedRectTracker(m_bound, m_step, m_selection).SetTrackingCursor(*Host(), p);
}
