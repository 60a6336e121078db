// The program variables, one class per value representation, and the two pushes of the
// variable stack. Every variable lives in its class's pool (VariablePools.h).
//
// The classes and their language types (types that share a representation share the class):
//   CUnicodeString 1 string; int32_t 2 integer, 6 angle, 7 x, 8 y, 9 direction;
//   bool 3, 25; CFixedNumber 4 number, 5 length; CImagePoint 10; CImageLine 11;
//   CImageSegment 12; CImageVector 13; CImageRect 14; CContourPixel 15;
//   CStructFirstLevelDecision* 16, 17; CRecVariant* 18; CPtr<CImageContourPart> 19;
//   CPtr<CSingleContourPart> 20; CPtr<CConnectedContour> 21; CPtr<CMultipleContourParts> 22;
//   CDiffFeaturesVector* 23, 24; CCalligraphAnalyzerContext* 26; CPtr<CRecognizerImage> 27;
//   CImageArc 28; CImageStick 29; CPtr<CStickExtractionParams> 30;
//   CStructPatternsProbableGraphemes* 31.
//
// Plain pointers are not owned, except by a clone of a decision or a features vector, which
// owns the deep copy it was given. Not thread-safe: a variable belongs to one program state.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <typeinfo>

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/DiffFeaturesVector.h"
#include "lumen/Spl/StructPatternsProbableGraphemes.h"
#include "lumen/Spl/VariablePools.h"
#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/ContourPixel.h"
#include "lumen/VidOvide/contours/ImageArc.h"
#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/VidOvide/contours/MultipleContourParts.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/contours/StickExtractor.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"
#include "platform/Spl/ProgramState.h"

namespace Spl {

#define LUMEN_SPL_VARIABLE_CLASSES(X)                                                     \
    X(Mrw::CUnicodeString)                                                                \
    X(int32_t)                                                                            \
    X(bool)                                                                               \
    X(CFixedNumber)                                                                       \
    X(CImagePoint)                                                                        \
    X(CImageLine)                                                                         \
    X(CImageSegment)                                                                      \
    X(CImageVector)                                                                       \
    X(CImageRect)                                                                         \
    X(CContourPixel)                                                                      \
    X(CStructFirstLevelDecision*)                                                         \
    X(CRecVariant*)                                                                       \
    X(Mrw::CPtr<CImageContourPart>)                                                       \
    X(Mrw::CPtr<CSingleContourPart>)                                                      \
    X(Mrw::CPtr<CConnectedContour>)                                                       \
    X(Mrw::CPtr<CMultipleContourParts>)                                                   \
    X(CDiffFeaturesVector*)                                                               \
    X(CCalligraphAnalyzerContext*)                                                        \
    X(Mrw::CPtr<CRecognizerImage>)                                                        \
    X(CImageArc)                                                                          \
    X(CImageStick)                                                                        \
    X(Mrw::CPtr<CStickExtractionParams>)                                                  \
    X(CStructPatternsProbableGraphemes*)

// The place of T in the class list: the index of its pool.
#define LUMEN_SPL_TYPE_ENTRY(T) T,
using TVariableClasses = std::tuple<LUMEN_SPL_VARIABLE_CLASSES(LUMEN_SPL_TYPE_ENTRY) void>;
#undef LUMEN_SPL_TYPE_ENTRY
static_assert(std::tuple_size_v<TVariableClasses> == kVariablePoolCount + 1);

template <class T, std::size_t I = 0>
constexpr int VariableClassIndex() {
    if constexpr (std::is_same_v<std::tuple_element_t<I, TVariableClasses>, T>)
        return int(I);
    else
        return VariableClassIndex<T, I + 1>();
}
template <class T>
inline constexpr int kVariablePool = VariableClassIndex<T>();

// Whether language type t (1 to 31) is held by the class of T.
template <class T>
bool HoldsLanguageType(int32_t t) noexcept;

// What a clone that owns its deep copy deletes.
void ReleaseOwned(CStructFirstLevelDecision* value) noexcept;
void ReleaseOwned(CDiffFeaturesVector* value) noexcept;
template <class T>
void ReleaseOwned(const T&) noexcept {}

template <class T>
class CInterpreterVariable final : public CInterpreterVariableBase {
public:
    // From the class's pool; a pool not built is an internal error.
    static void* operator new(std::size_t) { return variablePools[kVariablePool<T>].Allocate(); }
    static void operator delete(void* block) noexcept { variablePools[kVariablePool<T>].Free(block); }

    // Undefined and writable, holding the class's default.
    CInterpreterVariable() = default;
    // Defined and writable, holding a copy of value.
    explicit CInterpreterVariable(const T& value) : m_defined(true), m_value(value) {}
    ~CInterpreterVariable() override {
        if (m_owns) ReleaseOwned(m_value);
    }

    bool IsDefined() const noexcept override { return m_defined; }
    bool IsReadOnly() const noexcept { return m_readOnly; }
    const void* GetValue() const override { return &Get(); }
    void SetValue(const void* value) override { Set(*static_cast<const T*>(value)); }
    CInterpreterVariableBase* Clone() const override;
    Mrw::CUnicodeString ToString() const override;
    void Draw(IContourDrawing* canvas, int32_t scale, int32_t offsetX, int32_t offsetY,
              uint32_t colour) const override;

    // The typed forms of GetValue (undefined: internal error) and SetValue (read-only:
    // internal error). A counted value takes its new reference before it lets the old go.
    const T& Get() const {
        if (!m_defined) Mrw::GenerateInternalError("SplInterpreterStack", 190);
        return m_value;
    }
    void Set(const T& value) {
        if (m_readOnly) Mrw::GenerateInternalError("SplInterpreterStack", 199);
        m_value = value;
        m_defined = true;
    }

private:
    bool m_defined = false;
    bool m_readOnly = false;
    bool m_owns = false;  // the value is a deep copy this variable deletes
    T m_value{};
};

template <class T>
CInterpreterVariableBase& CInterpreterStack::PushUndefined() {
    auto* variable = new CInterpreterVariable<T>();
    Append(variable);
    return *variable;
}

template <class T>
CInterpreterVariableBase& CInterpreterStack::PushDefined(const T& value) {
    auto* variable = new CInterpreterVariable<T>(value);
    Append(variable);
    return *variable;
}

[[noreturn]] void RaiseVariableClassError();

// The variable at index of the stack as class T; another class, or an index outside the
// stack, is an internal error. Every program variable read goes through here: the class is
// checked by its exact type (the variable classes are final), not by a cast search; the type
// record is the same object unless the variable was made in another module.
template <class T>
inline CInterpreterVariable<T>& VariableAs(const CInterpreterStack& stack, int index) {
    CInterpreterVariableBase& variable = stack[index];
    const std::type_info& type = typeid(variable);
    if (&type != &typeid(CInterpreterVariable<T>) && type != typeid(CInterpreterVariable<T>)) [[unlikely]]
        RaiseVariableClassError();
    return static_cast<CInterpreterVariable<T>&>(variable);
}

#define LUMEN_SPL_EXTERN_VARIABLE(T)                                                      \
    extern template class CInterpreterVariable<T>;                                        \
    extern template bool HoldsLanguageType<T>(int32_t) noexcept;
LUMEN_SPL_VARIABLE_CLASSES(LUMEN_SPL_EXTERN_VARIABLE)
#undef LUMEN_SPL_EXTERN_VARIABLE

}  // namespace Spl
