#include "lumen/Context/Models/RomanNumberModel.h"

namespace Models {

using LineFrag::CContextVariant;

const SModelKindTag CRomanNumberModel::Tag{&typeid(CRomanNumberModel)};

CRomanNumberModel::CRomanNumberModel(Context::CContextAnalyzer& analyzer)
    : CModel(LineFrag::EModelKind::RomanNumber, analyzer, nullptr, 0, nullptr)
{
    AddKindTag(&Tag);
}

CRomanNumberModel::~CRomanNumberModel()
{
    m_endings.clear();
    m_romanDigits.Empty();
}

int CRomanNumberModel::GetModelWeight(int length) const
{
    static const int weights[8] = {0, 2, 5, 7, 9, 13, 16, 19};
    return weights[length < 0 ? 0 : length > 7 ? 7 : length];
}

bool CRomanNumberModel::Prepare() { return false; }

void CRomanNumberModel::RefineVariants(CVariantList& list) { CModel::RefineVariants(list); }

bool CRomanNumberModel::TestVariant(CContextVariant&, bool) const { return false; }

bool CRomanNumberModel::ServesLanguage(uint16_t id) const { return m_servedLanguages.test(id); }

}  // namespace Models
