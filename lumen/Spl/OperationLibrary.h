// The operation libraries as one template over a library tag: typed dispatch, the child
// evaluation of nodes with an offset header, and the handlers built so far. Each library's
// handlers reach nested operands only through that library's own type records, so a program
// runs wholly inside the library it was loaded with. Handlers that evaluate no operand of
// their own (variable reads, literals, constants, calls, declarations, the empty statement)
// do not depend on the tag and are one function in every library.
//
// Handlers trust verified code: the opcode is not compared with the group's size at dispatch.
// The reads that could leave the code (operands, offsets, literals) still stop at its end with
// an internal error.
//
// A library tag provides kSignature, kTraceLabels (the name stem of its copy of the five
// connective trace labels among the module constants) and OnDispatch(type), called before
// each typed dispatch (empty for the real libraries; tests count with it). Include only where a library is made.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include "lumen/Spl/AngleGeometry.h"
#include "lumen/Spl/FixedGeometry.h"
#include "lumen/Spl/InterpreterVariable.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/contours/BlackCentroid.h"
#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/ContourPartMeasures.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/RasterContourTools.h"
#include "lumen/Spl/OperationTable.h"
#include "lumen/Spl/PreparedCode.h"
#include "lumen/Spl/VariableTexts.h"
#include "platform/Spl/ProgramState.h"

namespace Spl {

// The value class of each language type; entry 0 (statements) has none.
using TLanguageTypes =
    std::tuple<void, Mrw::CUnicodeString, int32_t, bool, CFixedNumber, CFixedNumber, int32_t, int32_t,
               int32_t, int32_t, CImagePoint, CImageLine, CImageSegment, CImageVector, CImageRect,
               CContourPixel, CStructFirstLevelDecision*, CStructFirstLevelDecision*, CRecVariant*,
               Mrw::CPtr<CImageContourPart>, Mrw::CPtr<CSingleContourPart>,
               Mrw::CPtr<CConnectedContour>, Mrw::CPtr<CMultipleContourParts>, CDiffFeaturesVector*,
               CDiffFeaturesVector*, bool, CCalligraphAnalyzerContext*, Mrw::CPtr<CRecognizerImage>,
               CImageArc, CImageStick, Mrw::CPtr<CStickExtractionParams>,
               CStructPatternsProbableGraphemes*>;
template <int T>
using TValue = std::tuple_element_t<T, TLanguageTypes>;

template <class V>
using TExpression = V (*)(CProgramState&);
using TStatement = void (*)(CProgramState&);

// The record of one language type in one library: its handler group and the evaluation of a
// call argument of the type.
template <class V>
class CInterpreter final : public CInterpreterBase {
public:
    using CInterpreterBase::CInterpreterBase;

    // Dispatches the expression at the counter through this record's group.
    [[gnu::always_inline]] V Evaluate(CProgramState& state) const {
        const uint32_t k = state.ReadOperand();
        return reinterpret_cast<TExpression<V>>(GetHandlers()[k])(state);
    }
    // Evaluates the expression at caller's counter and appends its value to callee as a
    // defined, writable variable; the evaluation's temporary is dropped afterwards.
    void EvaluateArgument(CProgramState& caller, CInterpreterStack& callee) const override {
        callee.PushDefined<V>(Evaluate(caller));
    }
    void PushValue(CProgramState& caller, CInterpreterStack& callee) const {
        EvaluateArgument(caller, callee);
    }
};

template <class Lib>
struct CLibrary {
    static const THandler table[kOperationCount];
    static const CStatementTable statements;
};

template <class Lib, int T>
inline constexpr CInterpreter<TValue<T>> kTypeRecord{CLibrary<Lib>::table + kGroups.start[T],
                                                     kGroups.count[T]};

// An expression of type T at the counter, through library Lib.
template <class Lib, int T>
[[gnu::always_inline]] inline TValue<T> Evaluate(CProgramState& state) {
    Lib::OnDispatch(T);
    return kTypeRecord<Lib, T>.Evaluate(state);
}

template <class Lib>
[[gnu::always_inline]] inline void ExecuteStatement(CProgramState& state) {
    Lib::OnDispatch(0);
    const uint32_t k = state.ReadOperand();
    reinterpret_cast<TStatement>(CLibrary<Lib>::table[k])(state);
}

template <class Lib>
bool EvaluateCondition(CProgramState& state) {
    return Evaluate<Lib, 3>(state);
}

namespace Ops {

// Little-endian signed offset n of the header at h; a header past the code is an internal error.
[[gnu::always_inline]] inline int32_t HeaderOffset(const CProgramState& state, int32_t h, int n) {
    const int32_t at = h + 4 * n;
    if (h < 0 || at < h || state.GetCodeLength() - at < 4) Mrw::GenerateInternalError("SplInterpreter", __LINE__);
    const uint8_t* p = state.GetCode() + at;
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Sets the counter to h plus offset n of the header at h; a place outside the code is an
// internal error.
[[gnu::always_inline]] inline void JumpTo(CProgramState& state, int32_t h, int n) {
    const int64_t at = int64_t(h) + HeaderOffset(state, h, n);
    if (at < 0 || at > state.GetCodeLength()) Mrw::GenerateInternalError("SplInterpreter", __LINE__);
    state.SetProgramCounter(int32_t(at));
}

// Child n of the node whose header starts at h; the counter is back at h afterwards.
template <class Lib, int T>
[[gnu::always_inline]] inline TValue<T> EvaluateChild(CProgramState& state, int32_t h, int n) {
    JumpTo(state, h, n);
    TValue<T> value = Evaluate<Lib, T>(state);
    state.SetProgramCounter(h);
    return value;
}

template <class V>
V LoadVariable(CProgramState& state) {
    const uint32_t slot = state.ReadOperand();
    return VariableAs<V>(state.GetStack(), int(slot)).Get();
}

inline int32_t IntLiteral(CProgramState& state) { return int32_t(state.ReadOperand()); }

// Code units up to the zero unit; one that does not end inside the code is an internal error.
inline Mrw::CUnicodeString TextLiteral(CProgramState& state) {
    const uint8_t* code = state.GetCode();
    const int32_t length = state.GetCodeLength();
    int32_t pc = state.GetProgramCounter();
    std::u16string text;
    for (;;) {
        if (pc < 0 || length - pc < 2) Mrw::GenerateInternalError("SplInterpreter", __LINE__);
        uint16_t unit;
        std::memcpy(&unit, code + pc, 2);
        pc += 2;
        if (unit == 0) break;
        text.push_back(char16_t(unit));
    }
    state.SetProgramCounter(pc);
    return Mrw::CUnicodeString(std::u16string_view(text));
}

// The double times 1024, truncated toward zero; beyond the range the raw extremes (the texts
// "+inf" and "-inf"), and 0 for a NaN.
inline CFixedNumber FixedFromDouble(double d) {
    const double scaled = std::trunc(d * 1024.0);
    if (std::isnan(scaled)) return CFixedNumber(0);
    if (scaled >= 2147483647.0) return CFixedNumber(std::numeric_limits<int32_t>::max());
    if (scaled <= -2147483648.0) return CFixedNumber(std::numeric_limits<int32_t>::min());
    return CFixedNumber(int32_t(scaled));
}

inline CFixedNumber NumberLiteral(CProgramState& state) {
    const int32_t pc = state.GetProgramCounter();
    if (pc < 0 || state.GetCodeLength() - pc < 8) Mrw::GenerateInternalError("SplInterpreter", __LINE__);
    double d;
    std::memcpy(&d, state.GetCode() + pc, 8);
    state.SetProgramCounter(pc + 8);
    return FixedFromDouble(d);
}

// Module m of the running module's assembly; null when there is none.
inline Mrw::CPtr<IModule> CalledModule(CProgramState& state) {
    IModule* current = state.GetModule();
    if (current == nullptr) Mrw::GenerateInternalError("Object", 266);
    const uint32_t m = state.ReadOperand();
    IAssembly* assembly = current->GetAssembly();
    if (assembly == nullptr || m > uint32_t(std::numeric_limits<int32_t>::max())) return nullptr;
    return assembly->GetModule(int32_t(m));
}

// Runs the called function in a new state linked to caller (or to none); answers the count of
// variables the binding left, the index of the result.
inline int BindAndRun(CProgramState& caller, CProgramState& callee, IModule& module) {
    module.PrepareCall(caller, callee);
    const int n = callee.GetStack().GetCount();
    module.Run(callee);
    return n;
}

template <class V>
V CallFunction(CProgramState& state) {
    Mrw::CPtr<IModule> module = CalledModule(state);
    if (module.IsNull()) Mrw::GenerateInternalError("SplInterpreter", 192);
    const int32_t f = int32_t(state.ReadOperand());
    CProgramState callee(state.GetDescriptor(), module, f,
                         Mrw::CPtr<IDebuggerCallback>(state.GetTracer()));
    callee.SetCallingState(&state);
    callee.SetResultOnly(true);
    const int n = BindAndRun(state, callee, *module);
    if (callee.GetStack().GetCount() <= n) Mrw::GenerateInternalError("SplInterpreter", 197);
    return VariableAs<V>(callee.GetStack(), n).Get();
}

inline void CallProcedure(CProgramState& state) {
    Mrw::CPtr<IModule> module = CalledModule(state);
    if (module.IsNull()) Mrw::GenerateInternalError("SplInterpreter", 205);
    const int32_t f = int32_t(state.ReadOperand());
    CProgramState callee(state.GetDescriptor(), module, f,
                         Mrw::CPtr<IDebuggerCallback>(state.GetTracer()));
    callee.SetResultOnly(true);
    BindAndRun(state, callee, *module);
}

template <class V>
void DeclareLocal(CProgramState& state) {
    state.GetStack().PushUndefined<V>();
}

// The text of a value as a defined variable of its class shows it; a string is itself.
template <class V>
Mrw::CUnicodeString TraceText(const V& value) {
    if constexpr (std::is_same_v<V, Mrw::CUnicodeString>)
        return value;
    else
        return CInterpreterVariable<V>(value).ToString();
}

inline void WriteTrace(CProgramState& state, const Mrw::CUnicodeString& text) {
    IDebuggerCallback* tracer = state.GetTracer();
    if (tracer == nullptr) Mrw::GenerateInternalError("Object", 273);
    tracer->OnOutput(state, text);
}

// The statement form of an expression of type T: evaluated always, its text traced when asked.
template <class Lib, int T>
void TraceValue(CProgramState& state) {
    const TValue<T> value = Evaluate<Lib, T>(state);
    if (state.GetTraceFlags() & kTraceTexts) WriteTrace(state, TraceText(value));
}

inline void TraceZero(CProgramState& state) {
    if (state.GetTraceFlags() & kTraceTexts) WriteTrace(state, DoubleText(0.0));
}

template <class Lib, int T>
void AssignVariable(CProgramState& state) {
    const TValue<T> value = Evaluate<Lib, T>(state);
    const uint32_t slot = state.ReadOperand();
    VariableAs<TValue<T>>(state.GetStack(), int(slot)).Set(value);
}

template <class Lib, int T>
void DiscardValue(CProgramState& state) {
    (void)Evaluate<Lib, T>(state);
}

template <class Lib>
void DiscardCondition(CProgramState& state) {
    (void)EvaluateCondition<Lib>(state);
}

// Header (end, condition, then, else): the chosen part's value; the other is never evaluated.
template <class Lib, int T>
TValue<T> ConditionalValue(CProgramState& state) {
    const int32_t h = state.GetProgramCounter();
    const bool condition = EvaluateChild<Lib, 3>(state, h, 1);
    TValue<T> value = EvaluateChild<Lib, T>(state, h, condition ? 2 : 3);
    JumpTo(state, h, 0);
    return value;
}

// Header (end, statement, value): the statement runs first, then the value is evaluated.
template <class Lib, int T>
TValue<T> BlockValue(CProgramState& state) {
    const int32_t h = state.GetProgramCounter();
    JumpTo(state, h, 1);
    ExecuteStatement<Lib>(state);
    TValue<T> value = EvaluateChild<Lib, T>(state, h, 2);
    JumpTo(state, h, 0);
    return value;
}

inline void EmptyStatement(CProgramState&) {}

// Header (end, first, second): the first statement, then the second.
template <class Lib>
void BlockStatement(CProgramState& state) {
    const int32_t h = state.GetProgramCounter();
    JumpTo(state, h, 1);
    ExecuteStatement<Lib>(state);
    JumpTo(state, h, 2);
    ExecuteStatement<Lib>(state);
    JumpTo(state, h, 0);
}

// A value of type From taken as one of type T unchanged: an integer as an angle, an angle as
// a direction, and a decision as its probable graphemes, which are the decision's base.
template <class Lib, int T, int From>
TValue<T> PassOn(CProgramState& state) {
    return static_cast<TValue<T>>(Evaluate<Lib, From>(state));
}

// The five texts the connectives trace their operands with, in the library's own copy.
enum ETraceLabel { kNotLabel = 1, kAndLeftLabel, kAndRightLabel, kOrLeftLabel, kOrRightLabel };

template <class Lib>
void TraceOperand(CProgramState& state, ETraceLabel label, bool value) {
    if (!(state.GetTraceFlags() & kTraceTexts)) return;
    const std::string name = std::string(Lib::kTraceLabels) + char('0' + label);
    const Mrw::CUnicodeString& prefix = Lumen::ModuleConstants().Get<Mrw::CUnicodeString>(name);
    WriteTrace(state, prefix + TraceText(value) + Mrw::CUnicodeString(u"\r\n"));
}

template <class Lib>
bool Not(CProgramState& state) {
    const bool value = EvaluateCondition<Lib>(state);
    TraceOperand<Lib>(state, kNotLabel, value);
    return !value;
}

// Header (end, left, right): the right operand is reached only when the left one does not
// decide; each evaluated operand is traced.
template <class Lib, bool kIsAnd>
bool Connective(CProgramState& state) {
    const int32_t h = state.GetProgramCounter();
    bool value = EvaluateChild<Lib, 3>(state, h, 1);
    TraceOperand<Lib>(state, kIsAnd ? kAndLeftLabel : kOrLeftLabel, value);
    if (value == kIsAnd) {
        value = EvaluateChild<Lib, 3>(state, h, 2);
        TraceOperand<Lib>(state, kIsAnd ? kAndRightLabel : kOrRightLabel, value);
    }
    JumpTo(state, h, 0);
    return value;
}

template <bool kValue>
bool Constant(CProgramState&) {
    return kValue;
}

// Both verdicts always, their conjunction stored in the slot that follows; its negation.
template <class Lib>
bool StoreConjunction(CProgramState& state) {
    const bool first = Evaluate<Lib, 25>(state);
    const bool second = Evaluate<Lib, 25>(state);
    const bool both = first && second;
    const uint32_t slot = state.ReadOperand();
    VariableAs<bool>(state.GetStack(), int(slot)).Set(both);
    return !both;
}

// Equality of every field; texts up to their first zero unit.
template <class V>
bool Equal(const V& a, const V& b) {
    if constexpr (std::is_same_v<V, CFixedNumber>)
        return a.value == b.value;
    else if constexpr (std::is_same_v<V, CImageSegment>)
        return a.first == b.first && a.second == b.second;
    else if constexpr (std::is_same_v<V, CImageLine>)
        return a.point == b.point && a.angle == b.angle;
    else if constexpr (std::is_same_v<V, Mrw::CUnicodeString>) {
        const std::u16string_view x = a.View(), y = b.View();
        return x.substr(0, x.find(u'\0')) == y.substr(0, y.find(u'\0'));
    } else
        return a == b;
}

inline int32_t Raw(int32_t v) { return v; }
inline int32_t Raw(CFixedNumber v) { return v.value; }

// An angle in (-180, 180].
inline int32_t NormalAngle(int32_t a) {
    if (a > 180) a -= int32_t((int64_t(a) - 180 + 359) / 360) * 360;
    if (a <= -180) a += int32_t((-180 - int64_t(a)) / 360 + 1) * 360;
    return a;
}

enum ERelation { kLess, kGreater, kLessOrEqual, kGreaterOrEqual, kEqual, kNotEqual };

// Both operands in order, then the relation; angles of an ordering normalised first.
template <class Lib, int T, ERelation R, bool kAngles = false>
bool Compare(CProgramState& state) {
    const TValue<T> a = Evaluate<Lib, T>(state);
    const TValue<T> b = Evaluate<Lib, T>(state);
    if constexpr (R == kEqual)
        return Equal(a, b);
    else if constexpr (R == kNotEqual)
        return !Equal(a, b);
    else {
        const int32_t x = kAngles ? NormalAngle(Raw(a)) : Raw(a), y = kAngles ? NormalAngle(Raw(b)) : Raw(b);
        if constexpr (R == kLess) return x < y;
        if constexpr (R == kGreater) return x > y;
        if constexpr (R == kLessOrEqual) return x <= y;
        if constexpr (R == kGreaterOrEqual) return x >= y;
    }
}

// Whether direction a lies on the arc from b to c (IsAngleInArc).
template <class Lib>
bool InArc(CProgramState& state) {
    const int32_t a = Evaluate<Lib, 9>(state), b = Evaluate<Lib, 9>(state), c = Evaluate<Lib, 9>(state);
    return IsAngleInArc(a, b, c);
}

template <class Lib>
bool SameContour(CProgramState& state) {
    const CContourPixel a = Evaluate<Lib, 15>(state);
    const CContourPixel b = Evaluate<Lib, 15>(state);
    InterpreterCheck(a.IsDefined() && b.IsDefined());
    return a.contour == b.contour;
}

// The object an object operand of type T yields; none is an internal error.
template <class Lib, int T>
TValue<T> ObjectOperand(CProgramState& state) {
    TValue<T> object = Evaluate<Lib, T>(state);
    if (object.IsNull()) Mrw::GenerateInternalError("Object", 273);
    return object;
}

template <class Lib>
bool PartsOverlap(CProgramState& state) {
    const auto a = ObjectOperand<Lib, 20>(state);
    const auto b = ObjectOperand<Lib, 20>(state);
    return a->Overlaps(*b);
}

// The contour of a connected contour, which must have one.
inline CContour* CheckedContour(const CConnectedContour& contour) {
    InterpreterCheck(contour.GetContour() != nullptr);
    return contour.GetContour();
}

template <class Lib>
bool PartOnContour(CProgramState& state) {
    const auto part = ObjectOperand<Lib, 20>(state);
    const auto contour = ObjectOperand<Lib, 21>(state);
    return part->GetContour() == CheckedContour(*contour);
}

template <class Lib>
bool ContourHoldsPart(CProgramState& state) {
    const auto contour = ObjectOperand<Lib, 21>(state);
    const auto part = ObjectOperand<Lib, 20>(state);
    return part->GetContour() == CheckedContour(*contour);
}

template <class Lib>
bool SameConnectedContour(CProgramState& state) {
    const auto a = ObjectOperand<Lib, 21>(state);
    const auto b = ObjectOperand<Lib, 21>(state);
    CContour* const second = CheckedContour(*b);
    return CheckedContour(*a) == second;
}

// The arithmetic of integers, numbers, lengths and coordinates: every operand is evaluated, in
// bytecode order, before the operation of FixedGeometry.h computes; nothing short-circuits.
constexpr int OperandCount(int group, int slot) {
    std::string_view ops = kOperationRows[kGroups.start[group] + slot].operands;
    if (ops.empty()) return 0;
    int n = 1;
    for (char c : ops) n += c == ' ';
    return n;
}

template <class Lib, int G, int S, class F, std::size_t... I>
TValue<G> ApplyOperands(CProgramState& state, std::index_sequence<I...>) {
    // A braced list evaluates its elements left to right.
    std::tuple<TValue<OperandType(G, S, I)>...> operands{Evaluate<Lib, OperandType(G, S, I)>(state)...};
    return TValue<G>(std::apply(F{}, operands));
}
template <class Lib, int G, int S, class F>
TValue<G> Applied(CProgramState& state) {
    return ApplyOperands<Lib, G, S, F>(state, std::make_index_sequence<OperandCount(G, S)>());
}

inline int32_t AbsOf(int32_t a) { return AbsInt(a); }
inline CFixedNumber AbsOf(CFixedNumber a) { return AbsFixed(a); }
inline int32_t NegativeOf(int32_t a) { return FixedGeometry::WrapSub(0, a); }
inline CFixedNumber NegativeOf(CFixedNumber a) { return NegateFixed(a); }
inline int32_t Sum(int32_t a, int32_t b) { return FixedGeometry::WrapAdd(a, b); }
inline CFixedNumber Sum(CFixedNumber a, CFixedNumber b) { return AddFixed(a, b); }
inline int32_t Difference(int32_t a, int32_t b) { return FixedGeometry::WrapSub(a, b); }
inline CFixedNumber Difference(CFixedNumber a, CFixedNumber b) { return SubtractFixed(a, b); }
inline int32_t Product(int32_t a, int32_t b) { return FixedGeometry::WrapMul(a, b); }
inline CFixedNumber Product(int32_t a, CFixedNumber b) { return MultiplyFixedByIntLeft(a, b); }
inline CFixedNumber Product(CFixedNumber a, int32_t b) { return MultiplyFixedByInt(a, b); }
inline CFixedNumber Product(CFixedNumber a, CFixedNumber b) { return MultiplyFixed(a, b); }

// The constants of the integer, number and length groups, by slot: the six codes of the stick
// relation, the ratio 460/1024 and the length 1.0.
template <int G, int S>
TValue<G> ConstantOfSlot(CProgramState&) {
    if constexpr (G == 2) {
        constexpr int32_t kCodes[6] = {2, 5, 3, 4, 1, 0};
        return kCodes[S - 13];
    } else if constexpr (G == 4) {
        return CFixedNumber(460);
    } else {
        return CFixedNumber(CFixedNumber::kOne);
    }
}

// The x or y of a stick, to the nearest pixel with halves away from zero.
inline int32_t StickCoordinate(double c) { return int32_t(FloatToLong(c)); }

// An entry whose operation is not written yet, of its group's form; verified code never
// reaches it.
template <class V>
V Unbuilt(CProgramState&) {
    Mrw::GenerateInternalError("SplInterpreter", __LINE__);
}

// The operand type of statements 0 to 14 and the type each variable statement serves.
inline constexpr int kTraceTypes[15] = {4, 3, 2, 6, 9, 5, 7, 8, 10, 11, 12, 13, 14, 15, 1};
inline constexpr int kLaterDeclarations[10] = {90, 93, 102, 105, 112, 127, 130, 133, 145, 150};
constexpr int VariableStatementType(int index) {
    for (int t = 1; t <= kLanguageTypeCount; ++t) {
        const int declare = t <= 21 ? 16 + 3 * t : kLaterDeclarations[t - 22];
        if (index >= declare && index <= declare + 2) return t;
    }
    return 26;  // its further discard entries 110, 111 and 114
}

}  // namespace Ops

// The handler of each row of Operations.def, by name; G is the row's group, S its slot.
namespace Rows {
template <class F>
THandler H(F f) { return reinterpret_cast<THandler>(f); }

template <class Lib, int G, int S> THandler Trace() { return H(&Ops::TraceValue<Lib, Ops::kTraceTypes[S]>); }
template <class Lib, int G, int S> THandler TraceZero() { return H(&Ops::TraceZero); }
template <class Lib, int G, int S> THandler CallProcedure() { return H(&Ops::CallProcedure); }
template <class Lib, int G, int S> THandler Declare() {
    return H(&Ops::DeclareLocal<TValue<Ops::VariableStatementType(S)>>);
}
template <class Lib, int G, int S> THandler Assign() { return H(&Ops::AssignVariable<Lib, Ops::VariableStatementType(S)>); }
template <class Lib, int G, int S> THandler Discard() { return H(&Ops::DiscardValue<Lib, Ops::VariableStatementType(S)>); }
template <class Lib, int G, int S> THandler Condition() { return H(&Ops::DiscardCondition<Lib>); }
template <class Lib, int G, int S> THandler Conditional() { return H(&Ops::ConditionalValue<Lib, G>); }
template <class Lib, int G, int S> THandler Block() { return H(&Ops::BlockValue<Lib, G>); }
template <class Lib, int G, int S> THandler Load() { return H(&Ops::LoadVariable<TValue<G>>); }
template <class Lib, int G, int S> THandler Call() { return H(&Ops::CallFunction<TValue<G>>); }
template <class Lib, int G, int S> THandler IntLiteral() { return H(&Ops::IntLiteral); }
template <class Lib, int G, int S> THandler TextLiteral() { return H(&Ops::TextLiteral); }
template <class Lib, int G, int S> THandler NumberLiteral() { return H(&Ops::NumberLiteral); }
template <class Lib, int G, int S> THandler EmptyStatement() { return H(&Ops::EmptyStatement); }
template <class Lib, int G, int S> THandler BlockStatement() { return H(&Ops::BlockStatement<Lib>); }
template <class Lib, int G, int S> THandler PassOn() { return H(&Ops::PassOn<Lib, G, OperandType(G, S, 0)>); }
template <class Lib, int G, int S> THandler Not() { return H(&Ops::Not<Lib>); }
template <class Lib, int G, int S> THandler And() { return H(&Ops::Connective<Lib, true>); }
template <class Lib, int G, int S> THandler Or() { return H(&Ops::Connective<Lib, false>); }
template <class Lib, int G, int S> THandler True() { return H(&Ops::Constant<true>); }
template <class Lib, int G, int S> THandler False() { return H(&Ops::Constant<false>); }
template <class Lib, int G, int S> THandler StoreConjunction() { return H(&Ops::StoreConjunction<Lib>); }
template <class Lib, int G, int S, Ops::ERelation R, bool kAngles = false>
THandler Comparison() { return H(&Ops::Compare<Lib, OperandType(G, S, 0), R, kAngles>); }
template <class Lib, int G, int S> THandler Less() { return Comparison<Lib, G, S, Ops::kLess>(); }
template <class Lib, int G, int S> THandler Greater() { return Comparison<Lib, G, S, Ops::kGreater>(); }
template <class Lib, int G, int S> THandler LessOrEqual() { return Comparison<Lib, G, S, Ops::kLessOrEqual>(); }
template <class Lib, int G, int S> THandler GreaterOrEqual() { return Comparison<Lib, G, S, Ops::kGreaterOrEqual>(); }
template <class Lib, int G, int S> THandler LessAngle() { return Comparison<Lib, G, S, Ops::kLess, true>(); }
template <class Lib, int G, int S> THandler GreaterAngle() { return Comparison<Lib, G, S, Ops::kGreater, true>(); }
template <class Lib, int G, int S> THandler LessOrEqualAngle() { return Comparison<Lib, G, S, Ops::kLessOrEqual, true>(); }
template <class Lib, int G, int S> THandler GreaterOrEqualAngle() { return Comparison<Lib, G, S, Ops::kGreaterOrEqual, true>(); }
template <class Lib, int G, int S> THandler Equal() { return Comparison<Lib, G, S, Ops::kEqual>(); }
template <class Lib, int G, int S> THandler NotEqual() { return Comparison<Lib, G, S, Ops::kNotEqual>(); }
template <class Lib, int G, int S> THandler InArc() { return H(&Ops::InArc<Lib>); }
template <class Lib, int G, int S> THandler SameContour() { return H(&Ops::SameContour<Lib>); }
template <class Lib, int G, int S> THandler PartsOverlap() { return H(&Ops::PartsOverlap<Lib>); }
template <class Lib, int G, int S> THandler PartOnContour() { return H(&Ops::PartOnContour<Lib>); }
template <class Lib, int G, int S> THandler ContourHoldsPart() { return H(&Ops::ContourHoldsPart<Lib>); }
template <class Lib, int G, int S> THandler SameConnectedContour() { return H(&Ops::SameConnectedContour<Lib>); }
template <class Lib, int G, int S> THandler Unbuilt() { return H(&Ops::Unbuilt<TValue<G>>); }

// Rows computed by a stateless function object F of their operands.
#define LUMEN_SPL_APPLY(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }
LUMEN_SPL_APPLY(Abs, [](auto a) { return Ops::AbsOf(a); })
LUMEN_SPL_APPLY(Negate, [](auto a) { return Ops::NegativeOf(a); })
LUMEN_SPL_APPLY(Add, [](auto a, auto b) { return Ops::Sum(a, b); })
LUMEN_SPL_APPLY(Subtract, [](auto a, auto b) { return Ops::Difference(a, b); })
LUMEN_SPL_APPLY(Multiply, [](auto a, auto b) { return Ops::Product(a, b); })
LUMEN_SPL_APPLY(MinOfTwo, [](auto a, auto b) { return MinOf(a, b); })
LUMEN_SPL_APPLY(MaxOfTwo, [](auto a, auto b) { return MaxOf(a, b); })
LUMEN_SPL_APPLY(MinOfThree, [](auto a, auto b, auto c) { return MinOf(a, MinOf(b, c)); })
LUMEN_SPL_APPLY(MaxOfThree, [](auto a, auto b, auto c) { return MaxOf(a, MaxOf(b, c)); })
LUMEN_SPL_APPLY(MinOfFour, [](auto a, auto b, auto c, auto d) { return MinOf(a, MinOf(b, MinOf(c, d))); })
LUMEN_SPL_APPLY(MaxOfFour, [](auto a, auto b, auto c, auto d) { return MaxOf(a, MaxOf(b, MaxOf(c, d))); })
LUMEN_SPL_APPLY(RoundRatioToInt, [](CFixedNumber v) { return RoundFixed(v); })
LUMEN_SPL_APPLY(IntToFixed, [](int32_t i) { return ::IntToFixed(i); })
LUMEN_SPL_APPLY(DivideToFixedChecked, [](CFixedNumber a, CFixedNumber b) { return ::DivideToFixedChecked(a, b); })
LUMEN_SPL_APPLY(DivideIntByFixed, [](int32_t a, CFixedNumber b) { return ::DivideIntByFixed(a, b); })
LUMEN_SPL_APPLY(DivideFixed, [](int32_t a, int32_t b) { return ::DivideFixed(a, b); })
LUMEN_SPL_APPLY(DivideFixedByIntChecked, [](CFixedNumber a, int32_t b) { return ::DivideFixedByIntChecked(a, b); })
LUMEN_SPL_APPLY(DivideAnglesToFixed, [](int32_t a, int32_t b) { return ::DivideAnglesToFixed(a, b); })
LUMEN_SPL_APPLY(DivideIntByLength, [](int32_t a, CFixedNumber b) { return ::DivideIntByLength(a, b); })
LUMEN_SPL_APPLY(FixedFromDifference, [](int32_t a, int32_t b) { return ::FixedFromDifference(a, b); })
LUMEN_SPL_APPLY(FixedFromReverseDifference, [](int32_t a, int32_t b) { return ::FixedFromReverseDifference(a, b); })
LUMEN_SPL_APPLY(AddLengthTo, [](CFixedNumber l, int32_t c) { return AddLengthToCoordinate(c, l); })
LUMEN_SPL_APPLY(AddLength, [](int32_t c, CFixedNumber l) { return AddLengthToCoordinate(c, l); })
LUMEN_SPL_APPLY(SubtractLength, [](int32_t c, CFixedNumber l) { return SubtractLengthFromCoordinate(c, l); })
LUMEN_SPL_APPLY(PointX, [](CImagePoint p) { return int32_t(GetPointX(p)); })
LUMEN_SPL_APPLY(PointY, [](CImagePoint p) { return int32_t(GetPointY(p)); })
LUMEN_SPL_APPLY(PointXUnchecked, [](CImagePoint p) { return int32_t(p.x); })
LUMEN_SPL_APPLY(PointYUnchecked, [](CImagePoint p) { return int32_t(p.y); })
LUMEN_SPL_APPLY(SegmentMaxX, [](const CImageSegment& s) { return int32_t(GetSegmentMaxX(s)); })
LUMEN_SPL_APPLY(SegmentMinX, [](const CImageSegment& s) { return int32_t(GetSegmentMinX(s)); })
LUMEN_SPL_APPLY(SegmentMaxY, [](const CImageSegment& s) { return int32_t(GetSegmentMaxY(s)); })
LUMEN_SPL_APPLY(SegmentMinY, [](const CImageSegment& s) { return int32_t(GetSegmentMinY(s)); })
LUMEN_SPL_APPLY(VectorDx, [](CImageVector v) { return v.dx; })
LUMEN_SPL_APPLY(VectorDy, [](CImageVector v) { return v.dy; })
LUMEN_SPL_APPLY(RectLeft, [](const CImageRect& r) { return int32_t(r.left); })
LUMEN_SPL_APPLY(RectTop, [](const CImageRect& r) { return int32_t(r.top); })
LUMEN_SPL_APPLY(RectRight, [](const CImageRect& r) { return int32_t(r.right); })
LUMEN_SPL_APPLY(RectBottom, [](const CImageRect& r) { return int32_t(r.bottom); })
LUMEN_SPL_APPLY(StickX, [](const CImageStick& s) { return Ops::StickCoordinate(s.GetX()); })
LUMEN_SPL_APPLY(StickY, [](const CImageStick& s) { return Ops::StickCoordinate(s.GetY()); })
#undef LUMEN_SPL_APPLY
template <class Lib, int G, int S> THandler Constant() { return H(&Ops::ConstantOfSlot<G, S>); }
}  // namespace Rows

#include "lumen/Spl/AngleOperations.h"
#include "lumen/Spl/MeasureOperations.h"
#include "lumen/Spl/ContourOperations.h"
#include "lumen/Spl/ObjectOperations.h"
#include "lumen/Spl/VerdictOperations.h"
#include "lumen/Spl/FixedMeasureOperations.h"
#include "lumen/Spl/ActionOperations.h"
#include "lumen/Spl/PredicateOperations.h"
#include "lumen/Spl/IntegerMeasureOperations.h"

template <class Lib>
const THandler CLibrary<Lib>::table[kOperationCount] = {
#define LUMEN_SPL_OPERATION(index, group, slot, name, operands) Rows::name<Lib, group, slot>(),
#define LUMEN_SPL_GAP(index) nullptr,
#include "lumen/Spl/Operations.def"
#undef LUMEN_SPL_OPERATION
#undef LUMEN_SPL_GAP
};

template <class Lib, std::size_t... T>
constexpr std::array<const CInterpreterBase*, sizeof...(T) + 1> MakeTypeTable(std::index_sequence<T...>) {
    return {nullptr, &kTypeRecord<Lib, int(T) + 1>...};
}

template <class Lib>
inline constexpr auto kTypeTable = MakeTypeTable<Lib>(std::make_index_sequence<kLanguageTypeCount>());

template <class Lib>
const CStatementTable CLibrary<Lib>::statements = {CLibrary<Lib>::table, kStatementCount};

// The descriptor of library Lib, to be defined once per library. A tag whose kPrepared is
// true lets runs without a tracer take the prepared form (PreparedCode.h) where it has one;
// its handlers must then be the plain ones (no OnDispatch bookkeeping).
template <class Lib>
constexpr CRuntimeDescriptor MakeDescriptor() {
    constexpr bool kPrepared = requires { requires Lib::kPrepared; };
    return {Lib::kSignature,
            kLanguageTypeCount + 1,
            kTypeTable<Lib>.data(),
            &CLibrary<Lib>::statements,
            &EvaluateCondition<Lib>,
            kPrepared ? &PrepareModule : nullptr,
            kPrepared ? &RunPrepared : nullptr};
}

}  // namespace Spl
