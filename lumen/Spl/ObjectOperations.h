// The entries of structural programs that change sets of contour parts and count their members.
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

// ---- Counts ----
LUMEN_SPL_OBJECT(SetMemberCount, [](const TSetRef& set) { return int32_t(Ops::Present(set).GetCount()); })

#undef LUMEN_SPL_OBJECT

}  // namespace Rows
