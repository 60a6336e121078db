// The creatable classes of the module, registered with the object factory by the start-up
// table and withdrawn at unload, last first.
#include <cstddef>
#include <typeinfo>

#include "lumen/engine/StartupTable.h"
#include "lumen/engine/StaticObject.h"
#include "lumen/public/RecognizerInfo.h"
#include "lumen/public/SessionGuard.h"
#include "lumen/public/SimilarImagesFinder.h"
#include "lumen/public/TrainingImage.h"
#include "lumen/public/UserPatternCache.h"
#include "lumen/public/VersionGuard.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

Mrw::CPtr<Mrw::IObject> CreateUserPatternObject() {
    return Mrw::CPtr<Mrw::IObject>(CreateUserPatternCache().Get());
}

Mrw::CPtr<Mrw::IObject> CreateSimilarImagesFinderObject() {
    return Mrw::CPtr<Mrw::IObject>(CreateSimilarImagesFinder().Get());
}

// Null when the object cannot be allocated.
Mrw::CPtr<Mrw::IObject> CreateTrainingImageObject() {
    return Mrw::CPtr<Mrw::IObject>(CreateTrainingImage().Get());
}

template <class T>
Mrw::CPtr<Mrw::IObject> Create() {
    return Mrw::CPtr<Mrw::IObject>(new T);
}

struct CClassEntry {
    const char16_t* name;
    Mrw::CreateObjectFunction create;  // null: the class belongs to a part not built yet
    const std::type_info* type;
};

// In the order of registration.
const CClassEntry kClasses[] = {
    {u"TypographicRecognizerInfo", &Create<CRecognizerInfoImpl>, &typeid(CRecognizerInfoImpl)},
    {u"TypographicRecognizerSession", &CreateRecognizerSessionGuard,
     &typeid(CRecognizerSessionGuard)},
    {u"RecognizerSetupClass", &Create<CRecognizerSetupImpl>, &typeid(CRecognizerSetupImpl)},
    // The finder's creator is installed by line fragmentation's start-up.
    {u"SimilarImagesFinder", &CreateSimilarImagesFinderObject, &typeid(ISimilarImagesFinder)},
    // The training image's creator is installed by line fragmentation's start-up.
    {u"TrainingImage", &CreateTrainingImageObject, &typeid(ITrainingImage)},
    {u"VersionGuard", &Create<CVersionGuard>, &typeid(CVersionGuard)},
    {u"VersionGuardControl", &Create<CVersionGuardControl>, &typeid(CVersionGuardControl)},
    // The cache's creator is installed by line fragmentation's start-up.
    {u"UserPattern", &CreateUserPatternObject, &typeid(IUserPatternCache)},
};
constexpr size_t kClassCount = sizeof kClasses / sizeof kClasses[0];

// The registered names, kept for the life of the registration.
constinit CStaticObject<Mrw::CUnicodeString> g_names[kClassCount];

void UnregisterClasses() {
    for (size_t i = kClassCount; i-- > 0;) {
        if (!g_names[i].IsBuilt()) continue;
        Mrw::UnregisterCreateObjectFunction(*kClasses[i].type);
        g_names[i].Destroy();
    }
}

void RegisterClasses() {
    try {
        for (size_t i = 0; i < kClassCount; ++i) {
            const CClassEntry& entry = kClasses[i];
            if (!entry.create) continue;
            Mrw::CUnicodeString& name = g_names[i].Construct(entry.name);
            Mrw::RegisterCreateObjectFunction(entry.create, *entry.type, name);
        }
    } catch (...) {
        UnregisterClasses();
        throw;
    }
}

LUMEN_STARTUP_STEP(kCreatableClassesStep, EStartupRank::CreatableClasses, 1, "creatable classes",
                   RegisterClasses, UnregisterClasses);

}  // namespace
