// The training manager: training states, the pending state and the teach dialog window.
#include "lumen/Training/TrainingManager.h"

#include <optional>

#include "lumen/LineFrag/TeachSplitter.h"
#include "lumen/LineFrag/TeacherInformation.h"
#include "lumen/Training/TeachDialog.h"
#include "lumen/engine/MessageIds.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace {

enum : int { TS_Off = 0, TS_Refused = 1, TS_Waiting = 2, TS_Teaching = 3, TS_Shown = 4 };
constexpr int kOutcomeStop = 2;

// The teach dialog on the window layer. The host's parent window value names no window of the
// layer: the dialog is a top-level one.
class CTeachDialogWindow : public ITrainingDialog {
public:
    CTeachDialogWindow() { m_dialog.Open(); }
    void AttachTeacher(LineFrag::ITeacherInformation& teacher, bool canSkip) override {
        m_dialog.AttachTeacher(teacher, canSkip);
    }
    void DetachTeacher() override { m_dialog.DetachTeacher(); }
    int RunModalLoop() override { return m_dialog.RunModalLoop(); }
    void SetNameFont(const Mrw::CUnicodeString& face, int size) override { m_dialog.SetNameFont(face, size); }
    void UpdateWindow() override { m_dialog.UpdateWindow(); }

private:
    CTeachCacheDialog m_dialog;
};

std::unique_ptr<ITrainingDialog> CreateTeachDialog(uint32_t) { return std::make_unique<CTeachDialogWindow>(); }

bool AsksForTraining(IRecognizerParams& params, bool hasCache) {
    return hasCache && (params.GetFlags() & kParamsFlagTraining) != 0 && !params.GetUserPatternText().IsEmpty();
}

}  // namespace

CTrainingManager::~CTrainingManager() { CloseTrainingDialog(); }

CTrainingManager& CTrainingManager::Instance() {
    static CTrainingManager manager;
    return manager;
}

TrainingDialogCreator CTrainingManager::SetDialogCreator(TrainingDialogCreator creator) noexcept {
    const TrainingDialogCreator previous = m_creator;
    m_creator = creator;
    return previous;
}

void CTrainingManager::OnParametersAttached(CRecognizerSession& session, IRecognizerParams& params, bool hasCache,
                                            uint32_t parent) {
    const int state = session.GetTrainingState();
    if (state == TS_Refused) return;
    if (AsksForTraining(params, hasCache)) {
        if (state == TS_Teaching)
            session.SetPendingTraining(TS_Waiting, parent);
        else if (state == TS_Off || state == TS_Shown)
            EnterShownState(session, TS_Waiting, parent);
        if (!m_dialog) return;
        // The dialog outlives the page call whose heap is current now.
        const Mrw::CMemoryManagerSwitcher global(Mrw::GetDefaultMemoryManager());
        m_dialog->SetNameFont(params.GetNameFontFace(), params.GetNameFontSize());
        m_dialog->UpdateWindow();
        return;
    }
    if (state == TS_Teaching)
        session.SetPendingTraining(TS_Shown, parent);
    else if (state == TS_Waiting)
        EnterShownState(session, TS_Shown, parent);
}

void CTrainingManager::CloseTrainingObjects(CRecognizerSession&) noexcept { CloseTrainingDialog(); }

void CTrainingManager::ReleaseTrainingObjects(CRecognizerSession&) noexcept {
    CloseTrainingDialog();
    m_noWindow = false;
}

void CTrainingManager::SetTrainingState(CRecognizerSession& session, int state, uint32_t parent) {
    MRW_ASSERT(state != TS_Teaching);
    const int current = session.GetTrainingState();
    if (current == TS_Teaching) {
        session.SetPendingTraining(state, parent);
        return;
    }
    if (current == TS_Refused || current == state) return;
    if (state == TS_Off || state == TS_Refused) {
        CloseTrainingDialog();
        session.SetTrainingState(state);
        return;
    }
    EnterShownState(session, state, parent);
}

void CTrainingManager::EnterShownState(CRecognizerSession& session, int state, uint32_t parent) {
    session.SetTrainingState(OpenTrainingDialog(session, parent) ? state : TS_Off);
}

int CTrainingManager::RunQuestion(CRecognizerSession& session, LineFrag::ITeacherInformation& teacher,
                                  bool canSkip) {
    MRW_ASSERT(session.GetTrainingState() == TS_Waiting && m_dialog != nullptr);
    session.SetTrainingState(TS_Teaching);
    session.SetPendingTraining(TS_Waiting, session.GetPendingTrainingParent());
    int outcome = 0;
    try {
        const Mrw::CMemoryManagerSwitcher global(Mrw::GetDefaultMemoryManager());
        ITrainingDialog& dialog = *m_dialog;
        dialog.AttachTeacher(teacher, canSkip);
        struct DetachOnExit {
            ITrainingDialog& dialog;
            ~DetachOnExit() { dialog.DetachTeacher(); }
        } detach{dialog};
        outcome = dialog.RunModalLoop();
    } catch (...) {
        // Whatever was asked for meanwhile still happens; the loop's error is the one reported.
        session.SetTrainingState(TS_Waiting);
        try {
            SetTrainingState(session, session.GetPendingTrainingState(), session.GetPendingTrainingParent());
        } catch (const Mrw::CException& e) {
            Mrw::Warning(e);
        }
        throw;
    }
    if (outcome == kOutcomeStop) session.SetPendingTraining(TS_Refused, 0);
    session.SetTrainingState(TS_Waiting);
    SetTrainingState(session, session.GetPendingTrainingState(), session.GetPendingTrainingParent());
    return outcome;
}

bool CTrainingManager::OpenTrainingDialog(CRecognizerSession& session, uint32_t parent) {
    if (m_dialog && m_dialogParent == parent) return true;
    CloseTrainingDialog();
    // Told once: no window appears later in the same session.
    if (m_noWindow) return false;
    std::unique_ptr<ITrainingDialog> dialog;
    try {
        const Mrw::CMemoryManagerSwitcher global(Mrw::GetDefaultMemoryManager());
        dialog = (m_creator ? m_creator : &CreateTeachDialog)(parent);
        MRW_ASSERT(dialog != nullptr);
        dialog->UpdateWindow();
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != Mrw::ERR_CANT_LOAD_DLL.Id()) throw;
        // A page asked for training where no window can be shown: the page is read as
        // without training rather than left waiting for an answer nobody can give.
        Mrw::Warning(MSG_LU_TRAINING_WITHOUT_WINDOW->SubstParam(e.GetMessageText()));
        m_noWindow = true;
        return false;
    }
    m_dialog = std::move(dialog);
    m_dialogParent = parent;
    session.SetPendingTraining(session.GetPendingTrainingState(), parent);
    return true;
}

void CTrainingManager::CloseTrainingDialog() noexcept {
    if (!m_dialog) return;
    const Mrw::CMemoryManagerSwitcher global(Mrw::GetDefaultMemoryManager());
    m_dialog.reset();
    m_dialogParent = 0;
}

void RunTeachRequest(const std::vector<CImageRecognizer*>& candidates, int index, bool canSkip,
                     LineFrag::TeachResult& result) {
    CRecognizerSession* session = CRecognizerSession::Current();
    MRW_ASSERT(session != nullptr);
    // The dialog holds the teacher, so it is made outside the page's heap; the answer goes
    // into the caller's result with the caller's memory.
    std::optional<Mrw::CMemoryManagerSwitcher> global(std::in_place, Mrw::GetDefaultMemoryManager());
    LineFrag::CSessionTeachingEnvironment environment;
    const Mrw::CPtr<LineFrag::CTeacherInformation> teacher(
        new LineFrag::CTeacherInformation(candidates, index, session->GetPreviousTeachFlags(), environment));
    global.reset();
    const int outcome = CTrainingManager::Instance().RunQuestion(*session, *teacher, canSkip);
    LineFrag::FillTeachResult(*teacher, result);
    result.outcome = outcome;
    session->SetPreviousTeachFlags(teacher->GetFlags());
}
