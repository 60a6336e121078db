// The public recognition session object created by the name "TypographicRecognizerSession".
#pragma once

#include <memory>

#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/Session.h"
#include "platform/Marrow/HeapManager.h"

// Owns the session and a heap of its own; every call checks its arguments, switches the
// current memory manager to that heap for its length (restoring it on every path, exceptions
// and hardware faults included) and forwards to the session. Creating a second guard while
// one is alive raises ERR_LU_SESSION_EXISTS (a Mrw::CErrorException, not an internal error),
// after which the new guard is torn down and the first stays usable. No lock: calls come one
// at a time.
//
// A hardware fault inside a call reaches the caller as CSehException. Nothing of the module is
// trusted after it: every later call, and every new session, raises the same CSehException
// without running, and the teardown writes nothing back (no user pattern file is rewritten
// from that state); the session's memory goes with the guard's heap.
class CRecognizerSessionGuard : public IRecognizerSession {
public:
    CRecognizerSessionGuard();
    ~CRecognizerSessionGuard() override;

    uint32_t AttachParams(const Mrw::CPtr<IRecognizerParams>& params) override;
    bool ReleaseParams(uint32_t handle, bool keep) override;
    uint8_t RecognizePage(const CRecognizerBlocks& blocks, IRecognizerProgressCallback* callback,
                          uint32_t trainingValue) override;
    void RecognizeCharacter(IRecognizerImageCallback* image, ICharacterRecognitionVariants* result,
                            int32_t value1, int32_t value2, uint32_t handle, int32_t value3,
                            int32_t value4) override;
    void AddContextWords(uint32_t handle, IStringEnumerator* words) override;
    void ClearContextWords(uint32_t handle) override;
    void ReloadPatterns() override;
    void GetLettersWithoutPatterns(int16_t language, Mrw::CUnicodeSet& letters) override;

    // The session, for the module's own use and tests; null after teardown.
    CRecognizerSession* GetSession() const noexcept { return m_session.get(); }
    Mrw::CHeapManager& GetHeap() noexcept { return m_heap; }

private:
    template <class F>
    decltype(auto) Forward(F&& body);
    void Teardown() noexcept;

    Mrw::CHeapManager m_heap;
    std::unique_ptr<CRecognizerSession> m_session;
};

// The factory function of "TypographicRecognizerSession".
Mrw::CPtr<Mrw::IObject> CreateRecognizerSessionGuard();
