// One character shown large and centred in a chosen face: the current character of the
// insert symbol dialog. It only paints.
#pragma once

#include "platform/Gantry/Gantry.h"
#include "platform/Marrow/UnicodeString.h"

class CCurCharWndGantry : public GANTRY::CChildWindow {
public:
    explicit CCurCharWndGantry(char16_t character = u' ') : m_character(character) {}
    ~CCurCharWndGantry() override;

    // Stores the face (at most 31 characters; empty: the default GUI font's) and makes the font:
    // 24 points at the screen's pixels per inch, but never taller than the client height less
    // 2 pixels. Neither repaints nor lays out.
    void SetFaceFont(const Mrw::CUnicodeString& face);
    const GANTRY::SFont& Font() const { return m_font; }
    // Repaints the whole window.
    void SetCharacter(char16_t code);
    char16_t Character() const { return m_character; }

    void OnPaint(GANTRY::IPainter& painter) override;

private:
    Mrw::CUnicodeString m_face;
    char16_t m_character;
    GANTRY::SFont m_font;
    bool m_hasFont = false;
};
