#include "lumen/Context/Models/DigitWordModels.h"

#include "platform/Marrow/Exception.h"
#include "lumen/public/TextLanguage.h"

namespace Models {

using LineFrag::CContextVariant;

const SModelKindTag CMixedWithDigitsModel::Tag{&typeid(CMixedWithDigitsModel)};
const SModelKindTag CInnerDigitsModel::Tag{&typeid(CInnerDigitsModel)};

namespace {

const IRecognitionLanguage* Checked(const IRecognitionLanguage* language)
{
    if (language == nullptr) MRW_INTERNAL_ERROR();
    return language;
}

int SecondKindOf(const IRecognitionLanguage* language) { return (Checked(language)->GetFlags() & LF_SecondKind) != 0; }

}  // namespace

CMixedWithDigitsModel::CMixedWithDigitsModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language0,
                                             const IRecognitionLanguage* language1)
    : CModel(LineFrag::EModelKind::MixedWithDigits, analyzer, language0 == language1 ? Checked(language0) : nullptr,
             SecondKindOf(language0), nullptr),
      m_languages{language0, Checked(language1)}
{
    if (SecondKindOf(language1) != SecondKindOf(language0)) MRW_INTERNAL_ERROR();
    AddKindTag(&Tag);
}

CMixedWithDigitsModel::~CMixedWithDigitsModel() = default;

bool CMixedWithDigitsModel::CanAccept(const CContextVariant& variant) const
{
    return variant.Length >= 5 && CModel::CanAccept(variant);
}

bool CMixedWithDigitsModel::IsCaseSensitive() const { return true; }

bool CMixedWithDigitsModel::Prepare() { return false; }

void CMixedWithDigitsModel::RefineVariants(CVariantList& list) { CModel::RefineVariants(list); }

bool CMixedWithDigitsModel::SplitVariant(CContextVariant&, int, int) const { return false; }

CInnerDigitsModel::CInnerDigitsModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CMixedWithDigitsModel(analyzer, language, language)
{
    if (SecondKindOf(language) != 0) MRW_INTERNAL_ERROR();
    AddKindTag(&Tag);
}

}  // namespace Models
