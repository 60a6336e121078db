#include "lumen/Training/PatternProperties.h"

#include <cstring>

#include "lumen/Training/InsertSymbolDlg.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/DibBitmap.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

using GANTRY::CDataExchange;
using GANTRY::IDialogWindow;

namespace {

const Mrw::CMessage& MultipleSelectionMessage() {
    static const Mrw::CMessage message(u"MSG_LU_USER_PATTERN_MULTIPLE_SELECTION_IN_EDITOR", 0);
    return message;
}

// The colour of a pixel of a bitmap of 1, 4, 8, 24 or 32 bits, as 0x00RRGGBB.
uint32_t DibPixel(const CDibBitmap& dib, int x, int y) {
    const int row = dib.IsBottomUp() ? dib.Height() - 1 - y : y;
    const uint8_t* bits = dib.Bits().data() + static_cast<size_t>(row) * dib.Stride();
    const int bpp = dib.BitsPerPixel();
    if (bpp == 24 || bpp == 32) {
        const uint8_t* p = bits + static_cast<size_t>(x) * (bpp / 8);
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    if (bpp != 1 && bpp != 4 && bpp != 8) MRW_INTERNAL_ERROR();
    const int bit = x * bpp;
    const int index = (bits[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
    const std::vector<uint8_t>& info = dib.InfoBlock();
    const size_t at = 40 + static_cast<size_t>(index) * 4;
    if (at + 3 > info.size()) MRW_INTERNAL_ERROR();
    return (uint32_t{info[at + 2]} << 16) | (uint32_t{info[at + 1]} << 8) | info[at];
}

}  // namespace

GANTRY::CBitmapPtr ToLayerBitmap(const CDibBitmap& dib) {
    auto out = std::make_shared<GANTRY::CDibBitmap>(dib.Width(), dib.Height());
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x) out->SetPixel(x, y, DibPixel(dib, x, y));
    return out;
}

GANTRY::CBitmapPtr PatternPicture(IUserPatternItem& item, int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    Mrw::CPtr<CDibBitmap> dib = item.GetBitmap(width, height);
    return dib ? ToLayerBitmap(*dib) : nullptr;
}

CPatternPropertiesDialog::CPatternPropertiesDialog(IUserPattern& cache, std::vector<PatternListItem*> items,
                                                   const Mrw::CUnicodeString& face, int points)
    : m_cache(cache), m_items(std::move(items)), m_face(face), m_points(points) {
    if (m_items.empty()) MRW_INTERNAL_ERROR();
    for (PatternListItem* item : m_items) {
        if (item == nullptr || !item->pattern) MRW_INTERNAL_ERROR();
        m_flags.push_back(item->pattern->GetFlags());
    }
    m_original = m_flags;
}

CPatternPropertiesDialog::~CPatternPropertiesDialog() { DestroyWindow(); }

bool CPatternPropertiesDialog::OnInitDialog() {
    IDialogWindow& w = Window();
    const bool single = m_items.size() == 1;
    if (single) {
        const GANTRY::CRect r = w.GetControlRect(kImage);
        m_bitmap = PatternPicture(*m_items[0]->pattern, r.Width(), r.Height());
        w.SetImage(kImage, m_bitmap);
    } else {
        w.SetText(kImage, std::u16string(MultipleSelectionMessage().UnicodeStr().View()));
    }
    m_name.Subclass(w, kName);
    m_name.SetNeighbours(kNameNeighbour, kInsertSymbol);
    m_name.AdjustSize();
    if (!m_face.IsEmpty()) m_name.SetNameFont(m_face, m_points);
    for (int id : {static_cast<int>(kName), static_cast<int>(kNameNeighbour), static_cast<int>(kInsertSymbol)}) {
        w.Enable(id, single);
        // A disabled control cannot keep the focus: it goes to the default button.
        if (!single && w.GetFocus() == id) w.SetFocus(Mrw::IDOK);
    }
    return CDialog::OnInitDialog();
}

int CPatternPropertiesDialog::CommonState(int bit) const {
    size_t with = 0;
    for (int flags : m_flags) with += (flags & bit) != 0;
    return with == m_flags.size() ? 1 : with == 0 ? 0 : 2;
}

void CPatternPropertiesDialog::ExchangeStyleCheck(CDataExchange& dx, int id, int bit) {
    IDialogWindow& w = dx.Window();
    int state = CommonState(bit);
    if (!dx.IsSaving()) {
        if (state == 2) w.SetTriState(id, true);
        w.SetCheck(id, state);
    } else {
        state = w.GetCheck(id);
    }
    if (state < 0 || state > 2) MRW_INTERNAL_ERROR();
    if (state == 2) return;
    for (int& flags : m_flags) flags = state == 1 ? flags | bit : flags & ~bit;
}

void CPatternPropertiesDialog::ExchangePosition(CDataExchange& dx) {
    constexpr int sub = USER_PATTERN_ITEM_SUBSCRIPT, super = USER_PATTERN_ITEM_SUPERSCRIPT;
    IDialogWindow& w = dx.Window();
    int subState = CommonState(sub), superState = CommonState(super);
    if (subState == 1 && superState == 1) MRW_INTERNAL_ERROR();
    if (!dx.IsSaving()) {
        // Mixed on one side with none on the other: both show mixed, so that neither box
        // claims that the other position is absent everywhere.
        if (superState == 2) {
            if (subState != 0) MRW_INTERNAL_ERROR();
            subState = 2;
        } else if (subState == 2) {
            if (superState != 0) MRW_INTERNAL_ERROR();
            superState = 2;
        }
        for (auto [id, state] : {std::pair{static_cast<int>(kSubscript), subState},
                                 std::pair{static_cast<int>(kSuperscript), superState}}) {
            if (state == 2) w.SetTriState(id, true);
            w.SetCheck(id, state);
        }
        return;
    }
    subState = w.GetCheck(kSubscript);
    superState = w.GetCheck(kSuperscript);
    if (subState < 0 || subState > 2 || superState < 0 || superState > 2) MRW_INTERNAL_ERROR();
    for (int& flags : m_flags) {
        if (subState == 1) flags = (flags & ~(sub | super)) | sub;
        else if (superState == 1) flags = (flags & ~(sub | super)) | super;
        else if (subState == 0 && superState == 0) flags &= ~(sub | super);
    }
}

void CPatternPropertiesDialog::ExchangeName(CDataExchange& dx) {
    if (!m_name.IsSubclassed()) MRW_INTERNAL_ERROR();
    IDialogWindow& w = dx.Window();
    PatternListItem& item = *m_items[0];
    if (!dx.IsSaving()) {
        w.SetText(kName, item.name);
        return;
    }
    const std::u16string text = w.GetText(kName);
    if (text == item.name) return;
    if (text.empty()) dx.Fail(kName);
    // The cache's own name check, without touching the pattern: the name is applied in the
    // save step only, so a refused name leaves the pattern as it was.
    int grapheme = 0;
    if (!ResolvePatternGrapheme(Mrw::CUnicodeString(text), grapheme)) dx.Fail(kName);
    item.name = text;
    m_changed = true;
}

void CPatternPropertiesDialog::Save(CDataExchange& dx) {
    for (size_t i = 0; i < m_items.size(); ++i) {
        PatternListItem& item = *m_items[i];
        if (item.pattern->GetName().View() != std::u16string_view(item.name)) {
            if (!item.pattern->SetName(Mrw::CUnicodeString(item.name))) dx.Fail(kName);
            m_changed = true;
        }
        if (m_flags[i] != m_original[i]) {
            item.pattern->SetFlags(m_flags[i], m_original[i] | m_flags[i]);
            m_original[i] = m_flags[i];
            m_changed = true;
        }
    }
}

void CPatternPropertiesDialog::DoDataExchange(CDataExchange& dx) {
    ExchangeStyleCheck(dx, kItalic, USER_PATTERN_ITEM_ITALIC);
    ExchangeStyleCheck(dx, kBold, USER_PATTERN_ITEM_BOLD);
    ExchangePosition(dx);
    if (m_items.size() == 1) ExchangeName(dx);
    if (dx.IsSaving()) Save(dx);
}

void CPatternPropertiesDialog::KeepPositionsExclusive(int clicked, int other) {
    IDialogWindow& w = Window();
    const int state = w.GetCheck(clicked);
    if (state == 2) w.SetTriState(other, true);
    w.SetCheck(other, state == 2 ? 2 : 0);
}

void CPatternPropertiesDialog::OnCommand(int id, int code) {
    if (code == 0 && id == kSubscript) {
        KeepPositionsExclusive(kSubscript, kSuperscript);
    } else if (code == 0 && id == kSuperscript) {
        KeepPositionsExclusive(kSuperscript, kSubscript);
    } else if (code == 0 && id == kInsertSymbol) {
        InsertSymbol(PatternNameCharacters(), *this, kName);
        Window().SetDefaultButton(Mrw::IDOK);
    } else {
        CDialog::OnCommand(id, code);
    }
}
