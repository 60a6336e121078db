// The module tables that line fragments and left contexts read beyond the start-up constants:
// the global translation table and the side-bearing table, built for one test. Test code only.
#pragma once

#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/VidOvide/results/OverhangTable.h"

struct CLineFragmentTables {
    CLineFragmentTables()
    {
        CreateGlobalTranslationTable();
        BuildOverhangTable();
    }
    ~CLineFragmentTables()
    {
        DestroyOverhangTable();
        DestroyGlobalTranslationTable();
    }
    CLineFragmentTables(const CLineFragmentTables&) = delete;
    CLineFragmentTables& operator=(const CLineFragmentTables&) = delete;
};
