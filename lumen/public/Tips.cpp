// Tips to the host.
#include "lumen/public/Tips.h"

#include "lumen/engine/ConfigValues.h"

void CTipSender::Send(int code, int blockIndex, const Mrw::CUnicodeString& text) {
    const CTipBlock& block = m_blocks[blockIndex];
    if (block.styleFlags & 0x4) {
        switch (code) {
        case 4: code = 5; break;
        case 5: code = 4; break;
        case 6: code = 7; break;
        case 7: code = 6; break;
        default: break;
        }
    }
    if (!m_callback) return;
    if (setupDisableRecognizerTips->Get()) return;
    Mrw::CMemoryManagerSwitcher switcher(m_manager);
    m_callback->OnTip(code, blockIndex, text);
}

void CTipSender::CheckResolutions() {
    for (int i = 0; i < m_blocks.GetSize(); ++i) {
        const CTipBlock& b = m_blocks[i];
        if (b.xDpi > 600 || b.yDpi > 600) Send(TIP_HIGH_RESOLUTION, i);
        if (b.xDpi < 300 || b.yDpi < 300) Send(TIP_LOW_RESOLUTION, i);
    }
}

void CTipSender::CheckFlaggedObjects() {
    for (int i = 0; i < m_blocks.GetSize(); ++i)
        if (m_blocks[i].flaggedObjects > 5) Send(TIP_MANY_FLAGGED_OBJECTS, i);
}

void CTipSender::CheckUserPatterns() {
    for (int i = 0; i < m_blocks.GetSize(); ++i) {
        const CTipBlock& b = m_blocks[i];
        if (b.styleFlags & 0x10000) continue;
        if (!b.userPatterns || !b.userPatterns->HasPatterns()) continue;
        if (!b.userPatterns->HasUsedPatternOfTextType(b.textType)) Send(TIP_USER_PATTERNS_DO_NOT_FIT, i);
    }
}
