// The entries of structural programs that change sets of contour parts and count their members,
// and those that give recognizer images and arcs.
//
// Every operand is read, in bytecode order, before anything is checked: a null set, or a null
// part handed to a set, is then the internal error "Object" 273. The merge, cut and removal
// rules are the set's own.
//
// A fragment of OperationLibrary.h, included there inside namespace Spl just before the
// table, after ContourOperations.h whose helpers it uses.
#pragma once

namespace Ops {

// The set an entry changes; none is an internal error.
inline CImageArc EmptyArc(CProgramState&) { return CImageArc(); }

inline CMultipleContourParts& EditedSet(const Mrw::CPtr<CMultipleContourParts>& set) { return Present(set.Get()); }

}  // namespace Ops

namespace Rows {

#define LUMEN_SPL_OBJECT(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }

// ---- Statements on sets ----
LUMEN_SPL_OBJECT(SetAddPart, [](const TSetRef& set, const TSingleRef& part) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.AddPart(Ops::Present(part));
})
LUMEN_SPL_OBJECT(SetAddContour, [](const TSetRef& set, const TContourRef& contour) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.AddContour(Ops::Present(contour));
})
LUMEN_SPL_OBJECT(SetAddAll, [](const TSetRef& set, const TSetRef& other) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.AddAll(Ops::Present(other));
})
LUMEN_SPL_OBJECT(SetRemoveContour, [](const TSetRef& set, const TContourRef& contour) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.RemoveContour(Ops::Present(contour));
})
LUMEN_SPL_OBJECT(SetRemovePart, [](const TSetRef& set, const TSingleRef& part) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.SubtractPart(Ops::Present(part));
})
LUMEN_SPL_OBJECT(SetRemoveAll, [](const TSetRef& set, const TSetRef& other) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.SubtractAll(Ops::Present(other));
})
LUMEN_SPL_OBJECT(SetKeepOuter, [](const TSetRef& set) { Ops::EditedSet(set).KeepTopLevel(); })
LUMEN_SPL_OBJECT(SetKeepInner, [](const TSetRef& set) { Ops::EditedSet(set).KeepNested(); })

// ---- Images ----
// Every common part and difference is a new image, a copy of the first operand edited: a
// program may change the result later, which must not change an image another caller holds.
LUMEN_SPL_OBJECT(IntersectImages, [](const TImageRef& a, const TImageRef& b) {
    CRecognizerImage& first = Ops::ImageOf(a);
    CRecognizerImage& second = Ops::ImageOf(b);
    TImageRef result(first.Clone());
    result->Intersect(second);
    return result;
})
LUMEN_SPL_OBJECT(SubtractImage, [](const TImageRef& a, const TImageRef& b) {
    CRecognizerImage& first = Ops::ImageOf(a);
    const CRecognizerImage& second = Ops::ImageOf(b);
    TImageRef result(first.Clone());
    result->Subtract(second);
    return result;
})
// The context's image is locked for good once a program holds it.
LUMEN_SPL_OBJECT(ContextImage,
                 [](TContext context) { return TImageRef(MarkContextImage(Ops::Present(context))); })
LUMEN_SPL_OBJECT(CopyImage, [](const TImageRef& image) { return TImageRef(Ops::ImageOf(image).Clone()); })
LUMEN_SPL_OBJECT(ArcImage, [](const CImageArc& arc) { return arc.strokeImage; })
LUMEN_SPL_OBJECT(StickImage, [](const CImageStick& stick) {
    stick.GetObject();  // an undefined stick has none
    return stick.GetObjectRef();
})

// ---- Arcs ----
LUMEN_SPL_OBJECT(MakeArc, [](const TImageRef& image, const TSingleRef& part) {
    CRecognizerImage& object = Ops::ImageOf(image);
    return CImageArc(&object, Ops::Present(part));
})
LUMEN_SPL_OBJECT(MakeArcInParts, [](const TImageRef& image, const TSingleRef& part, const TSetRef& parts) {
    CRecognizerImage& object = Ops::ImageOf(image);
    const CSingleContourPart& side = Ops::Present(part);
    return CImageArc(&object, side, Ops::Present(parts));
})
// Reads no operand: one function in every library.
template <class Lib, int G, int S> THandler EmptyArc() { return H(&Ops::EmptyArc); }

// ---- Counts ----
LUMEN_SPL_OBJECT(SetMemberCount, [](const TSetRef& set) { return int32_t(Ops::Present(set).GetCount()); })

#undef LUMEN_SPL_OBJECT

}  // namespace Rows
