#include "lumen/Context/RasterFragmentComparator.h"

#include "lumen/LineFrag/ImageRecognizer.h"

namespace Context {

using LineFrag::CContextVariant;

void CRasterFragmentComparator::Attach(const CContextFragment* fragment, const CContextFragment* link)
{
    CFragmentComparator::Attach(fragment, link);
    m_word = fragment != nullptr ? ReadRasterWord(*fragment) : SRasterWordFacts{};
    m_globalGeometry.clear();
}

SRasterVariantFacts CRasterFragmentComparator::ChosenVariant(const CContextVariant& v, int i) const
{
    return ReadRecVariant(v.Letters[i].Arc, v.Letters[i].VariantIndex);
}

int32_t CRasterFragmentComparator::LetterHeight(const SRuleContext* context, bool capitalFallback) const
{
    if (context != nullptr && (context->flags & SRuleContext::Valid) != 0) return context->height;
    if (m_word.xHeight > 0 || !capitalFallback) return m_word.xHeight;
    return m_word.capitalHeight;
}

int CRasterFragmentComparator::NextFragmentLetter(const CContextVariant& v, int i) noexcept
{
    const CImageRecognizer* arc = v.Letters[i].Arc;
    int j = i + 1;
    while (j < v.Length && v.Letters[j].Arc == arc) ++j;
    return j;
}

int CRasterFragmentComparator::PairSide(const SRuleArgs& r) noexcept
{
    if (r.firstA == r.closingA && r.closingB == r.firstB + 1) return -1;
    if (r.firstB == r.closingB && r.closingA == r.firstA + 1) return 1;
    return 0;
}

int32_t CRasterFragmentComparator::SmallCapsBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::EnglishNumbersBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CuttedNarrowPunctBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::BadCacheCaseBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::MismatchedPunctBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::UnmodelSuperscriptBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::SansSerifOneBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::NumberApostropheWordBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::BadAbbreviationBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::TranslationGeometryBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::LocalGeometryBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::StructApprovedSubstitutionBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::IntegralCutBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::IntegralDotsBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::SuperscriptBonus(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::GlobalGeometryCompare(CDiffComparator&, const SRuleArgs&) { return 0; }
int32_t CRasterFragmentComparator::CapitalizationCompare(CDiffComparator&, const SRuleArgs&) { return 0; }

int32_t CRasterFragmentComparator::CutScore(const CContextVariant&, int, int) const { return 0; }
int32_t CRasterFragmentComparator::GlobalGeometryPenalty(const CContextVariant&) const { return 0; }

// ---- accessors -------------------------------------------------------------------------------

SRasterWordFacts CRasterFragmentComparator::ReadRasterWord(const CContextFragment&) const { return {}; }
SRasterArcFacts CRasterFragmentComparator::ReadRasterArc(const CImageRecognizer*) const { return {}; }
SRasterVariantFacts CRasterFragmentComparator::ReadRecVariant(const CImageRecognizer*, int) const { return {}; }
const CGraphemeSet* CRasterFragmentComparator::UserCacheGraphemes(int) const { return nullptr; }
bool CRasterFragmentComparator::StructuralRulesOff() const { return false; }
bool CRasterFragmentComparator::DontUseSuspiciousMergeCompare() const { return true; }
bool CRasterFragmentComparator::UseStructLindivDiffPatterns() const { return true; }
bool CRasterFragmentComparator::UseStructApprovedSubstitutionBonus() const { return true; }
bool CRasterFragmentComparator::UseEquivalentSticks() const { return false; }
int32_t CRasterFragmentComparator::StructSubstitutionBonus(const CContextVariant&) const { return 0; }
int32_t CRasterFragmentComparator::GlobalGeometryEstimate(const CContextVariant&, int32_t, uint32_t) const { return 0; }
int32_t CRasterFragmentComparator::LocalGeometryEstimate(const CContextVariant&, int32_t, uint32_t) const { return 0; }
int32_t CRasterFragmentComparator::CutHeuristicsValue(const CContextVariant&, int, int) const { return 0; }
int CRasterFragmentComparator::AbbreviationCount(const CContextVariant&) const { return 0; }

// ---- maps ----------------------------------------------------------------------------------

namespace {

using C = CRasterFragmentComparator;

const SRuleEntry kBonusEntries[] = {
    {RK_Bonus, u"SmallCapsBonus", &C::SmallCapsBonus},
    {RK_Bonus, u"EnglishNumbersBonus", &C::EnglishNumbersBonus},
    {RK_Bonus, u"CuttedNarrowPunctBonus", &C::CuttedNarrowPunctBonus},
    {RK_Bonus, u"BadCacheCaseBonus", &C::BadCacheCaseBonus},
    {RK_Bonus, u"MismatchedPunctBonus", &C::MismatchedPunctBonus},
    {RK_Bonus, u"UnmodelSuperscriptBonus", &C::UnmodelSuperscriptBonus},
    {RK_Bonus, u"SansSerifOneBonus", &C::SansSerifOneBonus},
    {RK_Bonus, u"NumberApostropheWordBonus", &C::NumberApostropheWordBonus},
    {RK_Bonus, u"BadAbbreviationBonus", &C::BadAbbreviationBonus},
    {RK_Bonus, u"BadTranslationBonus", &C::BadTranslationBonus},
    {RK_Bonus, u"TranslationGeometryBonus", &C::TranslationGeometryBonus},
    {RK_Bonus, u"LocalGeometryBonus", &C::LocalGeometryBonus},
    {RK_Bonus, u"StructApprovedSubstitutionBonus", &C::StructApprovedSubstitutionBonus},
    {},
};

const SRuleEntry kComparisonEntries[] = {
    {RK_Pair, u"LetterHeightCompare", &C::LetterHeightCompare},
    {RK_Pair, u"SmallCapsCompare", &C::SmallCapsCompare},
    {RK_Pair, u"ForeignDiacriticsCompare", &C::ForeignDiacriticsCompare},
    {RK_Pair, u"IlCompare", &C::IlCompare},
    {RK_Pair, u"SpanishExclCompare", &C::SpanishExclCompare},
    {RK_Pair, u"PunctIndexCompare", &C::PunctIndexCompare},
    {RK_Pair, u"RomanIICompare", &C::RomanIICompare},
    {RK_Pair, u"AbbreviationCompare", &C::AbbreviationCompare},
    {RK_Pair, u"WeightsCompare", &C::WeightsCompare},
    {RK_Pair, u"OLetterDigitCompare", &C::OLetterDigitCompare},
    {RK_Stretch, u"CacheCompare", &C::CacheCompare},
    {RK_Stretch, u"CutCompare", &C::CutCompare},
    {RK_Stretch, u"NotSpelledCutCompare", &C::NotSpelledCutCompare},
    {RK_Stretch, u"MergeCompare", &C::MergeCompare},
    {RK_Stretch, u"DotsCompare", &C::DotsCompare},
    {RK_Stretch, u"ICompare", &C::ICompare},
    {RK_Stretch, u"TwoStemCompare", &C::TwoStemCompare},
    {RK_Stretch, u"LiUCompare", &C::LiUCompare},
    {RK_Stretch, u"CuttedLRusCompare", &C::CuttedLRusCompare},
    {RK_Stretch, u"CuttedSlashCompare", &C::CuttedSlashCompare},
    {RK_Stretch, u"CldCompare", &C::CldCompare},
    {RK_Stretch, u"RnmCompare", &C::RnmCompare},
    {RK_Stretch, u"DiaeresisCompare", &C::DiaeresisCompare},
    {RK_Stretch, u"SuspiciousMergeCompare", &C::SuspiciousMergeCompare},
    {RK_Stretch, u"StructLinearDivisionCompare", &C::StructLinearDivisionCompare},
    {RK_Stretch, u"CuttedColonCompare", &C::CuttedColonCompare},
    {RK_Stretch, u"FilteredPunctCompare", &C::FilteredPunctCompare},
    {RK_Stretch, u"FilterCompare", &C::FilterCompare},
    {RK_Stretch, u"UkrainainFlexCompare", &C::UkrainainFlexCompare},
    {RK_Stretch, u"CuttedLigatureCompare", &C::CuttedLigatureCompare},
    {RK_Stretch, u"BadOpenBoundCompare", &C::BadOpenBoundCompare},
    {RK_Stretch, u"ParenthesisCompare", &C::ParenthesisCompare},
    {RK_Stretch, u"PseudoLigatureCompare", &C::PseudoLigatureCompare},
    {RK_Stretch, u"LigatureWithGapCompare", &C::LigatureWithGapCompare},
    {RK_Stretch, u"HliCompare", &C::HliCompare},
    {RK_Stretch, u"TwoStem1Compare", &C::TwoStem1Compare},
    {RK_Stretch, u"RomanIISansSerifCompare", &C::RomanIISansSerifCompare},
    {RK_Stretch, u"CuttedSmallFCompare", &C::CuttedSmallFCompare},
    {RK_Stretch, u"CapitalLCompare", &C::CapitalLCompare},
    {},
};

const SRuleEntry kVariantBonusEntries[] = {
    {RK_Bonus, u"IntegralCutBonus", &C::IntegralCutBonus},
    {RK_Bonus, u"IntegralDotsBonus", &C::IntegralDotsBonus},
    {RK_Bonus, u"SuperscriptBonus", &C::SuperscriptBonus},
    {},
};

// Asked in order when the rules leave two readings tied; the first non-zero answer decides.
const SRuleEntry kTieBreakEntries[] = {
    {RK_Pair, u"TrigrammsCompare", &C::TrigrammsCompare},
    {RK_Pair, u"GlobalGeometryCompare", &C::GlobalGeometryCompare},
    {RK_Pair, u"FirstPathCompare", &C::FirstPathCompare},
    {RK_Pair, u"EqualSpellCompare", &C::EqualSpellCompare},
    {RK_Pair, u"RomanNumbersCompare", &C::RomanNumbersCompare},
    {RK_Pair, u"UnexpectedDigitsCompare", &C::UnexpectedDigitsCompare},
    {RK_Pair, u"ListingLetterDigitCompare", &C::ListingLetterDigitCompare},
    {RK_Pair, u"CapitalizationCompare", &C::CapitalizationCompare},
    {RK_Pair, u"RightLangCompare1", &C::RightLangCompare1},
    {RK_Pair, u"DiacriticsCompare", &C::DiacriticsCompare},
    {RK_Pair, u"ConditionalGarbageCompare", &C::ConditionalGarbageCompare},
    {},
};

}  // namespace

const SRuleMap& CRasterFragmentComparator::BonusMap() const
{
    static const SRuleMap map{&CFragmentComparator::BonusMap(), kBonusEntries};
    return map;
}

const SRuleMap& CRasterFragmentComparator::ComparisonMap() const
{
    static const SRuleMap map{&CFragmentComparator::ComparisonMap(), kComparisonEntries};
    return map;
}

const SRuleMap& CRasterFragmentComparator::VariantBonusMap() const
{
    static const SRuleMap map{&CFragmentComparator::VariantBonusMap(), kVariantBonusEntries};
    return map;
}

const SRuleEntry* CRasterFragmentComparator::TieBreakTable() const { return kTieBreakEntries; }

}  // namespace Context
