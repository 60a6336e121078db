#include "lumen/Context/Models/URLModel.h"

namespace Models {

const SModelKindTag CURLModel::Tag{&typeid(CURLModel)};

CURLModel::CURLModel(Context::CContextAnalyzer& analyzer)
    : CModel(LineFrag::EModelKind::URL, analyzer, nullptr, 0, nullptr)
{
    AddKindTag(&Tag);
}

CURLModel::~CURLModel() = default;

int CURLModel::GetDictionaryPercent(int, bool) const { return 0; }
bool CURLModel::Prepare() { return false; }
void CURLModel::RefineVariants(CVariantList& list) { list.clear(); }
bool CURLModel::Parse(CVariantList&, size_t) { return false; }
int16_t CURLModel::ChooseEnglishLanguage() { return 0; }

}  // namespace Models
