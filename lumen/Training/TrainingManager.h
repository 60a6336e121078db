// The training manager: the session's training state and the teach dialog window, opened when
// parameters that ask for training are attached, run once for each question a teach splitter
// asks, and closed when the user stops training or the session ends.
//
// Training states (kept in the session):
//   0 off: no dialog          1 refused: the user stopped training, for the rest of the session
//   2 waiting: dialog open, training on, no question
//   3 teaching: a question runs its modal loop
//   4 shown: dialog open, training off
// While the state is 3 every change asked for (by parameters attached from inside the modal
// loop, or by the answer) goes to the pending state and is applied when the question ends.
//
// Where no window can be opened (no window layer backend, no display), training asked for stays
// off: one warning a session, state 0, and recognition goes on without questions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/public/Session.h"
#include "platform/Marrow/UnicodeString.h"

class CImageRecognizer;
namespace LineFrag {
class ITeacherInformation;
struct TeachResult;
}

// What the manager needs of the teach dialog window. The real one is the teach dialog on the
// window layer; tests give their own. Deleting the object destroys its window.
class ITrainingDialog {
public:
    virtual ~ITrainingDialog() = default;
    // Shows the question of teacher (held by the dialog until DetachTeacher).
    virtual void AttachTeacher(LineFrag::ITeacherInformation& teacher, bool canSkip) = 0;
    virtual void DetachTeacher() = 0;
    // Runs the nested loop, which goes on dispatching window messages (so host calls may
    // arrive from it), until the dialog ends the question; answers the outcome (TeachOutcome).
    virtual int RunModalLoop() = 0;
    // The font of the name control: face (empty: the layer's default) and size in points.
    virtual void SetNameFont(const Mrw::CUnicodeString& face, int size) = 0;
    // Repaints the window at once.
    virtual void UpdateWindow() = 0;
};

// Makes the dialog for the host's parent window value. Raises the window layer's
// "ERR_CANT_LOAD_DLL" when no window can be opened; other errors pass on.
using TrainingDialogCreator = std::unique_ptr<ITrainingDialog> (*)(uint32_t parent);

// One manager serves the one session of the process. Every call runs on the session's thread.
class CTrainingManager : public ISessionTrainingHooks {
public:
    CTrainingManager() = default;
    ~CTrainingManager() override;
    CTrainingManager(const CTrainingManager&) = delete;
    CTrainingManager& operator=(const CTrainingManager&) = delete;

    // The manager installed at start-up.
    static CTrainingManager& Instance();
    // Null: the teach dialog of the window layer. Answers the previous one.
    TrainingDialogCreator SetDialogCreator(TrainingDialogCreator creator) noexcept;

    // Training is asked for when the parameters have a cache for normal lines, their flags hold
    // kParamsFlagTraining and their user pattern text is not empty. parent is the window value
    // of the page request. Errors of the dialog other than having no window pass on.
    void OnParametersAttached(CRecognizerSession& session, IRecognizerParams& params, bool hasCache,
                              uint32_t parent) override;
    void CloseTrainingObjects(CRecognizerSession& session) noexcept override;
    // Closes the dialog; the next session warns again when it has no window.
    void ReleaseTrainingObjects(CRecognizerSession& session) noexcept override;

    // Asks for state 0, 1, 2 or 4 (3 is an internal error); in state 3 it becomes pending.
    void SetTrainingState(CRecognizerSession& session, int state, uint32_t parent);
    // Runs one question in the dialog: the state must be 2 (internal error otherwise); it is 3
    // while the modal loop runs, then 2 and then the pending state. Answers the outcome; an
    // outcome of 2 (stop) leaves state 1 and the dialog closed. Errors of the loop pass on
    // after the state is back to 2 and the teacher detached.
    int RunQuestion(CRecognizerSession& session, LineFrag::ITeacherInformation& teacher, bool canSkip);

    // Keeps an open dialog of the same parent, closes one of another parent and creates one.
    // False when no window can be opened: the first time in a session with a warning, later
    // without trying again.
    bool OpenTrainingDialog(CRecognizerSession& session, uint32_t parent);
    void CloseTrainingDialog() noexcept;

    bool HasDialog() const noexcept { return m_dialog != nullptr; }
    uint32_t GetDialogParent() const noexcept { return m_dialogParent; }

private:
    // Goes to a state that needs the dialog; state 0 when it cannot be opened.
    void EnterShownState(CRecognizerSession& session, int state, uint32_t parent);

    TrainingDialogCreator m_creator = nullptr;
    std::unique_ptr<ITrainingDialog> m_dialog;
    uint32_t m_dialogParent = 0;
    bool m_noWindow = false;  // for the rest of the session
};

// The teach splitter's question (its teach-request hook): a teacher over the candidates,
// starting from the style of the session's last answer, asked through the manager; the
// answer and the outcome go into result, and the answer's style is kept for the next
// question. A question without a current session, or outside state 2, is an internal error.
void RunTeachRequest(const std::vector<CImageRecognizer*>& candidates, int index, bool canSkip,
                     LineFrag::TeachResult& result);
