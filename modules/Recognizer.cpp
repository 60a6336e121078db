// Companion module Recognizer (the recognizer companion): registers its "PredefinedLanguages"
// object when loaded and withdraws it when unloaded. Making the object prepares the predefined
// languages; there is nothing to prepare yet, so the object holds no state.
#include "modules/PredefinedLanguages.h"
#include "platform/Marrow/Module.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

class CPredefinedLanguages : public IPredefinedLanguages {};

Mrw::CPtr<Mrw::IObject> CreatePredefinedLanguages() {
    return Mrw::CPtr<Mrw::IObject>(new CPredefinedLanguages);
}

// Errors of the registrations are flagged in the static part, so that the object library's
// loader refuses the module instead of the process ending in a static initializer.
class CRecognizerCompanion {
public:
    CRecognizerCompanion() {
        Mrw::BeginStaticPart();
        Mrw::RegisterCreateObjectFunction(&CreatePredefinedLanguages, typeid(CPredefinedLanguages),
                                          u"PredefinedLanguages");
        Mrw::RegisterModule(MrwThisModuleHandle(), nullptr, nullptr);
        Mrw::EndStaticPart();
    }
    ~CRecognizerCompanion() {
        Mrw::BeginStaticPart();
        Mrw::UnregisterModule(MrwThisModuleHandle());
        Mrw::UnregisterCreateObjectFunction(typeid(CPredefinedLanguages));
        Mrw::EndStaticPart();
    }
    CRecognizerCompanion(const CRecognizerCompanion&) = delete;
    CRecognizerCompanion& operator=(const CRecognizerCompanion&) = delete;
};

CRecognizerCompanion g_companion;

}  // namespace
