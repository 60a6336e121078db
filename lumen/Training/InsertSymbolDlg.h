// The insert symbol dialog: picks one character of a given set in a grid and puts it into a
// rich edit in place of its selection. The script list jumps to the scripts of the set.
#pragma once

#include "lumen/Training/CurCharWndGantry.h"
#include "lumen/Training/SymbolsWndGantry.h"
#include "platform/Gantry/Gantry.h"
#include "platform/Marrow/UnicodeSet.h"

class CInsertSymbolDlg : public GANTRY::CDialog {
public:
    // Control identifiers of "LUM_IDD_INSERT_SYMBOL".
    enum { kScripts = 3523, kSymbols = 3524, kCurrent = 3525, kCode = 3527 };

    // The preselection must lie in the set (internal error otherwise).
    CInsertSymbolDlg(const Mrw::CUnicodeString& face, const Mrw::CUnicodeSet& set,
                     const Mrw::CUnicodeSet& preselection, bool singleSelection);
    ~CInsertSymbolDlg() override;

    CSymbolsWndGantry& Symbols() { return m_symbols; }
    CCurCharWndGantry& CurrentCharacter() { return m_current; }

    bool OnInitDialog() override;
    void DoDataExchange(GANTRY::CDataExchange& dx) override;
    void OnCommand(int id, int code) override;

private:
    void FillScripts();
    void OnScriptChanged();
    void OnCurrentSymbolChanged();
    void OnSymbolActivated();

    CSymbolsWndGantry m_symbols;
    CCurCharWndGantry m_current{u' '};
    Mrw::CUnicodeString m_face;
};

// Offers the characters of allowed for the rich edit editId of parent; a one-character
// selection that is allowed opens selected. On OK the chosen character replaces the edit's
// selection (an end past the text counts as the text's end) and the edit takes the focus;
// answers whether it did. Raises "ERR_CANT_LOAD_DLL" when no window system is available.
bool InsertSymbol(const Mrw::CUnicodeSet& allowed, GANTRY::CDialog& parent, int editId);
