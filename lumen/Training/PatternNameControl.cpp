#include "lumen/Training/PatternNameControl.h"

#include <cmath>
#include <cstdlib>

#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

using namespace GANTRY;

CPatternNameControl::~CPatternNameControl() = default;

void CPatternNameControl::Subclass(IDialogWindow& window, int id) {
    window.GetFormatRect(id);  // the control must exist
    m_window = &window;
    m_id = id;
}

void CPatternNameControl::SetNeighbours(int first, int second) {
    m_first = first;
    m_second = second;
}

void CPatternNameControl::SetNameFont(const Mrw::CUnicodeString& face, int points) {
    if (face.IsEmpty() || points < 1 || m_window == nullptr) MRW_INTERNAL_ERROR();
    SFont font = m_window->GetFont(m_id);
    font.face = std::u16string(face.View());
    font.height = FontHeightFromPoints(points, RequireWindowSystem().ScreenPixelsPerInch());
    m_window->SetFont(m_id, font);
    m_points = points;
    AdjustSize();
}

int CPatternNameControl::LineHeight(int twips, int pixelsPerInch) {
    const double pixels = twips / 20.0 * pixelsPerInch / 72.0 * 7.0 / 6.0;
    return static_cast<int>(std::lround(std::fabs(pixels)));
}

int CPatternNameControl::FontTwips(int pixelsPerInch) {
    if (m_points > 0) return m_points * 20;
    // A font given in pixels (negative: the character height) has that many points at this
    // resolution; the toolkit's default stands for a height of 0.
    int height = m_window->GetFont(m_id).height;
    if (height == 0) height = RequireWindowSystem().DefaultGuiFont().height;
    return static_cast<int>(std::lround(std::abs(height) * 1440.0 / pixelsPerInch));
}

void CPatternNameControl::AdjustSize() {
    if (m_window == nullptr) MRW_INTERNAL_ERROR();
    IDialogWindow& w = *m_window;
    const int ppi = RequireWindowSystem().ScreenPixelsPerInch();
    CRect format = w.GetFormatRect(m_id);
    format.top = 1;
    format.bottom = format.top + LineHeight(FontTwips(ppi), ppi);
    const CPoint size = w.WindowSizeForClient(m_id, format.Width(), format.Height());
    CRect rect = w.GetControlRect(m_id);
    rect.right = rect.left + size.x;
    rect.bottom = rect.top + size.y;
    w.SetControlRect(m_id, rect);
    w.SetFormatRect(m_id, format);
    for (int neighbour : {m_second, m_first}) {
        CRect r = w.GetControlRect(neighbour);  // the internal error for a missing control
        r.bottom = r.top + rect.Height();
        w.SetControlRect(neighbour, r);
        w.Redraw(neighbour);
    }
}

const Mrw::CUnicodeSet& PatternNameCharacters() {
    static const Mrw::CUnicodeSet allowed =
        UnicodeLangInfo::GraphicalCharacters - UnicodeLangInfo::MakeSetFromNames("UNKNOWN CARRY SPACE NewLine");
    return allowed;
}
