// The trigram manager.
#include "lumen/Context/Trigramms/TrigrammManager.h"

#include <algorithm>
#include <filesystem>

#include "lumen/Context/Trigramms/TrigrammCompiler.h"
#include "lumen/public/MorphologyHolder.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace Trigramms {

CTrigrammManager& CTrigrammManager::Instance() {
    // Never destroyed: the module's termination, which may run after the process's static
    // destructors, clears it.
    static CTrigrammManager* const manager = new CTrigrammManager;
    return *manager;
}

const CTrigrammChecker* CTrigrammManager::GetChecker(const Mrw::CUnicodeSet* passover,
                                                     std::span<const IDictionaryDescription* const> dictionaries) {
    // A null set counts as an empty one. No lock is needed up to the last call, which takes it,
    // because nothing here touches the manager's state.
    if (passover && !passover->IsEmpty()) return nullptr;
    std::vector<int16_t> languages;
    for (const IDictionaryDescription* d : dictionaries)
        if (const auto* standard = dynamic_cast<const IStandardDictionaryDescription*>(d))
            languages.push_back(standard->GetLanguageIdentifier());
    // Entries are counted, not distinct languages: two standard dictionaries of one language also
    // give no checker. User dictionaries fail the cast and do not count.
    if (languages.size() != 1) return nullptr;
    return GetCheckerForLanguage(languages[0]);
}

// The caller holds the lock and passes the engine's own identifier, the one checkers are stored
// under.
const CTrigrammChecker* CTrigrammManager::Find(int16_t id) const {
    for (const auto& c : m_checkers)
        if (c->Language() == id) return c.get();
    return nullptr;
}

const CTrigrammChecker* CTrigrammManager::Open(const Mrw::CUnicodeString& fileName, int16_t id) {
    if (const CTrigrammChecker* c = Find(id)) return c;
    // Checkers outlive the session heaps and pages that ask for them.
    Mrw::CMemoryManagerSwitcher global(nullptr);
    // If the constructor throws, nothing is added. Growth of the vector moves the owning pointers
    // but not the checkers, so pointers handed out earlier stay valid.
    m_checkers.push_back(std::make_unique<CTrigrammChecker>(fileName, id));
    return m_checkers.back().get();
}

const CTrigrammChecker* CTrigrammManager::GetCheckerForLanguage(int16_t id) {
    std::lock_guard lock(m_lock);
    // Must come before Find, because it replaces id with the identifier of the language that
    // serves it.
    const Mrw::CUnicodeString fileName = GetFileName(id);
    if (const CTrigrammChecker* c = Find(id)) return c;
    if (fileName.IsEmpty()) return nullptr;
    try {
        return Open(fileName, id);
    } catch (const Mrw::CInternalError&) {
        throw;
    } catch (const Mrw::CException& e) {
        // Only the warning is remembered, not the failure: each later request tries the file
        // again, so one compiled in the meantime is picked up without Clear.
        if (std::find(m_warned.begin(), m_warned.end(), id) == m_warned.end()) {
            m_warned.push_back(id);
            Mrw::Warning(e);
        }
        return nullptr;
    }
}

Mrw::CUnicodeString CTrigrammManager::GetFileName(int16_t& id) {
    const CMorphologyHolder registration;
    const Mrw::CPtr<Morphology::ILanguage> language = CMorphologyHolder::GetLanguage(id);
    id = language->GetLanguageId();
    Mrw::CUnicodeString path;
    language->GetFilePath(path);
    if (path.IsEmpty()) return {};
    // The data file differs from the dictionary only in its extension: en.ldic gives en.amt in the
    // same folder.
    std::filesystem::path file(path.ToUtf8());
    file.replace_extension(".amt");
    return Mrw::CUnicodeString::FromUtf8(file.string());
}

bool CTrigrammManager::NeedsCompiling(const Mrw::CUnicodeString& fileName, int16_t id) {
    return LanguageDataNeedsCompiling(fileName, id);
}

void CTrigrammManager::CompileIfNeeded(int16_t id) {
    // CompileAll calls this with the lock already held, which is why the mutex is recursive. A
    // checker that is already open is not replaced here; it serves until Clear.
    std::lock_guard lock(m_lock);
    const Mrw::CUnicodeString fileName = GetFileName(id);
    if (fileName.IsEmpty() || !NeedsCompiling(fileName, id)) return;
    auto compiler = std::make_unique<CTrigrammCompiler>(id);
    compiler->Compile(fileName);
}

void CTrigrammManager::CompileAll() {
    std::lock_guard lock(m_lock);
    const CMorphologyHolder registration;
    const CLanguageIdSet supported = CMorphologyHolder::GetSupportedLanguages(false);
    for (int i = 0; i < LangInfo::languagesCount; ++i) {
        if (!supported.Has(i)) continue;
        int16_t id = static_cast<int16_t>(i);
        // id goes in by value, so GetFileName has to map it again before Open. When several ids
        // are served by one language, the later ones find the file up to date and the checker
        // open.
        CompileIfNeeded(id);
        const Mrw::CUnicodeString fileName = GetFileName(id);
        if (!fileName.IsEmpty()) Open(fileName, id);
    }
}

void CTrigrammManager::Clear() {
    std::lock_guard lock(m_lock);
    // The checkers were allocated under this same manager in Open, so they are released under it
    // too.
    Mrw::CMemoryManagerSwitcher global(nullptr);
    m_checkers.clear();
    m_warned.clear();
}

}  // namespace Trigramms
