// The one-line name field of the pattern dialogs: a rich edit sized to one line of its font,
// whose two neighbouring controls take the same height.
#pragma once

#include "platform/Gantry/Gantry.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

class CPatternNameControl {
public:
    CPatternNameControl() = default;
    ~CPatternNameControl();

    // Binds the control to the rich edit id of window; the window outlives the binding.
    void Subclass(GANTRY::IDialogWindow& window, int id);
    bool IsSubclassed() const { return m_window != nullptr; }
    int Id() const { return m_id; }
    // The two controls of the same dialog that follow the name's height.
    void SetNeighbours(int first, int second);
    // The face for all text at points (face empty or points below 1: the internal error), then
    // AdjustSize.
    void SetNameFont(const Mrw::CUnicodeString& face, int points);
    int FontSize() const { return m_points; }
    // One line of the font high, formatting rectangle from top 1; the neighbours keep their
    // width and take the control's height. A missing neighbour is the internal error.
    void AdjustSize();
    // The line height in pixels of a font of twips at pixelsPerInch:
    // twips / 20 * pixelsPerInch / 72 * 7 / 6, rounded to nearest (absolute value).
    static int LineHeight(int twips, int pixelsPerInch);

private:
    // The font height in twips: from the points last set, else from the control's font.
    int FontTwips(int pixelsPerInch);

    GANTRY::IDialogWindow* m_window = nullptr;
    int m_id = 0;
    int m_first = 0, m_second = 0;
    int m_points = 0;
};

// The characters a pattern name may hold: every graphical character of the character tables
// but "UNKNOWN", "CARRY", "SPACE" and "NewLine". Built once, on first use; thread-safe.
const Mrw::CUnicodeSet& PatternNameCharacters();
