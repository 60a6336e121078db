// The rectangle tracker of the training image view: the left edge is fixed on the bound's
// left edge; top, bottom and right move on a grid of `step` window pixels inside the bound.
// Handles lie outside the rectangle: the two right corners always, the middles of the right,
// top and bottom edges only on an edge longer than three handle sizes.
#pragma once

#include "platform/Gantry/Gantry.h"

class CLeftBoundedRectTracker {
public:
    // Handle codes, tested in the order 1, 2, 5, 4, 6; kNoHandle is no handle.
    enum { kNoHandle = -1, kTopRight = 1, kBottomRight = 2, kTopMiddle = 4, kRightMiddle = 5,
           kBottomMiddle = 6 };

    // Both rectangles are normalized; the handle size comes from "TrainingTrackerHandleSize".
    // A step below 1, a left edge off the bound's and a rectangle that collapses without a
    // moving handle are internal errors. The rectangle is constrained once.
    CLeftBoundedRectTracker(const GANTRY::CRect& bound, int step, const GANTRY::CRect& rect);

    const GANTRY::CRect& Rect() const { return m_rect; }
    int HandleSize() const { return m_handleSize; }
    int HitTest(GANTRY::CPoint p) const;
    // Sets the sizing cursor of the handle under p; false when there is none.
    bool SetTrackingCursor(GANTRY::IChildHost& host, GANTRY::CPoint p) const;
    // The frame one pixel outside the rectangle, then the handles, in "TrainingTrackerColor".
    void Draw(GANTRY::IPainter& painter) const;
    // Snaps the edges to the grid anchored on the bound, clamps them into it and, when the
    // rectangle collapsed, keeps one step on the side of the moving handle.
    void Constrain(int code);

    // A drag, as mouse events: Begin at the press (false when no handle is hit), Move for
    // every move, End at the release (the rectangle becomes the constrained result). The
    // frame the drag shows so far is DragRect. Cancel leaves the rectangle as it was.
    bool Begin(GANTRY::CPoint p);
    void Move(GANTRY::CPoint p);
    void End(GANTRY::CPoint p);
    void Cancel() { m_tracking = false; }
    bool IsTracking() const { return m_tracking; }
    const GANTRY::CRect& DragRect() const { return m_drag; }

private:
    int m_step;
    int m_handleSize;
    GANTRY::CRect m_bound;
    GANTRY::CRect m_rect;
    // The drag in progress.
    bool m_tracking = false;
    int m_code = kNoHandle;
    GANTRY::CRect m_drag;
    int m_dx = 0, m_dyTop = 0, m_dyBottom = 0;
};
