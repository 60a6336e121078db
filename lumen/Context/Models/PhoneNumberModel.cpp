#include "lumen/Context/Models/PhoneNumberModel.h"

#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

const IRecognitionLanguage* FirstKindLanguage(const IRecognitionLanguage* language)
{
    if (language == nullptr || (language->GetFlags() & LF_SecondKind) != 0) MRW_INTERNAL_ERROR();
    return language;
}

}  // namespace

const SModelKindTag CPhoneNumberModel::Tag{&typeid(CPhoneNumberModel)};

CPhoneNumberModel::CPhoneNumberModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CModel(LineFrag::EModelKind::PhoneNumber, analyzer, FirstKindLanguage(language), 2, nullptr)
{
    AddKindTag(&Tag);
}

CPhoneNumberModel::~CPhoneNumberModel() { m_phoneDigits.Empty(); }

int CPhoneNumberModel::GetModelWeight(int length) const
{
    static const int weights[8] = {1, 1, 1, 3, 6, 11, 14, 17};
    return weights[length < 0 ? 0 : length > 7 ? 7 : length];
}

bool CPhoneNumberModel::Prepare() { return false; }

void CPhoneNumberModel::RefineVariants(CVariantList& list) { CModel::RefineVariants(list); }

void CPhoneNumberModel::AddNumberForms(const CContextVariant&, int, CVariantList&) const {}

bool CPhoneNumberModel::AddDigitRun(const CContextVariant&, int, int, CVariantList&) const { return false; }

}  // namespace Models
