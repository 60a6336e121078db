// The training image view: the line being taught, zoomed by an integer factor, with the
// fragment's rectangle on it in a left-bounded tracker. A finished drag hands the new
// rectangle, in image coordinates, to the owner.
#pragma once

#include <optional>

#include "lumen/Training/LeftBoundedRectTracker.h"
#include "platform/Gantry/Gantry.h"

// What the view tells its owner (the teach dialog).
class ITrainingImageOwner {
public:
    virtual ~ITrainingImageOwner() = default;
    virtual void OnFragmentRectChanged(const GANTRY::CRect& imageRect) = 0;
};

class CTrainingImageView : public GANTRY::CChildWindow {
public:
    // The owner is not owned and may be null.
    explicit CTrainingImageView(ITrainingImageOwner* owner) : m_owner(owner) {}
    ~CTrainingImageView() override;

    // Takes the bitmap and both rectangles in image coordinates; refits the zoom when asked
    // or when none is computed yet.
    void SetImage(const GANTRY::CRect& selection, GANTRY::CBitmapPtr bitmap, const GANTRY::CRect& bound,
                  bool refit);
    void ClearImage();
    // The zoom from the client height and the image height, and the visible area placed
    // round the selection. A client under 2 pixels high or an empty bitmap gives zoom 1 and
    // a view that draws nothing.
    void FitZoom();
    // Both need a computed zoom (internal error otherwise). Reduced, the window rectangle
    // covers the image rectangle.
    GANTRY::CRect ImageToWindow(const GANTRY::CRect& r) const;
    GANTRY::CRect WindowToImage(const GANTRY::CRect& r) const;

    int Zoom() const { return m_zoom; }
    int GridStep() const { return m_step; }
    const GANTRY::CRect& VisibleArea() const { return m_visible; }
    const GANTRY::CRect& SelectionWindowRect() const { return m_selection; }
    const GANTRY::CRect& BoundWindowRect() const { return m_bound; }
    bool IsDragging() const { return m_drag.has_value(); }

    void OnPaint(GANTRY::IPainter& painter) override;
    void OnLButtonDown(GANTRY::CPoint p, int modifiers) override;
    void OnMouseMove(GANTRY::CPoint p, int modifiers) override;
    void OnLButtonUp(GANTRY::CPoint p, int modifiers) override;
    void OnRButtonDown(GANTRY::CPoint p, int modifiers) override;
    bool OnKeyDown(int key, int modifiers) override;
    bool OnSetCursor(GANTRY::CPoint p) override;

private:
    void CancelDrag();
    bool Drawable() const;

    ITrainingImageOwner* m_owner;
    GANTRY::CRect m_selection;
    GANTRY::CRect m_bound;
    int m_step = 1;
    GANTRY::CBitmapPtr m_bitmap;
    int m_zoom = 0;
    GANTRY::CRect m_visible;
    GANTRY::CRect m_image;
    GANTRY::CRect m_selectionImage;
    GANTRY::CRect m_boundImage;
    // The drag in progress, if any.
    std::optional<CLeftBoundedRectTracker> m_drag;
};
