// What the module's start-up builds before most of its parts can run, for the environments of
// the test binaries: the grapheme-set pages, the translation pool (and, when asked, the global
// translation table), the message identifiers unless the engine's static start-up built them,
// and the start-up constants. Test code only.
#pragma once

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/MessageIds.h"

namespace testenv {

class CStartupTables {
public:
    void Build(bool globalTable = false) {
        m_globalTable = globalTable;
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
        if (m_globalTable) CreateGlobalTranslationTable();
        // The identifiers may come built with the engine's static start-up.
        m_ids = !ERR_LU_MB_INVALID_FILE.IsBuilt();
        if (m_ids) BuildMessageIds();
        Lumen::BuildStartupConstants();
    }
    // Takes down what Build made, last first.
    void Destroy() {
        Lumen::DestroyStartupConstants();
        if (m_ids) DestroyMessageIds();
        if (m_globalTable) DestroyGlobalTranslationTable();
        DestroyTranslationPool();
        CGraphemeSet::ReleaseAllocator();
    }

private:
    bool m_ids = false, m_globalTable = false;
};

}  // namespace testenv
