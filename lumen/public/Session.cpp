// The working half of a recognition session.
#include "lumen/public/Session.h"

#include <atomic>

#include "lumen/engine/InitializerList.h"
#include "lumen/engine/MessageIds.h"
#include "lumen/engine/SehException.h"
#include "lumen/public/PatternsManager.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/public/RecognitionDriver.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/HeapManager.h"

using Mrw::operator""_us;

namespace {
// Taken with an exchange, so that two host threads creating sessions at once cannot both win.
std::atomic<CRecognizerSession*> g_current{nullptr};
// Null while no training hooks are installed. Each use tests it first, so a session also runs
// without them.
ISessionTrainingHooks* g_training = nullptr;
}  // namespace

void SetSessionTrainingHooks(ISessionTrainingHooks* hooks) noexcept { g_training = hooks; }

CRecognizerSession* CRecognizerSession::Current() noexcept { return g_current.load(); }

// Clears the registration only if this very session holds it. On a mismatch the exchange writes
// the registered pointer into the by-value parameter, which leaves the caller's pointer alone.
void CRecognizerSession::Forget(CRecognizerSession* session) noexcept {
    g_current.compare_exchange_strong(session, nullptr);
}

// The members are built before the registration is tried. When another session is registered, the
// error leaves the constructor, so this object's destructor does not run and the registered
// session stays in place.
CRecognizerSession::CRecognizerSession() : m_pool(*this), m_stack(65536) {
    CRecognizerSession* none = nullptr;
    // A caller's mistake, not a fault of the module: its own error, which a caller tells from
    // an internal error by its identifier.
    if (!g_current.compare_exchange_strong(none, this)) Mrw::GenerateCheck(ERR_LU_SESSION_EXISTS);
}

// Unregisters first, so that Current no longer returns a session being torn down. The exchange
// does nothing if Forget has already cleared the entry. The training hooks come last, after the
// pool is empty and training is closed.
CRecognizerSession::~CRecognizerSession() {
    CRecognizerSession* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    m_stack.FreeAll();
    m_pool.ClearAll();
    CloseTraining();
    if (g_training) g_training->ReleaseTrainingObjects(*this);
}

// States 0 and 1 need no work. State 3 drops only its two pending values and remains 3. Another
// state, such as 2, has its objects closed through the hooks and becomes 0, even when no hooks are
// installed.
void CRecognizerSession::CloseTraining() noexcept {
    if (m_trainingState == 3) {
        m_trainingPending = 0;
        m_trainingParent = 0;
    } else if (m_trainingState != 0 && m_trainingState != 1) {
        if (g_training) g_training->CloseTrainingObjects(*this);
        m_trainingState = 0;
    }
}

// Handles are 1-based and pool slots 0-based: handle 1 is slot 0, and 0 means nothing was
// selected. The slot is peeked at first because the selected parameters may have left the pool
// since; the answer is then null.
IRecognizerParams* CRecognizerSession::GetCurrentParams() const {
    if (m_currentParams == 0) return nullptr;
    const int slot = static_cast<int>(m_currentParams - 1);
    return m_pool.Peek(slot) ? &m_pool.GetParams(m_currentParams) : nullptr;
}

uint32_t CRecognizerSession::AttachParams(const Mrw::CPtr<IRecognizerParams>& params) {
    MRW_ASSERT(params);
    // Checked before the pool sees the parameters, so a refused text type takes no slot and gets
    // no handle.
    if (params->GetTextTypeCode() == TEXT_TYPE_HANDPRINTED)
        Mrw::GenerateCheck(Mrw::ERR_CANT_LOAD_DLL, u"LumenHP.dll"_us);
    return m_pool.Attach(params);
}

bool CRecognizerSession::ReleaseParams(uint32_t handle, bool keep) {
    if (m_requestDepth == 0) return m_pool.ReleaseParams(handle, keep);
    // Kept in its slot with count 0, so that the running request can go on using it; a later
    // attach of the same parameters takes it up again.
    const bool referenced = m_pool.ReleaseParams(handle, true);
    // Only a last reference released without keep is queued. With keep, the caller already accepts
    // that the objects stay, so nothing is left to do when the request ends.
    if (!referenced && !keep) m_deferredReleases.Add(handle);
    return referenced;
}

// Marks a request as running for the lifetime of a local object. Each request declares it ahead of
// its heap switch and driver, so it is destroyed after them, also when an error unwinds the
// request.
class CRecognizerSession::CRunningRequest {
public:
    explicit CRunningRequest(CRecognizerSession& session) : m_session(session) {
        // The host called from inside a question of the running request: its heap, its page
        // driver and its graph are all in use, so the request cannot run now.
        if (session.m_requestDepth != 0) Mrw::GenerateCheck(ERR_LU_REQUEST_IN_PROGRESS);
        // Raised only after the check. A refused nested request therefore leaves the depth at 1,
        // and its destructor, which would lower it, does not run.
        ++session.m_requestDepth;
    }
    ~CRunningRequest() {
        // When the depth falls from 1 to 0, the releases that were put off during the request are
        // carried out.
        if (--m_session.m_requestDepth == 0) m_session.FinishDeferredReleases();
    }
    CRunningRequest(const CRunningRequest&) = delete;
    CRunningRequest& operator=(const CRunningRequest&) = delete;

private:
    CRecognizerSession& m_session;
};

// Runs from a destructor, possibly while an error is unwinding, so nothing may escape. The try
// block stands inside the loop so that one failing handle does not keep the later ones from being
// released.
void CRecognizerSession::FinishDeferredReleases() noexcept {
    for (int i = 0; i < m_deferredReleases.GetSize(); ++i) {
        const uint32_t handle = m_deferredReleases[i];
        // Attached again meanwhile, or already swept: nothing to do.
        if (!m_pool.Peek(static_cast<int>(handle) - 1) || m_pool.RefCount(handle) != 0) continue;
        try {
            // The count is 0 here. Raising it to 1 lets the next line make an ordinary last
            // release, this time without keep.
            m_pool.AddRef(handle);
            m_pool.ReleaseParams(handle, false);
        } catch (const Mrw::CException& e) {
            Mrw::Warning(e);
        } catch (...) {
            Mrw::Warning(u"Parameters released during a request could not be deleted."_us);
        }
    }
    m_deferredReleases.SetSize(0);
}

// Brings the pool and the patterns in step before a request. Callers hold a CRunningRequest first:
// the sweep would otherwise reach slots with count 0 that a running request still uses.
void CRecognizerSession::Prepare() {
    m_pool.SweepAll();
    CContextGraphemeSet graphemes;
    CContextPool& contexts = m_pool.Contexts();
    for (int i = 0; i < contexts.SlotCount(); ++i) {
        CContextEntry* entry = contexts.Peek(i);
        if (!entry) continue;
        MRW_ASSERT(entry->context != nullptr);
        const CContextGraphemeSet* set = entry->context->GetGraphemeSet();
        MRW_ASSERT(set != nullptr);
        // The union over all pooled contexts, because the patterns manager is shared by them and
        // is updated once for the whole set.
        graphemes |= *set;
    }
    CRecognizerPatternsManager::Instance().Update(graphemes);
}

void CRecognizerSession::SelectParams(uint32_t handle, int count) {
    IRecognizerContext& context = m_pool.GetContext(handle);
    // Set only after the context was obtained, so an error there leaves the earlier selection in
    // force.
    m_currentParams = handle;
    context.SetRecognitionMode(m_pool.GetParams(handle), count);
    context.SetRequestCount(count);
    if (count == 3) {
        // The omnifont sets of "Normal" and "Bold", loaded with the fixed thresholds of
        // these requests. Until the omnifont base is linked in there is nothing to load.
        CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
        if (FindPatternsKind(u"Omnifont"_us)) {
            // The returned sets are not kept here; the calls are made for the loading.
            manager.GetPatterns(0x0, u"Omnifont"_us, &kOmnifontSessionThresholds);
            manager.GetPatterns(0x2, u"Omnifont"_us, &kOmnifontSessionThresholds);
        }
    }
    if (g_training)
        g_training->OnParametersAttached(*this, m_pool.GetParams(handle),
                                         m_pool.GetCache(handle, false) != nullptr, m_trainingValue);
}

uint8_t CRecognizerSession::RecognizePage(const CRecognizerBlocks& blocks,
                                          IRecognizerProgressCallback* callback,
                                          uint32_t trainingValue, Mrw::IMemoryManager* hostManager) {
    // Taken before the training value is stored, so a refused nested call cannot change the value
    // the running request works with.
    const CRunningRequest running(*this);
    m_trainingValue = trainingValue;
    Prepare();
    bool ok = false;
    {
        Mrw::CHeapManager heap;
        heap.Create();
        // The order of declarations matters: on leaving the block the driver goes first, then the
        // switcher restores the former manager, and only then is the heap destroyed. This holds
        // for errors too.
        struct DestroyOnExit {
            Mrw::CHeapManager& heap;
            ~DestroyOnExit() { heap.Destroy(); }
        } destroy{heap};
        Mrw::CMemoryManagerSwitcher switcher(&heap);
        // The host's manager travels with the request because memory of this heap does not outlive
        // the block.
        const CPageRequest request{blocks, callback, hostManager};
        IRecognitionDriverFactory* factory = GetRecognitionDriverFactory();
        std::unique_ptr<IPageRecognizer> driver =
            factory ? factory->CreatePageRecognizer(*this, request)
                    : CreatePageRecognizerStandIn(*this, request);
        MRW_ASSERT(driver != nullptr);
        ok = driver->Run();
    }
    // Read after the run, which may change the training state. A stopped page in state 1 gives 3,
    // a completed one gives 2.
    return static_cast<uint8_t>((ok ? 0 : 1) | (m_trainingState == 1 ? 2 : 0));
}

void CRecognizerSession::RecognizeCharacter(IRecognizerImageCallback* image,
                                            ICharacterRecognitionVariants* result, int32_t value1,
                                            int32_t value2, uint32_t handle, int32_t value3,
                                            int32_t value4, Mrw::IMemoryManager* hostManager) {
    MRW_ASSERT(image != nullptr && result != nullptr);
    const CRunningRequest running(*this);
    Prepare();
    int count = m_pool.GetParams(handle).GetContextParams()->GetLanguageCount();
    if (count == 0) count = 1;
    SelectParams(handle, count);
    // Drops what the previous character request left on the stack. It has to come before the
    // switch, since everything allocated from there on lives on this stack.
    m_stack.FreeAll();
    Mrw::CMemoryManagerSwitcher switcher(&m_stack);
    const CCharRequest request{image, result, value1, value2, value3, value4, count};
    IRecognitionDriverFactory* factory = GetRecognitionDriverFactory();
    std::unique_ptr<ICharRecognizer> recognizer =
        factory ? factory->CreateCharRecognizer(*this, request) : CreateCharRecognizerStandIn();
    MRW_ASSERT(recognizer != nullptr);
    recognizer->Run();
    {
        // The stack is emptied by the next request, so the result array must grow on the host's
        // manager. The inner switch ends with the block, and the recognizer is then destroyed
        // under the stack manager again.
        Mrw::CMemoryManagerSwitcher host(hostManager);
        const Mrw::CArray<CCharacterVariant>& variants = recognizer->GetVariants();
        Mrw::CArray<CCharacterVariant>& out = result->GetVariants();
        out.SetSize(variants.GetSize());
        for (int i = 0; i < variants.GetSize(); ++i) out[i] = variants[i];
    }
}

void CRecognizerSession::AddContextWords(uint32_t handle, IStringEnumerator* words) {
    MRW_ASSERT(words != nullptr);
    IRecognizerContext& context = m_pool.GetContext(handle);
    IContextWordStore* store = context.GetWordStore();
    MRW_ASSERT(store != nullptr);
    // Rewinds the list, so a partly read enumerator still gives all its words.
    words->Reset();
    Mrw::CUnicodeString word;
    while (words->Next(word)) store->AddWord(word, context.GetLanguage());
}

void CRecognizerSession::ClearContextWords(uint32_t handle) {
    IRecognizerContext& context = m_pool.GetContext(handle);
    // With the word store off there is nothing to clear, and the call returns without asking for
    // the store.
    if (!context.IsWordStoreOn()) return;
    IContextWordStore* store = context.GetWordStore();
    MRW_ASSERT(store != nullptr);
    store->Clear(2147483647);
}

void CRecognizerSession::ReloadPatterns() {
    const CRunningRequest running(*this);
    Prepare();
    // Collected after Prepare has swept the pool. The array holds counted pointers, which keep the
    // objects alive while their patterns are reloaded.
    const Mrw::CArray<Mrw::CPtr<IRecognizerParams>> params = m_pool.CollectParams();
    for (int i = 0; i < params.GetSize(); ++i)
        CRecognizerPatternsManager::Instance().Reload(*params[i]);
}

void CRecognizerSession::GetLettersWithoutPatterns(int16_t language, Mrw::CUnicodeSet& letters) {
    letters.Empty();
    const Mrw::CUnicodeSet alphabet = UnicodeLangInfo::GetLanguageAlphabet(language);
    // Answered before a request is opened, so these empty results come back even while another
    // request is running.
    if (alphabet.IsEmpty() || !FindPatternsKind(u"Omnifont"_us)) return;
    const CRunningRequest running(*this);
    // The set as the live contexts restrict it, which is what a page of them reads with.
    Prepare();
    const Mrw::CPtr<IPatternSet> set =
        CRecognizerPatternsManager::Instance().GetPatterns(0x0, u"Omnifont"_us, &kOmnifontSessionThresholds);
    // Starts from the whole alphabet and strikes out what is held. Without a pattern set, every
    // letter therefore stays in the answer.
    letters = alphabet;
    if (!set) return;
    // A letter is held when a grapheme that reads as it has patterns (the Greek omicron reads
    // from the pattern of O).
    const CTranslationTable& table = GetGlobalTranslationTable();
    CGraphemeSet candidates;
    CollectGraphemesWithCharacters(table, candidates, alphabet);
    for (int g = candidates.GetFirst(); g >= 0; g = candidates.GetNext(g)) {
        if (!set->HasGraphemePatterns(g)) continue;
        const CTranslationTable::CEntry& entry = table.Get(g);
        // Only one-character translations count: a grapheme that reads as "fi" proves nothing
        // about f or i alone. With the alphabet A, B and patterns only for a grapheme reading as
        // A, the answer is B.
        for (int i = 0; i < entry.count; ++i)
            if (entry.translations[i]->Length() == 1) letters.Remove(entry.translations[i]->Text()[0]);
    }
}

// Empties the pool and closes training before the initializer list is undone. The destructor may
// repeat the first two steps later: a training state already set to 0 is left alone.
void CRecognizerSession::Shutdown() {
    m_pool.ClearAll();
    CloseTraining();
    RunWithSehTranslation([] { GetSessionInitializerList().DoDeinitialization(); });
}
