// The working half of a recognition session: the parameters pool and the requests.
#pragma once

#include <cstdint>

#include "lumen/public/ParamsPool.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/StackManager.h"

class CRecognizerSession;

// What the training manager does at the session's steps. The training folder installs its
// own; without one the session keeps only the training state. Called on the session's
// thread.
class ISessionTrainingHooks {
public:
    virtual ~ISessionTrainingHooks() = default;
    // A request selected parameters: they, whether they have a user pattern cache for normal
    // lines, and the value the last page request stored. Errors pass to the request.
    virtual void OnParametersAttached(CRecognizerSession& session, IRecognizerParams& params,
                                      bool hasCache, uint32_t trainingValue) = 0;
    // At shutdown, while training objects are open (a state other than 0, 1 and 3): close
    // them. The session sets the state to 0 afterwards.
    virtual void CloseTrainingObjects(CRecognizerSession& session) noexcept = 0;
    // The session goes: release whatever is kept for it.
    virtual void ReleaseTrainingObjects(CRecognizerSession& session) noexcept = 0;
};
// Installs the hooks (null: none). Not owned; set at start-up or by tests.
void SetSessionTrainingHooks(ISessionTrainingHooks* hooks) noexcept;

// One session exists at a time in the process. Calls come one at a time on the caller's
// thread, through the session guard, with the guard's heap current.
class CRecognizerSession : public Mrw::CAllocatedOn<Mrw::CurrentManager>, public IParamsPoolOwner {
public:
    // A second session while one exists raises ERR_LU_SESSION_EXISTS.
    CRecognizerSession();
    ~CRecognizerSession() override;
    CRecognizerSession(const CRecognizerSession&) = delete;
    CRecognizerSession& operator=(const CRecognizerSession&) = delete;

    // The live session, or null.
    static CRecognizerSession* Current() noexcept;
    // Stops counting session as the live one without running its destructor: after a
    // hardware fault its state is not trusted, so it is left to its heap.
    static void Forget(CRecognizerSession* session) noexcept;

    // Text type 4 raises ERR_CANT_LOAD_DLL with "LumenHP.dll" and gives no handle.
    uint32_t AttachParams(const Mrw::CPtr<IRecognizerParams>& params);
    // While a request runs (a release made from the teach dialog's modal loop), a release of
    // the last reference keeps the entry until the request returns: the running page still
    // uses its context and the cache an answer goes into. The answer is the same either way.
    bool ReleaseParams(uint32_t handle, bool keep);
    // The call's own heap is current while the page driver runs and is destroyed on every
    // path; the page driver's errors pass on. A page or character request made while another
    // runs raises ERR_LU_REQUEST_IN_PROGRESS.
    uint8_t RecognizePage(const CRecognizerBlocks& blocks, IRecognizerProgressCallback* callback,
                          uint32_t trainingValue, Mrw::IMemoryManager* hostManager);
    // The variants are copied into the result's array with hostManager current.
    void RecognizeCharacter(IRecognizerImageCallback* image, ICharacterRecognitionVariants* result,
                            int32_t value1, int32_t value2, uint32_t handle, int32_t value3,
                            int32_t value4, Mrw::IMemoryManager* hostManager);
    // A null enumerator or a context without word store is an internal error.
    void AddContextWords(uint32_t handle, IStringEnumerator* words);
    void ClearContextWords(uint32_t handle);
    // Both sweep the pools and bring the pattern sets up to date, so that they too raise
    // ERR_LU_REQUEST_IN_PROGRESS while a request runs.
    void ReloadPatterns();
    void GetLettersWithoutPatterns(int16_t language, Mrw::CUnicodeSet& letters);
    // Deletes every pooled object, closes the training state and undoes the session list.
    void Shutdown();

    int GetTrainingState() const override { return m_trainingState; }
    bool AllowsCacheWriteBack() const override { return m_savePatterns != 0; }
    // The teacher's: whether the caches are written back when the parameters are released.
    void SetSavePatterns(bool save) noexcept { m_savePatterns = save ? 1 : 0; }
    // The training manager's.
    void SetTrainingState(int state) noexcept { m_trainingState = state; }
    // The state asked for while a question is open, and the parent window asked with it; the
    // training manager applies them when the question ends.
    int GetPendingTrainingState() const noexcept { return m_trainingPending; }
    uint32_t GetPendingTrainingParent() const noexcept { return m_trainingParent; }
    void SetPendingTraining(int state, uint32_t parent) noexcept {
        m_trainingPending = state;
        m_trainingParent = parent;
    }
    // The style bits of the last answer, the starting style of the next question.
    int GetPreviousTeachFlags() const noexcept { return m_previousTeachFlags; }
    void SetPreviousTeachFlags(int flags) noexcept { m_previousTeachFlags = flags; }
    // Whether a page or character request is running (a call arriving now came re-entrantly,
    // from a dialog's modal loop).
    bool IsRequestRunning() const noexcept { return m_requestDepth != 0; }

    CRecognizerParamsPool& Pool() noexcept { return m_pool; }
    uint32_t GetCurrentParamsHandle() const noexcept { return m_currentParams; }
    // The parameters of the request in progress, or null before any was selected or once
    // they are released.
    IRecognizerParams* GetCurrentParams() const;
    uint32_t GetTrainingValue() const noexcept { return m_trainingValue; }
    // Makes handle current for a request with the language count (the page driver does this
    // for each block): tells its context the count, loads the omnifont sets that three
    // languages need, and hands the parameters to the training manager.
    void SelectParams(uint32_t handle, int count);

private:
    void Prepare();
    void CloseTraining() noexcept;
    // Marks a request as running for its length; the releases it deferred are done when the
    // outermost one ends.
    class CRunningRequest;
    void FinishDeferredReleases() noexcept;

    int m_trainingState = 0;
    int m_trainingPending = 0;
    uint32_t m_trainingParent = 0;
    int m_savePatterns = 1;
    int m_previousTeachFlags = 0;
    CRecognizerParamsPool m_pool;
    uint32_t m_currentParams = 0;
    uint32_t m_trainingValue = 0;
    Mrw::CStackManager m_stack;
    int m_requestDepth = 0;
    // Handles whose last reference went while a request ran, to be deleted after it.
    Mrw::CArray<uint32_t> m_deferredReleases;
};
