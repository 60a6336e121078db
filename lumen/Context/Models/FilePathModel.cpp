#include "lumen/Context/Models/FilePathModel.h"

namespace Models {

const SModelKindTag CFilePathModel::Tag{&typeid(CFilePathModel)};

CFilePathModel::CFilePathModel(Context::CContextAnalyzer& analyzer)
    : CModel(LineFrag::EModelKind::FilePath, analyzer, nullptr, 0, nullptr)
{
    AddKindTag(&Tag);
}

bool CFilePathModel::CanAccept(const LineFrag::CContextVariant&) const { return false; }
int CFilePathModel::GetModelWeight(int) const { return 0; }
int CFilePathModel::GetDictionaryPercent(int, bool) const { return 0; }
bool CFilePathModel::Prepare() { return false; }
void CFilePathModel::RefineVariants(CVariantList& list) { list.clear(); }
void CFilePathModel::FilterFinalVariants() { CModel::FilterFinalVariants(); }
bool CFilePathModel::ReadPrefix(LineFrag::CContextVariant&, int&) const { return false; }
bool CFilePathModel::CheckPath(LineFrag::CContextVariant&, int) const { return false; }
int CFilePathModel::AddExtensionCopies(CVariantList&, size_t) const { return 0; }

const std::vector<Mrw::CUnicodeString>& FilePathExtensions()
{
    static const std::vector<Mrw::CUnicodeString> none;
    return none;
}
void FillFilePathExtensions() {}
void ClearFilePathExtensions() {}

}  // namespace Models
