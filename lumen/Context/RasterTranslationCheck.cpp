#include "lumen/Context/RasterFragmentComparator.h"

namespace Context {

int32_t CRasterFragmentComparator::BadTranslationBonus(CDiffComparator&, const SRuleArgs&) { return 0; }

bool CRasterFragmentComparator::HasCharacterConflict(const LineFrag::CContextVariant&, int, char16_t) const
{
    return false;
}

}  // namespace Context
