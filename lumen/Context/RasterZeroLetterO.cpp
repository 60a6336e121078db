#include "lumen/Context/RasterFragmentComparator.h"

namespace Context {

int32_t CRasterFragmentComparator::OLetterDigitCompare(CDiffComparator&, const SRuleArgs&) { return 0; }

int CRasterFragmentComparator::ZeroWidthConsistency(const LineFrag::CContextVariant&) const { return 0; }
int CRasterFragmentComparator::TrailingZeroGroupLength(const LineFrag::CContextVariant&) const { return 0; }
int CRasterFragmentComparator::MixedZeroPenalty(const LineFrag::CContextVariant&) const { return 0; }
int CRasterFragmentComparator::RateOShape(const SOStatistics&, int32_t, int32_t, const Mrw::rational&, bool, bool)
{
    return 0;
}

}  // namespace Context
