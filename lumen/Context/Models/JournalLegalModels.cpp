#include "lumen/Context/Models/JournalLegalModels.h"

namespace Models {

using LineFrag::CContextVariant;

const SModelKindTag CJournalIndexModel::Tag{&typeid(CJournalIndexModel)};
const SModelKindTag CLegalRuleModel::Tag{&typeid(CLegalRuleModel)};

CJournalIndexModel::CJournalIndexModel(Context::CContextAnalyzer& analyzer)
    : CModel(LineFrag::EModelKind::JournalIndex, analyzer, nullptr, 0, nullptr)
{
    AddKindTag(&Tag);
}

bool CJournalIndexModel::CanAccept(const CContextVariant& variant) const
{
    return variant.Length >= 10 && CModel::CanAccept(variant);
}

bool CJournalIndexModel::Prepare() { return false; }

void CJournalIndexModel::RefineVariants(CVariantList& list) { CModel::RefineVariants(list); }

bool CJournalIndexModel::MatchesPattern(const CContextVariant&) { return false; }

CLegalRuleModel::CLegalRuleModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CModel(LineFrag::EModelKind::LegalRule, analyzer, language, 0, nullptr)
{
    AddKindTag(&Tag);
}

CLegalRuleModel::~CLegalRuleModel() = default;

bool CLegalRuleModel::CanAccept(const CContextVariant& variant) const
{
    return variant.Length >= 4 && CModel::CanAccept(variant);
}

bool CLegalRuleModel::Prepare() { return false; }

void CLegalRuleModel::RefineVariants(CVariantList& list) { CModel::RefineVariants(list); }

bool CLegalRuleModel::MatchRule(CContextVariant&) const { return false; }

}  // namespace Models
