// The first-level decision routines of assembly B. Both look only at the context's image and
// may reject the character through the second decision; neither approves.
//
// Each step calls what the interpreter's handler calls for the twin's statement:
//   frame of the context's image              GetImageRectInflated (ImageFrame)
//   side and point at a fraction              GetRectRightSide, GetSegmentPointAtFixed
//   colour changes along a ray                CountColourChangesAlongRay (CountContextColourChanges)
//   extreme pixel in a rectangle              FindExtremeContourPixel (ExtremePixelInRectInContext)
//   part between two pixels                   MakeContourPart (PartBetweenPixels)
//   valley depth of a part                    GetProfileValleyDepth (ProfileDipDepth)
#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/ContourProfile.h"

namespace SplNative::AssemblyB {

// A character whose right side, at 0.6 of its height, meets more than two colour changes on
// the way left is rejected. The ray of an image without ink starts at the undefined point:
// the check's error.
bool Routine5(TContext context, TDecision, TDecision second) {
    const CFixedNumber t = Real(0.6);
    const CImageRect r = ContextFrame(context);
    const CImagePoint p = GetSegmentPointAtFixed(GetRectRightSide(r), t);
    const int32_t n = DiffBlock::ColourChanges(context, CImageLine(p, 180));
    if (n > 2) return SetVerdictZero(second);
    return true;
}

// A character is rejected when its top, from its upper-left to its upper-right point, has no
// valley looking right, or when the way round its left side, from its lower-left to its
// lower-right point, has none looking left; the first test that fires ends the routine.
// Contours run clockwise, so the upper part is the short way along the top: it has a valley
// only where the top turns back on itself, as between two upper arms with serifs.
bool Routine7(TContext context, TDecision, TDecision second) {
    const CImageRect r = ContextFrame(context);
    const CImageRect left = GetLeftHalfOfRect(r), right = GetRightHalfOfRect(r);
    const CContourPixel a = DiffBlock::ExtremePixelInRect(context, left, -110);
    const CContourPixel b = DiffBlock::ExtremePixelInRect(context, right, -70);
    const CContourPixel c = DiffBlock::ExtremePixelInRect(context, left, 110);
    const CContourPixel d = DiffBlock::ExtremePixelInRect(context, right, 70);
    const Mrw::CPtr<CSingleContourPart> u = MakeContourPart(a, b);
    if (PartDefined(u) && GetProfileValleyDepth(*u, 0).value == 0) return SetVerdictZero(second);
    const Mrw::CPtr<CSingleContourPart> w = MakeContourPart(c, d);
    if (PartDefined(w) && GetProfileValleyDepth(*w, 180).value == 0) return SetVerdictZero(second);
    return true;
}

}  // namespace SplNative::AssemblyB
