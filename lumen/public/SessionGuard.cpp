// The public recognition session object.
#include "lumen/public/SessionGuard.h"

#include "lumen/engine/InitializerList.h"
#include "lumen/engine/SehException.h"
#include "platform/Marrow/Diagnostics.h"

using Mrw::operator""_us;

CRecognizerSessionGuard::CRecognizerSessionGuard() {
    Mrw::IMemoryManager* const caller = Mrw::GetCurrentMemoryManager();
    try {
        GetModuleFaultGuard().Run([this] {
            m_heap.Create();
            Mrw::CMemoryManagerSwitcher switcher(&m_heap);
            MRW_ASSERT(m_session == nullptr);
            m_session.reset(new CRecognizerSession);
            GetSessionInitializerList().DoInitialization();
        });
    } catch (...) {
        // A fault skipped the switcher's restore.
        Mrw::SetCurrentMemoryManager(caller);
        Teardown();
        throw;
    }
}

CRecognizerSessionGuard::~CRecognizerSessionGuard() { Teardown(); }

namespace {
void WarnOfTeardown(const std::exception_ptr& error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const Mrw::CException& e) {
        Mrw::Warning(e);
    } catch (...) {
        Mrw::Warning(u"The recognition session could not be shut down cleanly."_us);
    }
}
}  // namespace

void CRecognizerSessionGuard::Teardown() noexcept {
    Mrw::IMemoryManager* const caller = Mrw::GetCurrentMemoryManager();
    // Each step runs only while no fault has happened, in the session or in an earlier step.
    auto step = [&](auto&& body) {
        if (!m_session || GetModuleFaultGuard().IsUnusable()) return;
        try {
            GetModuleFaultGuard().Run([&] {
                Mrw::CMemoryManagerSwitcher switcher(&m_heap);
                body();
            });
        } catch (...) {
            Mrw::SetCurrentMemoryManager(caller);
            WarnOfTeardown(std::current_exception());
        }
    };
    CRecognizerSession* const session = m_session.get();
    step([this] { m_session->Shutdown(); });
    step([this] { m_session.reset(); });
    if (GetModuleFaultGuard().IsUnusable()) {
        // Nothing of the session is walked or written back; its memory goes with the heap.
        m_session.release();
        CRecognizerSession::Forget(session);
    }
    m_heap.Destroy();
}

template <class F>
decltype(auto) CRecognizerSessionGuard::Forward(F&& body) {
    Mrw::IMemoryManager* const host = Mrw::GetCurrentMemoryManager();
    try {
        return GetModuleFaultGuard().Run([&]() -> decltype(auto) {
            Mrw::CMemoryManagerSwitcher switcher(&m_heap);
            MRW_ASSERT(m_session != nullptr);
            return body(*m_session, host);
        });
    } catch (const CSehException&) {
        // The faulting call was left without its destructors: its switches are undone here.
        Mrw::SetCurrentMemoryManager(host);
        throw;
    }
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

void CRecognizerSessionGuard::GetLettersWithoutPatterns(int16_t language, Mrw::CUnicodeSet& letters) {
    MRW_ASSERT(m_session != nullptr);
    Forward([&](CRecognizerSession& s, Mrw::IMemoryManager*) { s.GetLettersWithoutPatterns(language, letters); });
}

Mrw::CPtr<Mrw::IObject> CreateRecognizerSessionGuard() {
    return Mrw::CPtr<Mrw::IObject>(new CRecognizerSessionGuard);
}
