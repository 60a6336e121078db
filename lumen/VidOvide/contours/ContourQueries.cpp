/*
 * Answers questions about whole contours by walking an image's contours or the crack steps of one.
 * The queries that return sets build a new one: two collect all contours of the image and then
 * take something away, while the continuation starts from the part and adds a stretch to it.
 * Undefined parts, contours and lines are stopped by an interpreter check before any work is done.
 */
#include "lumen/VidOvide/contours/ContourQueries.h"

#include <cstdint>

#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Exception.h"

int CountLineCrossings(const CContour& contour, const CImageLine& line) {
    InterpreterCheck(line.point.IsDefined() && line.angle % 90 == 0);
    const bool alongY = line.angle % 180 == 0;
    const int v = alongY ? line.point.y : line.point.x;
    int x = contour.GetStartPoint().x, y = contour.GetStartPoint().y;
    // The line lies half a unit past v, so no crack point falls on it: with v = 3, a coordinate of
    // 3 gives 6 < 7 and is near, while 4 gives 8 and is far.
    auto side = [&] { return 2 * (alongY ? y : x) < 2 * v + 1; };
    bool before = side();
    int crossings = 0;
    const uint8_t* codes = contour.GetCodes();
    for (int k = 0; k < contour.GetCodeCount(); ++k) {
        x += ContourCodes::kStepX[codes[k]];
        y += ContourCodes::kStepY[codes[k]];
        const bool now = side();
        crossings += now != before;
        before = now;
    }
    return crossings;
}

Mrw::CPtr<CConnectedContour> GetLargestInnerContour(const CConnectedContour& contour,
                                                    const CImageRect& rect) {
    const CContour* parent = contour.GetContour();
    InterpreterCheck(parent != nullptr);
    const CContour* best = nullptr;
    int64_t bestSize = -1;
    bool tie = false;
    for (CContour* child : *parent) {
        // The pixel rectangle is the crack rectangle with the corner moved that makes it
        // hold the child's own boundary pixels: the right and bottom for a black region,
        // the left and top (the ink around the hole) for a hole.
        const CImageRect p = child->GetPixelRect();
        if (p.left < rect.left || p.top < rect.top || p.right > rect.right ||
            p.bottom > rect.bottom)
            continue;
        const CImageRect& c = child->GetCrackRect();
        const int64_t w = c.right - c.left, h = c.bottom - c.top;
        const int64_t size = w * w + h * h;
        if (size > bestSize) {
            best = child;
            bestSize = size;
            // A tie matters just for the largest size so far: 25, 25, 41 yields the child with 41,
            // while 41, 25, 41 yields the empty contour.
            tie = false;
        } else if (size == bestSize) {
            tie = true;
        }
    }
    if (best == nullptr || tie) return Mrw::CPtr<CConnectedContour>(new CConnectedContour());
    return Mrw::CPtr<CConnectedContour>(new CConnectedContour(const_cast<CContour*>(best)));
}

Mrw::CPtr<CMultipleContourParts> CollectAllContours(const CContourImage& image) {
    Mrw::CPtr<CMultipleContourParts> set(new CMultipleContourParts());
    for (CContour* c = image.GetFirstChild(); c; c = image.NextContour(c))
        set->AddContour(CConnectedContour(c));
    return set;
}

namespace {
// The reference is to the image that owns the contour, so that image must outlive its use.
const CContourImage& DefinedImage(const CImageContourPart& part) {
    CContour* c = GetPartContour(part);
    InterpreterCheck(c != nullptr && c->GetOwner() != nullptr);
    return *c->GetOwner();
}
}  // namespace

Mrw::CPtr<CMultipleContourParts> GetOtherContours(const CImageContourPart& part) {
    Mrw::CPtr<CMultipleContourParts> set = CollectAllContours(DefinedImage(part));
    set->RemoveContour(part);
    return set;
}

Mrw::CPtr<CMultipleContourParts> GetContoursWithoutPart(const CSingleContourPart& part) {
    Mrw::CPtr<CMultipleContourParts> set = CollectAllContours(DefinedImage(part));
    set->SubtractPart(part);
    return set;
}

namespace {
// The piece of contour that continues part beyond its end pixel end; nothing on another
// contour.
void AddContinuationPiece(CMultipleContourParts& set, const CSingleContourPart& part,
                          CContour* contour, int end) {
    if (contour != part.GetContour()) return;
    const int c = contour->GetPixelCount();
    const int free = c - part.GetPixelCount();  // pixels outside the part
    // A part of 6 pixels ending at 17 on a contour of 20 has 14 free and takes 5 steps, so the
    // piece runs from 17 through 0 to 2. It shares the end pixel and is as long as the part. With
    // too few free pixels it stops just before the part's start.
    const int steps = part.GetPixelCount() - 1 < free ? part.GetPixelCount() - 1 : free;
    // A one-pixel part, or one that covers the whole contour, has nothing to add.
    if (steps <= 0) return;
    set.AddPart(CSingleContourPart(contour, end, int((int64_t(end) + steps) % c)));
}
}  // namespace

Mrw::CPtr<CMultipleContourParts> GetContourContinuation(CRecognizerImage& image,
                                                        const CSingleContourPart& part) {
    InterpreterCheck(part.GetContour() != nullptr);
    Mrw::CPtr<CMultipleContourParts> set(new CMultipleContourParts());
    set->AddPart(part);
    Mrw::CPtr<CMultipleContourParts> all = image.GetAllContours();
    if (all->GetPartCount() != 0) Mrw::GenerateInternalError("RecognizerImage", 1835);
    // Going through the image's contours rather than straight to the part's own means that a part
    // from another image gets no piece.
    for (int i = 0; i < all->GetContourCount(); ++i)
        AddContinuationPiece(*set, part, all->GetWholeContour(i).GetContour(), part.GetEnd());
    return set;
}
