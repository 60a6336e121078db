// The public recognition session object.
#include "lumen/public/SessionGuard.h"

#include "lumen/engine/InitializerList.h"
#include "lumen/engine/SehException.h"
#include "platform/Marrow/Diagnostics.h"

using Mrw::operator""_us;

CRecognizerSessionGuard::CRecognizerSessionGuard() {
    try {
        GetModuleFaultGuard().Run([this] {
            m_heap.Create();
            Mrw::CMemoryManagerSwitcher switcher(&m_heap);
            MRW_ASSERT(m_session == nullptr);
            m_session.reset(new CRecognizerSession);
            GetSessionInitializerList().DoInitialization();
        });
    } catch (...) {
        Teardown();
        throw;
    }
}

CRecognizerSessionGuard::~CRecognizerSessionGuard() { Teardown(); }

void CRecognizerSessionGuard::Teardown() noexcept {
    if (m_session) {
        Mrw::CMemoryManagerSwitcher switcher(&m_heap);
        try {
            GetModuleFaultGuard().Run([this] { m_session->Shutdown(); });
        } catch (const Mrw::CException& e) {
            Mrw::Warning(e);
        } catch (...) {
            Mrw::Warning(u"The recognition session could not be shut down cleanly."_us);
        }
        m_session.reset();
    }
    m_heap.Destroy();
}

template <class F>
decltype(auto) CRecognizerSessionGuard::Forward(F&& body) {
    return GetModuleFaultGuard().Run([&]() -> decltype(auto) {
        Mrw::IMemoryManager* host = Mrw::GetCurrentMemoryManager();
        Mrw::CMemoryManagerSwitcher switcher(&m_heap);
        MRW_ASSERT(m_session != nullptr);
        return body(*m_session, host);
    });
}

uint32_t CRecognizerSessionGuard::AttachParams(const Mrw::CPtr<IRecognizerParams>& params) {
    MRW_ASSERT(m_session != nullptr);
    MRW_ASSERT(params);
    return Forward([&](CRecognizerSession& s, Mrw::IMemoryManager*) { return s.AttachParams(params); });
}

bool CRecognizerSessionGuard::ReleaseParams(uint32_t handle, bool keep) {
    MRW_ASSERT(m_session != nullptr);
    return Forward([&](CRecognizerSession& s, Mrw::IMemoryManager*) { return s.ReleaseParams(handle, keep); });
}

uint8_t CRecognizerSessionGuard::RecognizePage(const CRecognizerBlocks& blocks,
                                               IRecognizerProgressCallback* callback,
                                               uint32_t trainingValue) {
    MRW_ASSERT(m_session != nullptr);
    return Forward([&](CRecognizerSession& s, Mrw::IMemoryManager* host) {
        return s.RecognizePage(blocks, callback, trainingValue, host);
    });
}

void CRecognizerSessionGuard::RecognizeCharacter(IRecognizerImageCallback* image,
                                                 ICharacterRecognitionVariants* result,
                                                 int32_t value1, int32_t value2, uint32_t handle,
                                                 int32_t value3, int32_t value4) {
    MRW_ASSERT(m_session != nullptr);
    MRW_ASSERT(image != nullptr && result != nullptr);
    Forward([&](CRecognizerSession& s, Mrw::IMemoryManager* host) {
        s.RecognizeCharacter(image, result, value1, value2, handle, value3, value4, host);
    });
}

void CRecognizerSessionGuard::AddContextWords(uint32_t handle, IStringEnumerator* words) {
    MRW_ASSERT(m_session != nullptr);
    MRW_ASSERT(words != nullptr);
    Forward([&](CRecognizerSession& s, Mrw::IMemoryManager*) { s.AddContextWords(handle, words); });
}

void CRecognizerSessionGuard::ClearContextWords(uint32_t handle) {
    MRW_ASSERT(m_session != nullptr);
    Forward([&](CRecognizerSession& s, Mrw::IMemoryManager*) { s.ClearContextWords(handle); });
}

void CRecognizerSessionGuard::ReloadPatterns() {
    MRW_ASSERT(m_session != nullptr);
    Forward([&](CRecognizerSession& s, Mrw::IMemoryManager*) { s.ReloadPatterns(); });
}

Mrw::CPtr<Mrw::IObject> CreateRecognizerSessionGuard() {
    return Mrw::CPtr<Mrw::IObject>(new CRecognizerSessionGuard);
}
