// What every companion module shell does: on load, inside the object library's static part,
// it registers its factory names and the module itself; on unload it withdraws them again.
// The objects created by those names are placeholders until the module is filled in.
//
// Include in one source file of the module and define one shell object at namespace scope.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/Marrow/Module.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/ObjectFactory.h"

// The build names the module (LUMEN_COMPANION, its library name): its placeholder classes live
// in a namespace of that name, so that their type names differ from those of every other
// module. Internal linkage alone is not enough: type information of classes in an anonymous
// namespace compares by name under some compilers (clang), and the factory would then see
// the placeholders of two modules as one class registered twice.
#ifndef LUMEN_COMPANION
#error "LUMEN_COMPANION must name the companion module"
#endif
#define LUMEN_COMPANION_SPACE_(name) companion_##name
#define LUMEN_COMPANION_SPACE(name) LUMEN_COMPANION_SPACE_(name)

namespace {
namespace LUMEN_COMPANION_SPACE(LUMEN_COMPANION) {

// One placeholder class per name (the factory keeps one name per class).
template <size_t I>
class CCompanionPlaceholder : public Mrw::IObject {};

}  // namespace LUMEN_COMPANION_SPACE(LUMEN_COMPANION)

using namespace LUMEN_COMPANION_SPACE(LUMEN_COMPANION);

template <size_t I>
Mrw::CPtr<Mrw::IObject> CreateCompanionPlaceholder() {
    return Mrw::CPtr<Mrw::IObject>(new CCompanionPlaceholder<I>);
}

// Errors of the registrations are flagged in the static part, so that the object library's
// loader refuses the module instead of the process ending in a static initializer.
template <size_t N>
class CCompanionShell {
public:
    explicit CCompanionShell(const char16_t* const (&names)[N]) : m_names(names) {
        Mrw::BeginStaticPart();
        Register(std::make_index_sequence<N>());
        Mrw::RegisterModule(MrwThisModuleHandle(), nullptr, nullptr);
        Mrw::EndStaticPart();
    }
    ~CCompanionShell() {
        Mrw::BeginStaticPart();
        Mrw::UnregisterModule(MrwThisModuleHandle());
        Unregister(std::make_index_sequence<N>());
        Mrw::EndStaticPart();
    }
    CCompanionShell(const CCompanionShell&) = delete;
    CCompanionShell& operator=(const CCompanionShell&) = delete;

private:
    template <size_t... I>
    void Register(std::index_sequence<I...>) {
        (Mrw::RegisterCreateObjectFunction(&CreateCompanionPlaceholder<I>,
                                           typeid(CCompanionPlaceholder<I>), m_names[I]),
         ...);
    }
    template <size_t... I>
    void Unregister(std::index_sequence<I...>) {
        (Mrw::UnregisterCreateObjectFunction(typeid(CCompanionPlaceholder<I>)), ...);
    }

    const char16_t* const (&m_names)[N];
};

}  // namespace
