#include "lumen/Context/RasterFragmentComparator.h"

namespace Context {

int32_t CRasterFragmentComparator::LetterHeightCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::SmallCapsCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::ForeignDiacriticsCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::IlCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::SpanishExclCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::PunctIndexCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::RomanIICompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::AbbreviationCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::WeightsCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CacheCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CutCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::NotSpelledCutCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::MergeCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::DotsCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::ICompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::TwoStemCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::LiUCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CuttedLRusCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CuttedSlashCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CldCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::RnmCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::DiaeresisCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::SuspiciousMergeCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CuttedColonCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::FilteredPunctCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::FilterCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::UkrainainFlexCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CuttedLigatureCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::BadOpenBoundCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::ParenthesisCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::PseudoLigatureCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::LigatureWithGapCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::HliCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::TwoStem1Compare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::RomanIISansSerifCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CuttedSmallFCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CapitalLCompare(CDiffComparator&, const SRuleArgs&) { return 0; }

int32_t CRasterFragmentComparator::DotsValue(const LineFrag::CContextVariant&, int, int) const { return 0; }

}  // namespace Context
