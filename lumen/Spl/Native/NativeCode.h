// The habits every compiled structural program follows, so that a program run natively gives
// the values, verdicts, errors and side effects of the same program run in the interpreter.
//
// - A program is a plain free function: image references come by value and are released by
//   the callee, sticks and arcs come as copies that the callee destroys, results go back by
//   value; programs call one another directly.
// - Fixed-point literals: a real r is trunc(r * 1024) in double precision (0.35 is 358, not
//   359), an integer n is n << 10. Products and quotients go through the runtime's own
//   MultiplyFixed, DivideToFixedChecked and DivideFixedByIntChecked, never arithmetic of ours.
// - Every read of a point that may be undefined, every use of a part's contour, every
//   division and every line through two points is preceded by the interpreter check.
// - A verdict statement is compiled in place: the decision must still be open, the verdict is
//   stored and the statement's false ends the program.
// - Before a program uses the context's image as a plain object it freezes it, as the
//   interpreter's "context image" value does.
// - Counted references, sticks and arcs are locals, so every way out (an error included)
//   releases them, the latest first.
// - Nothing is traced: traces are the interpreter's alone.
//
// Each native calls, step by step, the routine the interpreter's handler calls for the same
// statement of its bytecode twin; the helpers below are those handlers' own guards.
#pragma once

#include <cstdint>

#include "lumen/Spl/AngleGeometry.h"
#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/FixedGeometry.h"
#include "lumen/Spl/GuardedOperations.h"
#include "lumen/Spl/StructPattern.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/ContourPartMeasures.h"
#include "lumen/VidOvide/contours/ContourQueries.h"
#include "lumen/VidOvide/contours/ImageArc.h"
#include "lumen/VidOvide/contours/ImageCounts.h"
#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/PartMeasures.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Exception.h"

namespace SplNative {

using TImageRef = Mrw::CPtr<CRecognizerImage>;
using TContext = CCalligraphAnalyzerContext*;
using TDecision = CStructFirstLevelDecision*;

// ---- Literals ----

// A real literal: trunc(r * 1024), evaluated in double precision.
constexpr CFixedNumber Real(double r) { return CFixedNumber(int32_t(r * 1024.0)); }
// An integer literal as a fixed number: n << 10.
constexpr CFixedNumber Whole(int32_t n) { return CFixedNumber(int32_t(uint32_t(n) << 10)); }

static_assert(Real(0.1).value == 102 && Real(0.3).value == 307 && Real(0.35).value == 358 &&
              Real(0.7).value == 716 && Real(-0.5).value == -512);
static_assert(Whole(3).value == 3072 && Whole(-1).value == -1024);

// ---- Checks ----
//
// The message a program hands to the check names the fault for a reader of the program; the
// report itself carries only the check's source and line.

inline void CheckPointDefined(CImagePoint p, const char* = "Point is undefined.") { InterpreterCheck(p.IsDefined()); }
inline void CheckDivisor(int32_t divisor, const char* = "Division by zero.") { InterpreterCheck(divisor != 0); }
inline void CheckContour(const CImageContourPart& part, const char* = "Contour is undefined.") {
    InterpreterCheck(GetPartContour(part) != nullptr);
}
inline void CheckDifferentPoints(CImagePoint a, CImagePoint b,
                                 const char* = "Line reference points should be different.") {
    InterpreterCheck(!(a == b));
}

// ---- The guards of the interpreter's value handlers ----

// A counted object an operation needs: none is "Object" 273.
template <class T>
T& Present(const Mrw::CPtr<T>& p) {
    if (p.IsNull()) Mrw::GenerateInternalError("Object", 273);
    return *p;
}
inline CCalligraphAnalyzerContext& Present(TContext c) {
    if (c == nullptr) Mrw::GenerateInternalError("Object", 273);
    return *c;
}
// An image whose raster an operation searches: none is "Object" 266.
inline CRecognizerImage& Searched(const TImageRef& image) {
    if (image.IsNull()) Mrw::GenerateInternalError("Object", 266);
    return *image;
}
// The context's first image reference, which its frame, searches and counts read.
inline CRecognizerImage& FirstImage(TContext c) {
    const CCalligraphAnalyzerContext& context = Present(c);
    if (context.GetImage().IsNull()) Mrw::GenerateInternalError("Object", 266);
    return *context.GetImage();
}
// The context's second image reference, which its own measures read without freezing it.
inline CRecognizerImage& MeasuredImage(TContext c) {
    const TImageRef& image = Present(c).GetQueryImage();
    if (image.IsNull()) Mrw::GenerateInternalError("Object", 266);
    return *image;
}
// The context's image as a plain object: frozen first.
inline TImageRef FrozenContextImage(TContext c) { return TImageRef(MarkContextImage(Present(c))); }

// ---- Measures as the handlers compute them ----

inline CFixedNumber WholePixels(int32_t n) { return CFixedNumber(FixedGeometry::WrapMul(n, 1024)); }
// The frame of the context's image grown by one pixel.
inline CImageRect ContextFrame(TContext c) { return GetImageRectInflated(FirstImage(c)); }
// The inclusive bounds of an image.
inline CImageRect Bounds(const TImageRef& image) { return Present(image).GetBoundingRect(); }
// The raster height and width of an image, x 1024; an image without raster is "Object" 406.
inline const CRLEImage& Raster(const CRecognizerImage& image) {
    if (image.IsEmpty()) Mrw::GenerateInternalError("Object", 406);
    return image.GetImage();
}
inline CFixedNumber RasterHeight(const CRecognizerImage& image) { return WholePixels(Raster(image).GetHeight()); }
inline CFixedNumber RasterWidth(const CRecognizerImage& image) { return WholePixels(Raster(image).GetWidth()); }
// The contour pixel of an image farthest towards direction within its grown frame.
inline CContourPixel ExtremePixel(const TImageRef& image, int32_t direction) {
    CRecognizerImage& object = Searched(image);
    return FindExtremeContourPixel(object, GetImageRectInflated(object), direction);
}
// The point of a contour pixel; a pixel without contour fails the check.
inline CImagePoint PixelPoint(const CContourPixel& pixel) { return CImagePoint(*GetCheckedObjectItemPtr(pixel)); }
// The image of a defined stick (the stick's own report otherwise), and of an arc.
inline TImageRef StickImage(const CImageStick& stick) {
    stick.GetObject();
    return stick.GetObjectRef();
}
inline TImageRef ArcImage(const CImageArc& arc) { return arc.strokeImage; }
// The largest connected contour of an image, by diameter, over all its contours.
inline Mrw::CPtr<CConnectedContour> LargestContour(const TImageRef& image) {
    Mrw::CPtr<CMultipleContourParts> all = Present(image).GetAllContours();
    return Present(all).GetLargestContour();
}
inline CFixedNumber ContourWidth(const Mrw::CPtr<CConnectedContour>& c) {
    return WholePixels(GetCheckedObjectWidth(&Present(c)));
}
inline CFixedNumber ContourHeight(const Mrw::CPtr<CConnectedContour>& c) {
    return WholePixels(GetCheckedObjectHeight(&Present(c)));
}
inline bool PartDefined(const Mrw::CPtr<CSingleContourPart>& part) { return Present(part).IsDefined(); }
// The image less another, a new image; the first operand stays as it was.
inline TImageRef Subtract(const TImageRef& a, const TImageRef& b) {
    CRecognizerImage& first = Present(a);
    const CRecognizerImage& second = Present(b);
    TImageRef result(first.Clone());
    result->Subtract(second);
    return result;
}

// ---- Verdicts, compiled in place ----

// The decision keeps "Don't know" (it must be open: else line 47); the statement's false.
inline bool KeepVerdictOne(TDecision d) {
    if (d == nullptr) Mrw::GenerateInternalError("Object", 273);
    return SetDontKnow(*d);
}
// The decision approves (it must be open: else line 63); the statement's false.
inline bool SetVerdictTwo(TDecision d) {
    if (d == nullptr) Mrw::GenerateInternalError("Object", 273);
    return SetApproved(*d);
}

// The second decision rejects (it must be open: else line 55); the statement's false.
inline bool SetVerdictZero(TDecision d) {
    if (d == nullptr) Mrw::GenerateInternalError("Object", 273);
    return SetRejected(*d);
}

// ---- Probable graphemes ----

// The grapheme names the compiled programs give probable graphemes by: start-up constants of
// the module, "S" among them.
inline const Mrw::CUnicodeString& GraphemeNameS() {
    return Lumen::ModuleConstants().Get<Mrw::CUnicodeString>("CompiledProgramGrapheme5");
}
// The statement that sets a grapheme's probability in the decision's probable graphemes, as the
// interpreter's handler does: a name that is no grapheme is the list's internal error.
inline void SetGraphemeProbability(TDecision d, const Mrw::CUnicodeString& name, CFixedNumber probability) {
    if (d == nullptr) Mrw::GenerateInternalError("Object", 273);
    SetProbability(*d, name, double(probability.value) / 1024.0);
}

// ---- Geometry written out in place ----
//
// The halves of a rectangle and the direction-in-arc test are the runtime's inline forms,
// which the interpreter's handlers call too: GetTopHalfOfRect, GetBottomHalfOfRect and
// IsAngleInArc (FixedGeometry.h).

// A rectangle from two corner points, without checks.
constexpr CImageRect RectFromCorners(CImagePoint topLeft, CImagePoint bottomRight) {
    return CImageRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

}  // namespace SplNative

// ---- Native assembly A ----

#include "platform/Spl/NativeCode.h"

namespace SplNative {

// A native function as a record's table holds it; the signature table says how it is called.
template <class F>
Spl::TNativeFunction Entry(F* f) {
    return reinterpret_cast<Spl::TNativeFunction>(f);
}

// A record over the same tables as record, under another hash and in no list.
inline Spl::CAssemblyNativeCode RecordUnderHash(const Spl::CAssemblyNativeCode& record, uint32_t hash) {
    Spl::CAssemblyNativeCode copy = record;
    copy.hash = hash;
    copy.next = nullptr;
    return copy;
}

}  // namespace SplNative

namespace SplNative::AssemblyA {

// The hash of the program assembly whose programs these are.
inline constexpr uint32_t kHash = 0x9b5b9fceu;

// The record registered at start-up under kHash.
const Spl::CAssemblyNativeCode& Record();
// A record over the same tables under another hash: for an assembly of the same programs
// built apart (the tests' bytecode twins).
Spl::CAssemblyNativeCode RecordFor(uint32_t hash);

// The programs, by their ids in the assembly.
bool Program2(TContext context, TDecision first, TDecision second);
bool Program10(TImageRef x, TContext context);
bool Program11(TImageRef object, TContext context);
CImageStick Program12(TImageRef x, TContext context);
CImageArc Program13(TImageRef x, TContext context);
bool Program14(CImageStick stem, TContext context);
bool Program15(CImageArc arc, TContext context);
bool Program16(CImageArc arc, CImageStick stem);
// A single hole in the middle band of the character, answered 0, 1 or 2; on the way that
// answers 1 at the last test it records ("Selected", "True") in the context, and both ends of
// that test store the measured ratio in the context's number.
int32_t Program142(TContext context);
// The shape tests of a loop character on image (a copy of the context's character, released
// here); changes nothing but its own copies and the context image's frozen flag.
bool Program154(TImageRef image, TContext context);
bool Program155(TImageRef object, TContext context);
bool Program167(TImageRef object, TContext context);
bool Program121(TContext context, TDecision first, TDecision second);
// The stroke finders: a stick of the image, the undefined stick when none is found.
CImageStick Program170(TImageRef x, TContext context);
CImageStick Program186(TImageRef x, TContext context);
CImageStick Program188(TImageRef x);
CImageStick Program201(TImageRef x);
CImageStick Program203(TImageRef x);
CImageStick Program220(TImageRef x);
// The stroke checks.
bool Program221(CImageStick s, TContext context);
bool Program238(CImageStick s, TContext context);
bool Program254(CImageStick s, TContext context);
bool Program266(CImageStick s, TContext context);
bool Program267(CImageStick s, TContext context);
bool Program285(CImageStick s, TContext context);
bool Program286(CImageStick first, CImageStick second);
bool Program303(CImageStick stem, CImageStick bar, TContext context);

// The programs program 121 calls, one pointer each, by program id. Program 121 reads them
// from the current table, which holds the natives of this assembly unless a test has swapped
// it; nothing in the module swaps it.
struct SStrokeChain {
    int32_t (*p142)(TContext);
    bool (*p154)(TImageRef, TContext);
    bool (*p155)(TImageRef, TContext);
    bool (*p167)(TImageRef, TContext);
    CImageStick (*p170)(TImageRef, TContext);
    CImageStick (*p186)(TImageRef, TContext);
    CImageStick (*p188)(TImageRef);
    CImageStick (*p201)(TImageRef);
    CImageStick (*p203)(TImageRef);
    CImageStick (*p220)(TImageRef);
    bool (*p221)(CImageStick, TContext);
    bool (*p238)(CImageStick, TContext);
    bool (*p254)(CImageStick, TContext);
    bool (*p266)(CImageStick, TContext);
    bool (*p267)(CImageStick, TContext);
    bool (*p285)(CImageStick, TContext);
    bool (*p286)(CImageStick, CImageStick);
    bool (*p303)(CImageStick, CImageStick, TContext);
};
// The table of the natives, and the one program 121 reads now.
const SStrokeChain& NativeStrokeChain();
const SStrokeChain& CurrentStrokeChain();
// For a test: program 121 reads programs while the guard lives, and the table it read
// before once the guard is gone. Not for concurrent use: one test thread at a time.
class CScopedStrokeChain {
public:
    explicit CScopedStrokeChain(const SStrokeChain& programs);
    ~CScopedStrokeChain();
    CScopedStrokeChain(const CScopedStrokeChain&) = delete;
    CScopedStrokeChain& operator=(const CScopedStrokeChain&) = delete;

private:
    SStrokeChain m_saved;
};

// The crossing of two lines, each a point and a direction in degrees: the first point when
// the points coincide, the undefined point when the directions are equal or opposite. A
// function of the assembly without a table entry.
CImagePoint IntersectLines(CImagePoint p, int32_t a, CImagePoint q, int32_t b, TContext context);
bool Program97(TContext context, TDecision first, TDecision second);
// The measure of a hole's shape: the hole painted alone into a cleared copy of the character.
// A function of the assembly without a table entry.
CFixedNumber HoleShape(Mrw::CPtr<CConnectedContour> hole, TContext context);

}  // namespace SplNative::AssemblyA

// ---- Native assembly B ----

#include "lumen/Spl/DiffFeaturesVector.h"

namespace SplNative {

using TVector = CDiffFeaturesVector*;

// The comparison object a differential program was handed: none is "Object" 273.
inline CDiffFeaturesVector& Compared(TVector v) {
    if (v == nullptr) Mrw::GenerateInternalError("Object", 273);
    return *v;
}

// The verdicts of differential programs, compiled in place: the last one stated wins, the
// features appended before stay; the statement's false.
inline bool DecideFirst(TVector v) { return Compared(v).DecideFirst(); }
inline bool DecideSecond(TVector v) { return Compared(v).DecideSecond(); }
// The reject statement: the list is emptied (its storage stays), the verdict stays 0, so the
// pattern gives no score; the statement's false.
inline bool RejectFeatures(TVector v) {
    Compared(v).features.SetSize(0);
    return false;
}

// The feature statements, through the appends the interpreter's handlers use (saturating:
// only an undefined feature reads 0x80000000).
// A fixed value, unchanged.
inline void Add(TVector v, CFixedNumber x) { AppendFeature(Compared(v), x); }
// An int, made fixed first.
inline void Add(TVector v, int32_t n) { AppendWholeFeature(Compared(v), n); }
// A bool: 0 or 1024.
inline void Add(TVector v, bool b) { AppendFeature(Compared(v), CFixedNumber(b ? 1024 : 0)); }
// A fixed value times 256.
inline void AddFixed(TVector v, CFixedNumber x) { AppendIntegerFeature(Compared(v), x.value); }
// An angle in whole degrees, made fixed, times 256 / 90 toward zero.
inline void AddAngle(TVector v, int32_t degrees) { AppendAngleFeature(Compared(v), int64_t(degrees) * 1024); }
inline void AddUndefined(TVector v) { AppendUndefinedFeature(Compared(v)); }

}  // namespace SplNative

namespace SplNative::AssemblyB {

// The hash of the program assembly whose routines these are.
inline constexpr uint32_t kHash = 0xec316712u;

// The record registered at start-up under kHash.
const Spl::CAssemblyNativeCode& Record();
// A record over the same tables under another hash: for an assembly of the same routines
// built apart (the tests' bytecode twins).
Spl::CAssemblyNativeCode RecordFor(uint32_t hash);

// The first-level decision routines, by their index in the assembly: true when the character
// stays undecided, false once the second decision rejects it.
bool Routine5(TContext context, TDecision first, TDecision second);
bool Routine7(TContext context, TDecision first, TDecision second);
// The differential routines, by their index in the assembly: true at their end, false after a
// verdict or a reject.
bool Routine331(TContext context, TVector pair, TVector out);
bool Routine29(TContext context, TVector pair, TVector out);
bool Routine59(TContext context, TVector pair, TVector out);
bool Routine65(TContext context, TVector pair, TVector out);
bool Routine114(TContext context, TVector pair, TVector out);
bool Routine121(TContext context, TVector pair, TVector out);
bool Routine122(TContext context, TVector pair, TVector out);
bool Routine174(TContext context, TVector pair, TVector out);
bool Routine179(TContext context, TVector pair, TVector out);
bool Routine197(TContext context, TVector pair, TVector out);

}  // namespace SplNative::AssemblyB

namespace SplNative::AssemblyB {

// The differential routines of the character's halves and band, and of the contours that carry
// its extreme points.
bool Routine216(TContext context, TVector pair, TVector out);
bool Routine282(TContext context, TVector pair, TVector out);
bool Routine287(TContext context, TVector pair, TVector out);
bool Routine297(TContext context, TVector pair, TVector out);
bool Routine328(TContext context, TVector pair, TVector out);
bool Routine646(TContext context, TVector pair, TVector out);
bool Routine652(TContext context, TVector pair, TVector out);
bool Routine670(TContext context, TVector pair, TVector out);

}  // namespace SplNative::AssemblyB

namespace SplNative::AssemblyB {

// The differential routines that settle a comparison by a shape verdict.
bool Routine34(TContext context, TVector pair, TVector out);
bool Routine57(TContext context, TVector pair, TVector out);
bool Routine110(TContext context, TVector pair, TVector out);
bool Routine152(TContext context, TVector pair, TVector out);
bool Routine346(TContext context, TVector pair, TVector out);
bool Routine376(TContext context, TVector pair, TVector out);

// The differential routines of arcs, side points, holes, contours and point offsets.
bool Routine402(TContext context, TVector pair, TVector out);
bool Routine438(TContext context, TVector pair, TVector out);
bool Routine480(TContext context, TVector pair, TVector out);
bool Routine486(TContext context, TVector pair, TVector out);
bool Routine488(TContext context, TVector pair, TVector out);
bool Routine521(TContext context, TVector pair, TVector out);
bool Routine556(TContext context, TVector pair, TVector out);
bool Routine572(TContext context, TVector pair, TVector out);
bool Routine576(TContext context, TVector pair, TVector out);
bool Routine597(TContext context, TVector pair, TVector out);
bool Routine599(TContext context, TVector pair, TVector out);
bool Routine612(TContext context, TVector pair, TVector out);
// The two-bowl routine.
bool Routine502(TContext context, TVector pair, TVector out);

// The differential routines of contour-part concavities and the left-side arc.
bool Routine618(TContext context, TVector pair, TVector out);
bool Routine710(TContext context, TVector pair, TVector out);
bool Routine717(TContext context, TVector pair, TVector out);
bool Routine741(TContext context, TVector pair, TVector out);
bool Routine768(TContext context, TVector pair, TVector out);
bool Routine807(TContext context, TVector pair, TVector out);
bool Routine836(TContext context, TVector pair, TVector out);
bool Routine838(TContext context, TVector pair, TVector out);
bool Routine861(TContext context, TVector pair, TVector out);

}  // namespace SplNative::AssemblyB
