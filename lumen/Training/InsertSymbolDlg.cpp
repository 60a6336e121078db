#include "lumen/Training/InsertSymbolDlg.h"

#include <cstdio>

#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

using namespace GANTRY;

namespace {

constexpr int CBN_SELCHANGE = 1;

}  // namespace

CInsertSymbolDlg::CInsertSymbolDlg(const Mrw::CUnicodeString& face, const Mrw::CUnicodeSet& set,
                                   const Mrw::CUnicodeSet& preselection, bool singleSelection)
    : m_face(face) {
    m_symbols.SetStyleFlags(0, CSymbolsWndGantry::kStyleAlwaysShowCurrent |
                                   (singleSelection ? CSymbolsWndGantry::kStyleSingleSelection : 0));
    m_symbols.SetCharacterSet(set);
    m_symbols.SetSelection(preselection);
}

CInsertSymbolDlg::~CInsertSymbolDlg() {
    // The windows go before the controls they are drawn in.
    DestroyWindow();
}

bool CInsertSymbolDlg::OnInitDialog() {
    IDialogWindow& w = Window();
    w.AttachChild(kSymbols, &m_symbols);
    w.AttachChild(kCurrent, &m_current);
    m_current.SetFaceFont(m_face);
    if (!m_face.IsEmpty()) m_symbols.SetSymbolsFont(m_face, 11);
    FillScripts();
    CDialog::OnInitDialog();
    w.SetFocus(kSymbols);
    m_symbols.Host()->SetFocus();
    int first = m_symbols.Selection().Next(0);
    if (first >= 0) m_symbols.SetCurrent(first, false);
    OnCurrentSymbolChanged();
    return false;
}

void CInsertSymbolDlg::FillScripts() {
    IDialogWindow& w = Window();
    w.ResetContent(kScripts);
    const Mrw::CUnicodeSet& set = m_symbols.CharacterSet();
    int pos = set.Next(0);
    for (int script = 0; script < LangInfo::scriptsCount && pos >= 0; ++script) {
        if (!LangInfo::IsValidUnicodeScript(script)) continue;
        char16_t first, last;
        LangInfo::GetUnicodeScriptSymbolsRange(script, first, last);
        if (pos < first) pos = set.Next(first);
        if (pos >= 0 && pos <= last) {
            w.AddString(kScripts, std::u16string(LangInfo::GetExternalUnicodeScriptName(script).View()), script);
        }
    }
}

void CInsertSymbolDlg::DoDataExchange(CDataExchange& dx) {
    if (dx.IsSaving() && (m_symbols.StyleFlags() & CSymbolsWndGantry::kStyleSingleSelection) &&
        m_symbols.Selection().IsEmpty()) {
        dx.Fail(kSymbols);
    }
}

void CInsertSymbolDlg::OnCommand(int id, int code) {
    if (id == kScripts && code == CBN_SELCHANGE) {
        OnScriptChanged();
    } else if (id == kSymbols && code == CSymbolsWndGantry::kNotifyCurrentChanged) {
        OnCurrentSymbolChanged();
    } else if (id == kSymbols && code == CSymbolsWndGantry::kNotifyActivated) {
        OnSymbolActivated();
    } else {
        CDialog::OnCommand(id, code);
    }
}

void CInsertSymbolDlg::OnScriptChanged() {
    IDialogWindow& w = Window();
    int item = w.GetCurSel(kScripts);
    if (item < 0) return;
    char16_t first, last;
    LangInfo::GetUnicodeScriptSymbolsRange(static_cast<int>(w.GetItemData(kScripts, item)), first, last);
    int code = m_symbols.CharacterSet().Next(first);
    MRW_ASSERT(code >= 0 && code <= last);
    m_symbols.SetCurrent(code, true);
}

void CInsertSymbolDlg::OnCurrentSymbolChanged() {
    if (!HasWindow() || !m_symbols.IsAttached()) return;
    IDialogWindow& w = Window();
    int current = m_symbols.Current();
    if (current >= 0 && m_symbols.CharacterSet().Has(static_cast<char16_t>(current))) {
        m_current.SetCharacter(static_cast<char16_t>(current));
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(current) & 0xFFFF);
        w.SetText(kCode, std::u16string(hex, hex + 4));
    } else {
        m_current.SetCharacter(u' ');
        w.SetText(kCode, u"");
    }
    int select = -1;
    if (current >= 0) {
        for (int script = 0; script < LangInfo::scriptsCount && select < 0; ++script) {
            if (!LangInfo::IsValidUnicodeScript(script)) continue;
            char16_t first, last;
            LangInfo::GetUnicodeScriptSymbolsRange(script, first, last);
            if (current < first || current > last) continue;
            for (int i = 0; i < w.GetCount(kScripts); ++i) {
                if (w.GetItemData(kScripts, i) == script) select = i;
            }
            break;
        }
    }
    w.SetCurSel(kScripts, select);
}

void CInsertSymbolDlg::OnSymbolActivated() {
    if (m_symbols.StyleFlags() & CSymbolsWndGantry::kStyleSingleSelection) OnOK();
}

bool InsertSymbol(const Mrw::CUnicodeSet& allowed, CDialog& parent, int editId) {
    IDialogWindow& target = parent.Window();
    int start = 0, end = 0;
    target.GetSel(editId, start, end);
    std::u16string text = target.GetText(editId);
    int length = static_cast<int>(text.size());
    if (end > length) {
        // A control may report an end past the text; the text's end is meant.
        end = length;
        target.SetSel(editId, start, end);
    }
    Mrw::CUnicodeSet preselection;
    if (start >= 0 && end == start + 1 && allowed.Has(text[start])) preselection.Add(text[start]);
    CInsertSymbolDlg dialog(Mrw::CUnicodeString(target.GetFont(editId).face), allowed, preselection, true);
    if (dialog.DoModal("LUM_IDD_INSERT_SYMBOL", &parent) != Mrw::IDOK) return false;
    int chosen = dialog.Symbols().Selection().Next(0);
    MRW_ASSERT(chosen >= 0);
    target.ReplaceSel(editId, std::u16string(1, static_cast<char16_t>(chosen)));
    target.SetFocus(editId);
    return true;
}
