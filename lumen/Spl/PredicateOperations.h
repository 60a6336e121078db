// The yes-or-no questions structural programs ask before they measure: whether points and
// lines are defined, whether a pixel of the character image is black, which text type the
// context recognizes, whether an image is empty or holds a large contour, whether arcs and
// sticks are defined, and whether a grapheme is among the probable ones.
//
// Every operand is read, in bytecode order, before anything is checked. A pixel test checks
// its point first (the interpreter check for an undefined one), then its image: a context
// without one, or an image operand that holds none, is "Object" 266. Our rule for the plain
// pointers a program's caller supplies: a null context or probable-graphemes list is
// "Object" 273, as is a null image where no pixel is read.
//
// A fragment of OperationLibrary.h, included there inside namespace Spl just before the
// table, after ContourOperations.h whose helpers it uses; it leaves the namespace for its own
// includes.
#pragma once

}  // namespace Spl

#include <string_view>

#include "lumen/Spl/StructPatternsProbableGraphemes.h"
#include "lumen/VidOvide/contours/ImageCounts.h"

namespace Spl {

namespace Ops {

// A text up to its first zero unit.
inline std::u16string_view UpToZero(const Mrw::CUnicodeString& text) {
    const std::u16string_view v = text.View();
    return v.substr(0, v.find(u'\0'));
}

// Whether the context's text type is named exactly literal: case and trailing blanks count.
inline bool IsTextType(CCalligraphAnalyzerContext* context, std::u16string_view literal) {
    return UpToZero(Present(context).GetTextTypeName()) == literal;
}

// Whether the list holds a name equal to text, code unit by code unit.
inline bool HasName(CStructPatternsProbableGraphemes* list, const Mrw::CUnicodeString& text) {
    const Mrw::CArray<Mrw::CUnicodeString>& names = Present(list).names;
    for (int i = 0; i < names.GetSize(); ++i)
        if (names[i].View() == text.View()) return true;
    return false;
}

}  // namespace Ops

namespace Rows {

#define LUMEN_SPL_PREDICATE(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }

using TContext = CCalligraphAnalyzerContext*;
using TImageRef = Mrw::CPtr<CRecognizerImage>;
using TProbable = CStructPatternsProbableGraphemes*;

// ---- Definedness: an undefined point has x = -32768, whatever its y ----
LUMEN_SPL_PREDICATE(PointIsDefined, [](CImagePoint p) { return p.IsDefined(); })
LUMEN_SPL_PREDICATE(LineIsDefined, [](const CImageLine& line) { return line.point.IsDefined(); })

// ---- The context and recognizer images ----
// The pixel test: outside the image's rectangle grown by one pixel the pixel is white, and
// the grown margin reads white from the raster map.
LUMEN_SPL_PREDICATE(ContextPixelIsBlack, [](TContext c, CImagePoint p) {
    InterpreterCheck(p.IsDefined());
    return IsPixelBlack(Ops::QueriedContextImage(c), p);
})
LUMEN_SPL_PREDICATE(ContextTypeIsNormal, [](TContext c) { return Ops::IsTextType(c, u"Normal"); })
LUMEN_SPL_PREDICATE(ContextTypeIsBold, [](TContext c) { return Ops::IsTextType(c, u"Bold"); })
LUMEN_SPL_PREDICATE(ContextTypeIsUnderline, [](TContext c) { return Ops::IsTextType(c, u"Underline"); })
LUMEN_SPL_PREDICATE(ContextTypeIsItalic, [](TContext c) { return Ops::IsTextType(c, u"Italic"); })
LUMEN_SPL_PREDICATE(ContextTypeIsFax, [](TContext c) { return Ops::IsTextType(c, u"Fax"); })
LUMEN_SPL_PREDICATE(ContextTypeIsPrinter, [](TContext c) { return Ops::IsTextType(c, u"Printer"); })
LUMEN_SPL_PREDICATE(ContextTypeIsTypewriter, [](TContext c) { return Ops::IsTextType(c, u"Typewriter"); })
LUMEN_SPL_PREDICATE(ImageIsEmpty, [](const TImageRef& image) { return Ops::ImageOf(image).IsEmpty(); })
LUMEN_SPL_PREDICATE(ImagePixelIsBlack, [](const TImageRef& image, CImagePoint p) {
    InterpreterCheck(p.IsDefined());
    return IsPixelBlack(Ops::RasterImageOf(image), p);
})
LUMEN_SPL_PREDICATE(ImageHasNoLargeContour,
                    [](const TImageRef& image, const CImageRect& r) { return HasNoLargeContour(Ops::ImageOf(image), r); })

// ---- Arcs, sticks and probable graphemes ----
// An arc is defined when it has a stroke image of its own.
LUMEN_SPL_PREDICATE(ArcIsUndefined, [](const CImageArc& arc) { return arc.IsEmpty(); })
LUMEN_SPL_PREDICATE(ArcIsDefined, [](const CImageArc& arc) { return !arc.IsEmpty(); })
LUMEN_SPL_PREDICATE(ArcIsValid, [](const CImageArc& arc) { return arc.valid; })
// A stick is undefined when its first length (the band width) is -1.0.
LUMEN_SPL_PREDICATE(StickIsUndefined, [](const CImageStick& stick) { return stick.IsUndefined(); })
LUMEN_SPL_PREDICATE(StickIsDefined, [](const CImageStick& stick) { return !stick.IsUndefined(); })
LUMEN_SPL_PREDICATE(HasProbableGrapheme,
                    [](TProbable list, const Mrw::CUnicodeString& text) { return Ops::HasName(list, text); })

#undef LUMEN_SPL_PREDICATE

}  // namespace Rows
