// The teach dialog: the modeless window that stays open while training is on. Between
// questions it is idle with its controls disabled; for each question the training manager
// attaches a teacher and runs the dialog's modal loop, which ends with one of the four
// outcomes of LineFrag::TeachOutcome.
//
// Use: construct, Open(parent), then per question AttachTeacher, RunModalLoop, DetachTeacher;
// DestroyWindow (or the destructor) at the end.
// The owner holds the dialog; destroying its window does not delete it.
#pragma once

#include "lumen/LineFrag/TeacherInformation.h"
#include "lumen/Training/PatternNameControl.h"
#include "lumen/Training/TrainingImageView.h"
#include "platform/Gantry/Gantry.h"
#include "platform/Marrow/Object.h"

class CTeachCacheDialog : public GANTRY::CDialog, private ITrainingImageOwner {
public:
    static constexpr const char* kTemplate = "LUM_IDD_USER_PATTERN_TRAIN";
    // Control identifiers of the template.
    enum { kName = 3503, kNameNeighbour = 3504, kPrevious = 3505, kNext = 3506, kAcceptNormal = 3507,
           kSkip = 3508, kImage = 3509, kInfo = 3510, kSubscript = 3511, kSuperscript = 3512,
           kItalic = 3513, kBold = 3515, kInsertSymbol = 3520 };

    CTeachCacheDialog();
    ~CTeachCacheDialog() override;

    // Create from the template, then BeginModalState.
    void Open(GANTRY::CDialog* parent = nullptr);
    // Disables the parent while the dialog is up, until its window is destroyed.
    void BeginModalState();
    // Opens a question. A teacher already attached is an internal error.
    void AttachTeacher(const Mrw::CPtr<LineFrag::ITeacherInformation>& teacher, bool canSkip);
    // The same for a teacher that lives in a counted pointer elsewhere; the dialog holds a
    // reference of its own until DetachTeacher.
    void AttachTeacher(LineFrag::ITeacherInformation& teacher, bool canSkip) {
        AttachTeacher(Mrw::CPtr<LineFrag::ITeacherInformation>(&teacher), canSkip);
    }
    // Ends a question: the view and the name are cleared at once, the rest of the dialog at the
    // next turn of the window loop.
    void DetachTeacher();
    // Runs the modal loop until a handler ends it; answers the outcome.
    int RunModalLoop();
    // The name's font: face and size in points; an empty face keeps the dialog's font.
    void SetNameFont(const Mrw::CUnicodeString& face, int points);
    // Repaints the whole dialog now.
    void UpdateWindow();

    bool HasTeacher() const { return static_cast<bool>(m_teacher); }
    bool CanSkip() const { return m_canSkip; }
    CPatternNameControl& NameControl() { return m_name; }
    CTrainingImageView& ImageView() { return m_view; }

    // The system close box; acts as Cancel.
    virtual void OnClose();

    bool OnInitDialog() override;
    void DoDataExchange(GANTRY::CDataExchange& dx) override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

    // The view's report of a rectangle the user drew, bitmap coordinates. Without a teacher
    // this is an internal error.
    void OnFragmentRectChanged(const GANTRY::CRect& imageRect) override;

private:
    void ShowFragmentImage(bool refit);
    // Reloads the controls after the teacher's fragment or name changed, and puts the user
    // back on the name.
    void Reload();
    void UpdateUI();
    void SetDefaultButton(int id);
    void ClearAfterDetach();
    void OnSelectNeighbour(bool next);
    void OnAcceptNormal();
    bool SelectionIsEmpty() const;
    void ShowEmptySelection();

    bool m_canSkip = false;
    bool m_detached = false;
    CTrainingImageView m_view{this};
    CPatternNameControl m_name;
    Mrw::CPtr<LineFrag::ITeacherInformation> m_teacher;
};
