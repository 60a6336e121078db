#include "lumen/Context/RasterFragmentComparator.h"

namespace Context {

int32_t CRasterFragmentComparator::StructLinearDivisionCompare(CDiffComparator&, const SRuleArgs&) { return 0; }

int32_t CRasterFragmentComparator::CompareDivisions(SDivisionRequest&) const { return 0; }

std::optional<int32_t> CRasterFragmentComparator::RunDivisionPattern(const SDivisionRequest&, int32_t, int32_t) const
{
    return std::nullopt;
}

void PrepareMergeRules() {}

}  // namespace Context
