#include "lumen/public/MorphologyHolder.h"

#include <mutex>

#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

struct CHolderState {
    std::recursive_mutex lock;
    int count = 0;
    Mrw::CPtr<Morphology::IEngine> engine;
    Mrw::CPtr<Morphology::IMorphology> morphology;
    bool computed = false;
    CLanguageIdSet levelOne, levelTwo;
};

// Never destroyed: users may unregister from other static destructors.
CHolderState& State() {
    static CHolderState* state = new CHolderState;
    return *state;
}

}  // namespace

void CMorphologyHolder::Register() {
    CHolderState& s = State();
    std::lock_guard guard(s.lock);
    if (s.count < 0) MRW_INTERNAL_ERROR();
    if (s.count == 0 && (s.engine || s.morphology)) MRW_INTERNAL_ERROR();
    ++s.count;
}

void CMorphologyHolder::Unregister() {
    CHolderState& s = State();
    std::lock_guard guard(s.lock);
    if (s.count < 0) MRW_INTERNAL_ERROR();
    if (s.count == 0) {
        if (s.engine || s.morphology) MRW_INTERNAL_ERROR();
        return;
    }
    if (--s.count == 0) {
        Mrw::CMemoryManagerSwitcher manager(Mrw::GetDefaultMemoryManager());
        s.morphology = nullptr;
        s.engine = nullptr;
    }
}

Mrw::CPtr<Morphology::IEngine> CMorphologyHolder::GetEngine() {
    CHolderState& s = State();
    std::lock_guard guard(s.lock);
    if (s.count < 1) MRW_INTERNAL_ERROR();
    if (!s.engine) {
        Mrw::CMemoryManagerSwitcher manager(Mrw::GetDefaultMemoryManager());
        s.engine = Mrw::DoCreateObject<Morphology::IEngine>(u"Morphology.Engine");
    }
    if (!s.engine) MRW_INTERNAL_ERROR();
    return s.engine;
}

Mrw::CPtr<Morphology::IMorphology> CMorphologyHolder::GetMorphology() {
    CHolderState& s = State();
    std::lock_guard guard(s.lock);
    if (s.count < 1) MRW_INTERNAL_ERROR();
    if (!s.morphology) {
        Mrw::CMemoryManagerSwitcher manager(Mrw::GetDefaultMemoryManager());
        s.morphology = GetEngine()->CreateMorphology();
    }
    if (!s.morphology) MRW_INTERNAL_ERROR();
    return s.morphology;
}

Mrw::CPtr<Morphology::ILanguage> CMorphologyHolder::GetLanguage(int16_t language) {
    if (!LangInfo::IsValidLanguageId(language)) MRW_INTERNAL_ERROR();
    const Mrw::CPtr<Morphology::IEngine> engine = GetEngine();
    const int16_t substitute = engine->GetDictionaryLanguage(language);
    return engine->GetLanguage(substitute != 0 ? substitute : language);
}

CLanguageIdSet CMorphologyHolder::GetSupportedLanguages(bool levelTwo) {
    CHolderState& s = State();
    std::lock_guard guard(s.lock);
    if (!s.computed) {
        CMorphologyHolder registration;
        const Mrw::CPtr<Morphology::IEngine> engine = GetEngine();
        for (int id = 0; id < LangInfo::languagesCount; ++id) {
            if (!LangInfo::IsValidLanguageId(id)) continue;
            const int16_t substitute = engine->GetDictionaryLanguage(int16_t(id));
            if (substitute == 0) continue;
            const int level = engine->GetLanguageSupport(substitute);
            if (level >= 1) s.levelOne.Add(id);
            if (level >= 2) s.levelTwo.Add(id);
        }
        s.computed = true;
    }
    return levelTwo ? s.levelTwo : s.levelOne;
}

int CMorphologyHolder::RegistrationCount() {
    CHolderState& s = State();
    std::lock_guard guard(s.lock);
    return s.count;
}

namespace {

// Session step 2 holds the engine's registration from a session's set-up to its end.
constexpr int kMorphologyHolderStep = 2;
void FillMorphologyHolderStep() {
    FillSessionInitializerStep(kMorphologyHolderStep, &CMorphologyHolder::Register, &CMorphologyHolder::Unregister);
}
void ClearMorphologyHolderStep() { ClearSessionInitializerStep(kMorphologyHolderStep); }

}  // namespace

LUMEN_STARTUP_STEP(kMorphologyHolderStepsStep, EStartupRank::InitializerSteps, 1, "morphology holder step",
                   FillMorphologyHolderStep, ClearMorphologyHolderStep);
