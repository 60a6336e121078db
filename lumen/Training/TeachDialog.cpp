#include "lumen/Training/TeachDialog.h"

#include <utility>

#include "lumen/Training/InsertSymbolDlg.h"
#include "lumen/Training/PatternProperties.h"
#include "lumen/engine/DibBitmap.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

using GANTRY::CDataExchange;
using GANTRY::IDialogWindow;
using LineFrag::TF_Bold;
using LineFrag::TF_Italic;
using LineFrag::TF_Subscript;
using LineFrag::TF_Superscript;

namespace {

constexpr int MB_YESNOCANCEL = 3;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONEXCLAMATION = 0x30;

GANTRY::CRect ToLayer(const Mrw::CRect& r) { return {r.left, r.top, r.right, r.bottom}; }
Mrw::CRect FromLayer(const GANTRY::CRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The check boxes of the style bits, in the order they are exchanged.
constexpr std::pair<int, int> kStyleBoxes[] = {{CTeachCacheDialog::kBold, TF_Bold},
                                               {CTeachCacheDialog::kItalic, TF_Italic},
                                               {CTeachCacheDialog::kSubscript, TF_Subscript},
                                               {CTeachCacheDialog::kSuperscript, TF_Superscript}};

// The controls that work exactly while a question is open.
constexpr int kQuestionControls[] = {CTeachCacheDialog::kAcceptNormal, CTeachCacheDialog::kName,
                                     CTeachCacheDialog::kNameNeighbour, CTeachCacheDialog::kInsertSymbol,
                                     Mrw::IDOK, Mrw::IDCANCEL, CTeachCacheDialog::kBold,
                                     CTeachCacheDialog::kItalic, CTeachCacheDialog::kSubscript,
                                     CTeachCacheDialog::kSuperscript};

}  // namespace

CTeachCacheDialog::CTeachCacheDialog() = default;

CTeachCacheDialog::~CTeachCacheDialog() {
    m_teacher = nullptr;
    // The window goes first: its controls still point at the view.
    DestroyWindow();
}

void CTeachCacheDialog::Open(GANTRY::CDialog* parent) {
    Create(kTemplate, parent);
    BeginModalState();
}

void CTeachCacheDialog::SetNameFont(const Mrw::CUnicodeString& face, int points) {
    if (!face.IsEmpty()) m_name.SetNameFont(face, points);
}

void CTeachCacheDialog::BeginModalState() { Window().BeginModalState(); }

bool CTeachCacheDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    IDialogWindow& w = Window();
    w.AttachChild(kImage, &m_view);
    m_name.Subclass(w, kName);
    m_name.SetNeighbours(kNameNeighbour, kInsertSymbol);
    m_name.AdjustSize();
    UpdateUI();
    w.SetFocus(Mrw::IDCANCEL);
    SetDefaultButton(Mrw::IDCANCEL);
    // The focus is set.
    return false;
}

void CTeachCacheDialog::AttachTeacher(const Mrw::CPtr<LineFrag::ITeacherInformation>& teacher, bool canSkip) {
    if (m_teacher || !teacher) MRW_INTERNAL_ERROR();
    m_teacher = teacher;
    m_canSkip = canSkip;
    m_detached = false;
    SetDefaultButton(Mrw::IDOK);
    IDialogWindow& w = Window();
    w.SetText(kInfo, std::u16string(m_teacher->GetInfoText().View()));
    ShowFragmentImage(true);
    Reload();
}

void CTeachCacheDialog::DetachTeacher() {
    m_teacher = nullptr;
    m_view.ClearImage();
    IDialogWindow& w = Window();
    w.SetText(kName, u"");
    m_detached = true;
    // The rest waits for the next turn of the window loop, so that a new question attached
    // at once does not see the dialog flicker through its idle look.
    w.PostTask([this] { ClearAfterDetach(); });
}

void CTeachCacheDialog::ClearAfterDetach() {
    if (!m_detached) return;
    IDialogWindow& w = Window();
    w.SetText(kInfo, u"");
    UpdateUI();
    w.SetFocus(Mrw::IDCANCEL);
    SetDefaultButton(Mrw::IDCANCEL);
    m_detached = false;
}

int CTeachCacheDialog::RunModalLoop() { return Window().RunModal(); }

void CTeachCacheDialog::UpdateWindow() {
    IDialogWindow& w = Window();
    for (const auto& c : GANTRY::FindTemplate(kTemplate)->controls) w.Redraw(c.id);
    if (m_view.IsAttached()) m_view.Host()->Invalidate();
}

void CTeachCacheDialog::ShowFragmentImage(bool refit) {
    const Mrw::CRect image = m_teacher->GetImageRect();
    const Mrw::CRect fragment = m_teacher->GetFragmentRect();
    Mrw::CPtr<::CDibBitmap> dib = m_teacher->CreateImageBitmap();
    if (!dib) MRW_INTERNAL_ERROR();
    m_view.SetImage(ToLayer(fragment), ToLayerBitmap(*dib), ToLayer(image), refit);
    Window().Redraw(kImage);
    if (m_view.IsAttached()) m_view.Host()->Invalidate();
}

bool CTeachCacheDialog::SelectionIsEmpty() const { return m_view.SelectionWindowRect().IsEmpty(); }

void CTeachCacheDialog::ShowEmptySelection() {
    static const Mrw::CMessage message(u"MSG_LU_USER_PATTERN_SELECTED_IMAGE_IS_EMPTY", 0);
    Mrw::MessageBoxW(message.UnicodeStr(), u"Lumen", MB_ICONEXCLAMATION, Mrw::IDOK);
}

void CTeachCacheDialog::DoDataExchange(CDataExchange& dx) {
    if (!m_teacher) return;
    IDialogWindow& w = dx.Window();
    int flags = m_teacher->GetFlags();
    for (auto [id, bit] : kStyleBoxes) {
        if (dx.IsSaving()) flags = w.GetCheck(id) == 1 ? flags | bit : flags & ~bit;
        else w.SetCheck(id, (flags & bit) ? 1 : 0);
    }
    if ((flags & TF_Subscript) && (flags & TF_Superscript)) MRW_INTERNAL_ERROR();
    if (!dx.IsSaving()) {
        ShowFragmentImage(false);
        w.SetText(kName, std::u16string(m_teacher->GetName().View()));
        return;
    }
    m_teacher->SetFlags(flags);
    if (SelectionIsEmpty()) {
        ShowEmptySelection();
        dx.Fail(kImage);
    }
    const std::u16string name = w.GetText(kName);
    if (name.empty()) dx.Fail(kName);
    if (!m_teacher->SetName(Mrw::CUnicodeString(name))) dx.Fail(kName);
}

void CTeachCacheDialog::Reload() {
    IDialogWindow& w = Window();
    UpdateData(false);
    w.SetSel(kName, 0, static_cast<int>(w.GetText(kName).size()));
    UpdateUI();
    w.SetFocus(kName);
}

void CTeachCacheDialog::OnOK() {
    if (m_teacher && UpdateData(true)) EndModalLoop(LineFrag::TO_Accept);
}

void CTeachCacheDialog::OnCancel() {
    if (!m_teacher) return;
    static const Mrw::CMessage question(u"MSG_LU_USER_PATTERN_CONFIRM_SAVE_ON_CANCEL", 0);
    const int answer =
        Mrw::MessageBoxW(question.UnicodeStr(), u"Lumen", MB_YESNOCANCEL | MB_ICONQUESTION, Mrw::IDCANCEL);
    if (answer != Mrw::IDYES && answer != Mrw::IDNO) return;
    m_teacher->SetSavePatterns(answer == Mrw::IDYES);
    EndModalLoop(LineFrag::TO_Stop);
}

void CTeachCacheDialog::OnClose() { OnCancel(); }

void CTeachCacheDialog::OnSelectNeighbour(bool next) {
    if (m_teacher && (next ? m_teacher->HasNext() : m_teacher->HasPrevious())) {
        if (next) m_teacher->SelectNext();
        else m_teacher->SelectPrevious();
    }
    if (!m_teacher) return;
    SetDefaultButton(Mrw::IDOK);
    Reload();
}

void CTeachCacheDialog::OnAcceptNormal() {
    if (!m_teacher) return;
    // The teacher's own name, grapheme and flags are the answer: what was typed is dropped.
    if (SelectionIsEmpty()) ShowEmptySelection();
    else EndModalLoop(LineFrag::TO_AcceptNormal);
}

void CTeachCacheDialog::OnCommand(int id, int code) {
    if (code != 0) {
        CDialog::OnCommand(id, code);
        return;
    }
    IDialogWindow& w = Window();
    switch (id) {
        case kPrevious: OnSelectNeighbour(false); break;
        case kNext: OnSelectNeighbour(true); break;
        case kAcceptNormal: OnAcceptNormal(); break;
        case kSkip:
            // Its key reaches here even while the button is disabled.
            if (m_teacher && m_canSkip) EndModalLoop(LineFrag::TO_Skip);
            break;
        case kSubscript: w.SetCheck(kSuperscript, 0); break;
        case kSuperscript: w.SetCheck(kSubscript, 0); break;
        case kInsertSymbol:
            if (m_teacher) InsertSymbol(m_teacher->GetAllowedCharacters(), *this, kName);
            SetDefaultButton(Mrw::IDOK);
            break;
        default: CDialog::OnCommand(id, code);
    }
}

void CTeachCacheDialog::OnFragmentRectChanged(const GANTRY::CRect& imageRect) {
    if (!m_teacher) MRW_INTERNAL_ERROR();
    m_teacher->SetFragmentRect(FromLayer(imageRect));
    IDialogWindow& w = Window();
    UpdateData(false);
    w.SetSel(kName, 0, static_cast<int>(w.GetText(kName).size()));
    UpdateUI();
}

void CTeachCacheDialog::UpdateUI() {
    IDialogWindow& w = Window();
    const bool attached = static_cast<bool>(m_teacher);
    auto enable = [&w](int id, bool on) { w.Enable(id, on); };
    enable(kPrevious, attached && m_teacher->HasPrevious());
    enable(kNext, attached && m_teacher->HasNext());
    enable(kSkip, attached && m_canSkip);
    for (int id : kQuestionControls) enable(id, attached);
}

void CTeachCacheDialog::SetDefaultButton(int id) { Window().SetDefaultButton(id); }
