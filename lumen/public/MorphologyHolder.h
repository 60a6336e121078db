// The process's one morphology engine and its morphology object: users register, the engine is
// created through the object factory ("Morphology.Engine") on first use and released with its
// morphology object when the last user unregisters. Also the languages the engine supports.
//
// Thread safety: every operation takes the holder's lock, so the info and set-up objects may
// ask on other threads than the session's.
#pragma once

#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "modules/Morphology.h"

class CMorphologyHolder {
public:
    // A registration for the instance's lifetime (also when an exception unwinds it).
    CMorphologyHolder() { Register(); }
    ~CMorphologyHolder() { Unregister(); }
    CMorphologyHolder(const CMorphologyHolder&) = delete;
    CMorphologyHolder& operator=(const CMorphologyHolder&) = delete;

    // A count below 0, or an engine held at count 0, is an internal error.
    static void Register();
    // At count 0 nothing happens (an engine held then is an internal error); the last user's
    // call releases the morphology object, then the engine.
    static void Unregister();
    // Both need a registration (internal error otherwise); factory errors propagate.
    static Mrw::CPtr<Morphology::IEngine> GetEngine();
    static Mrw::CPtr<Morphology::IMorphology> GetMorphology();
    // The engine's language serving language (its substitute, else itself); an invalid id is
    // an internal error.
    static Mrw::CPtr<Morphology::ILanguage> GetLanguage(int16_t language);
    // The languages of support level 2 (levelTwo) or at least 1, computed once per process.
    static CLanguageIdSet GetSupportedLanguages(bool levelTwo);
    // The registration count (for tests).
    static int RegistrationCount();
};
