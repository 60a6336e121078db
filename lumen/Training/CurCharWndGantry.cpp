#include "lumen/Training/CurCharWndGantry.h"

#include <algorithm>

using namespace GANTRY;

CCurCharWndGantry::~CCurCharWndGantry() = default;

void CCurCharWndGantry::SetFaceFont(const Mrw::CUnicodeString& face) {
    IWindowSystem& system = RequireWindowSystem();
    m_face = face;
    SFont font;
    if (face.IsEmpty()) {
        font = system.DefaultGuiFont();
    } else {
        font.face = std::u16string(face.View().substr(0, 31));
        font.charset = ANSI_CHARSET;
    }
    int clientHeight = Host() ? Host()->ClientRect().Height() : 0;
    font.height = std::max(FontHeightFromPoints(24, system.ScreenPixelsPerInch()), -(clientHeight - 2));
    m_font = font;
    m_hasFont = true;
}

void CCurCharWndGantry::SetCharacter(char16_t code) {
    m_character = code;
    if (Host()) Host()->Invalidate();
}

void CCurCharWndGantry::OnPaint(IPainter& painter) {
    IWindowSystem& system = RequireWindowSystem();
    SFont font = m_hasFont ? m_font : system.DefaultGuiFont();
    CRect client = Host()->ClientRect();
    int top = (client.top + client.bottom - painter.TextHeight(font)) / 2;
    painter.Text(client, (client.left + client.right) / 2, top, std::u16string(1, m_character), font,
                 system.GetSysColor(SysColor::WindowText), system.GetSysColor(SysColor::Window));
}
