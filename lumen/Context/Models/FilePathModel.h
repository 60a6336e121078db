// The model of file names and paths written in the text: an optional drive ("C:\") or network
// ("\\") prefix, folder names separated by backslashes and a file name, usually with a known
// extension. A reading whose body parses as a path has its separators and prefix fixed; every
// known extension its ending can spell gives a copy spelled with it. It has no dictionary and
// no language of its own.
#pragma once

#include <vector>

#include "lumen/Context/Models/Model.h"
#include "platform/Marrow/UnicodeString.h"

namespace Models {

class CFilePathModel : public CModel {
public:
    static const SModelKindTag Tag;
    explicit CFilePathModel(Context::CContextAnalyzer& analyzer);

    // At least 5 letters, the base test, and some letter may be "." or "\".
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    // max(word weight / 2 - 1, 0).
    int GetModelWeight(int length) const override;
    // 0, 0, 10, 30, 30, 40, 40 at min(length, 6); the flag is not read.
    int GetDictionaryPercent(int length, bool noDictionary) const override;
    // False without a cased Latin-script language of the model's kind in the text; the
    // language is chosen as the URL model chooses it.
    bool Prepare() override;
    // The base refinement; then a reading stays when its body (over 4 letters) parses as a
    // path and it has a prefix or spells a known extension; extension copies go in before it.
    void RefineVariants(CVariantList& list) override;
    // The doubtful mark on readings with a "." next to a space, then the base filter.
    void FilterFinalVariants() override;

    // The prefix step from letter i: whether it found a drive ("C:\", which adds 30 to the
    // share) or one or two backslashes; i moves past it and its letters are fixed.
    bool ReadPrefix(LineFrag::CContextVariant& variant, int& i) const;
    // The path check from letter i; narrows the letters. i outside the body is an internal
    // error.
    bool CheckPath(LineFrag::CContextVariant& variant, int i) const;
    // The copies of list[at] for every extension its ending spells, each with 20 more share and
    // its ending fixed, inserted before it; answers how many.
    int AddExtensionCopies(CVariantList& list, size_t at) const;
};

// The process-wide extension list (each of the 29 extensions followed by its upper-case
// form), filled by the module's initializer list and emptied when the module ends. Read-only
// in between.
const std::vector<Mrw::CUnicodeString>& FilePathExtensions();
void FillFilePathExtensions();
void ClearFilePathExtensions();

}  // namespace Models
