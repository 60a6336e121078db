// The case-class sets, from the character library's letter cases over the BMP.
#include "lumen/Context/CaseClassSets.h"

#include <atomic>

#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

Mrw::CUnicodeSet g_sets[kCaseClassSetCount];
std::atomic<bool> g_built{false};

}  // namespace

void InitCaseClassSets() {
    if (g_built.load(std::memory_order_acquire)) return;
    Mrw::CUnicodeSet byCase[4];
    // The character library keeps the letters of each case over the BMP already; every other
    // code unit (unassigned, surrogate and private-use ones included) is of undefined case.
    byCase[UnicodeLangInfo::CC_Lower] = UnicodeLangInfo::LowercaseLetters;
    byCase[UnicodeLangInfo::CC_Upper] = UnicodeLangInfo::UppercaseLetters;
    byCase[UnicodeLangInfo::CC_Title] = UnicodeLangInfo::TitlecaseLetters;
    byCase[UnicodeLangInfo::CC_Undefined].AddRange(0, 0xFFFF);
    for (int c = UnicodeLangInfo::CC_Lower; c <= UnicodeLangInfo::CC_Title; ++c)
        byCase[UnicodeLangInfo::CC_Undefined] -= byCase[c];
    for (int m = 0; m < kCaseClassSetCount; ++m) {
        g_sets[m].Empty();
        for (int c = 0; c < 4; ++c)
            if (m & (1 << c)) g_sets[m] |= byCase[c];
    }
    g_built.store(true, std::memory_order_release);
}

bool CaseClassSetsBuilt() { return g_built.load(std::memory_order_acquire); }

const Mrw::CUnicodeSet& GetCaseClassSet(int mask) {
    MRW_ASSERT(mask >= 0 && mask < kCaseClassSetCount);
    MRW_ASSERT(CaseClassSetsBuilt());
    return g_sets[mask];
}

}  // namespace Lumen
