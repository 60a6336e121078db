#include "lumen/Context/Models/FilePathModel.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "lumen/Context/Models/NumberModel.h"
#include "lumen/Context/Models/URLModel.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

constexpr int kPercents[7] = {0, 0, 10, 30, 30, 40, 40};
constexpr int kDriveShare = 30;
constexpr int kExtensionShare = 20;

// The basic Latin letters, the digits and "~ - _".
const Mrw::CUnicodeSet& PathCharacters() { return ConstantCharacters("FilePathCharacters"); }
const Mrw::CUnicodeSet& DriveLetters() { return ConstantCharacters("LatinLetterCharacters"); }

bool Offers(const CContextVariant& v, int i, char16_t c)
{
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (*p == c) return true;
    return false;
}

bool OffersAny(const CContextVariant& v, int i, const Mrw::CUnicodeSet& set)
{
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (set.Has(*p)) return true;
    return false;
}

void Write(CContextVariant& v, int i, char16_t c)
{
    const char16_t text[2] = {c, 0};
    v.SetLetterText(i, text);
}

// Keeps letter i's characters in set; whether any was left (the letter is untouched if none).
bool Narrow(CContextVariant& v, int i, const Mrw::CUnicodeSet& set)
{
    std::u16string kept;
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (set.Has(*p)) kept.push_back(*p);
    if (kept.empty()) return false;
    v.SetLetterText(i, kept.c_str());
    return true;
}

std::mutex extensionsLock;
std::vector<Mrw::CUnicodeString> extensions;

}  // namespace

const std::vector<Mrw::CUnicodeString>& FilePathExtensions() { return extensions; }

void FillFilePathExtensions()
{
    const std::lock_guard<std::mutex> lock(extensionsLock);
    extensions.clear();
    for (const Mrw::CUnicodeString& e : Lumen::ModuleConstants().Get<Lumen::CWordList>("FilePathExtensions")) {
        if (e.IsEmpty()) break;
        extensions.push_back(e);
        Mrw::CUnicodeString upper = e;
        for (int k = 0; k < upper.Length(); ++k) upper.SetAt(k, UnicodeLangInfo::MakeUpper(upper[k], -1, 0));
        extensions.push_back(upper);
    }
}

void ClearFilePathExtensions()
{
    const std::lock_guard<std::mutex> lock(extensionsLock);
    extensions.clear();
    extensions.shrink_to_fit();
}

const SModelKindTag CFilePathModel::Tag{&typeid(CFilePathModel)};

CFilePathModel::CFilePathModel(Context::CContextAnalyzer& analyzer)
    : CModel(LineFrag::EModelKind::FilePath, analyzer, nullptr, 0, nullptr)
{
    AddKindTag(&Tag);
}

bool CFilePathModel::CanAccept(const CContextVariant& variant) const
{
    if (variant.Length < 5 || !CModel::CanAccept(variant)) return false;
    for (int i = 0; i < variant.Length; ++i)
        if (Offers(variant, i, u'.')) return true;
    for (int i = 0; i < variant.Length; ++i)
        if (Offers(variant, i, u'\\')) return true;
    return false;
}

int CFilePathModel::GetModelWeight(int length) const { return std::max(WordWeight(length) / 2 - 1, 0); }

int CFilePathModel::GetDictionaryPercent(int length, bool) const { return kPercents[std::clamp(length, 0, 6)]; }

bool CFilePathModel::Prepare()
{
    if (!HasLatinCasedLanguage(m_analyzer, m_secondKind)) return false;
    m_languageId = CURLModel::ChooseEnglishLanguage();
    m_nonWord = true;
    CollectPunctuationSets();
    // "." separates the name from its extension and is never a name character.
    if (PathCharacters().Has(u'.')) MRW_INTERNAL_ERROR();
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    body |= PathCharacters();
    body.Add(Mrw::CUnicodeString(u"\\:."));
    return CModel::Prepare();
}

bool CFilePathModel::ReadPrefix(CContextVariant& v, int& i) const
{
    const int end = v.CoreEnd;
    if (i < end && Offers(v, i, u'\\')) {
        Write(v, i++, u'\\');
        if (i < end && Offers(v, i, u'\\')) Write(v, i++, u'\\');
        return true;
    }
    if (i + 2 >= end || !OffersAny(v, i, DriveLetters()) || !Offers(v, i + 1, u':') || !Offers(v, i + 2, u'\\'))
        return false;
    Narrow(v, i, DriveLetters());
    Write(v, i + 1, u':');
    Write(v, i + 2, u'\\');
    i += 3;
    v.DictionaryWeight = int16_t(v.DictionaryWeight + kDriveShare);
    return true;
}

bool CFilePathModel::CheckPath(CContextVariant& v, int i) const
{
    const int end = v.CoreEnd;
    if (i < v.CoreBegin || i >= end) MRW_INTERNAL_ERROR();
    int last = i, separators = 0;
    for (int k = i; k < end; ++k) {
        if (Offers(v, k, u'.')) {
            if (k >= 2 && Offers(v, k - 2, u'.')) return false;
            Write(v, k, u'.');
        } else if (Offers(v, k, u'\\')) {
            if (k >= 1 && Offers(v, k - 1, u'\\')) return false;
            Write(v, k, u'\\');
            last = k + 1;
            ++separators;
        } else if (!Narrow(v, k, PathCharacters())) {
            return false;
        }
    }
    // A path of folders only.
    if (last == end) return separators >= 2;
    if (Offers(v, last, u'.') || Offers(v, end - 1, u'.')) return false;
    for (int k = last; k + 1 < end; ++k)
        if (Offers(v, k, u'.') && Offers(v, k + 1, u'.')) return false;
    return true;
}

int CFilePathModel::AddExtensionCopies(CVariantList& list, size_t at) const
{
    int made = 0;
    for (const Mrw::CUnicodeString& e : FilePathExtensions()) {
        const CContextVariant& v = list[at];
        const int begin = v.CoreBegin, p = v.CoreEnd - e.Length();
        if (p <= begin || !Offers(v, p - 1, u'.')) continue;
        bool spelled = true;
        for (int k = 0; k < e.Length() && spelled; ++k) spelled = Offers(v, p + k, e[k]);
        if (!spelled) continue;
        CContextVariant copy(v);
        copy.DictionaryWeight = int16_t(copy.DictionaryWeight + kExtensionShare);
        Write(copy, p - 1, u'.');
        for (int k = 0; k < e.Length(); ++k) Write(copy, p + k, e[k]);
        list.insert(list.begin() + std::ptrdiff_t(at), std::move(copy));
        ++at;
        ++made;
    }
    return made;
}

void CFilePathModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    for (size_t at = 0; at < list.size();) {
        CContextVariant& v = list[at];
        bool keep = false;
        if (v.CoreEnd - v.CoreBegin > 4) {
            int i = v.CoreBegin;
            const bool prefix = ReadPrefix(v, i);
            if (CheckPath(v, i)) {
                const int copies = AddExtensionCopies(list, at);
                at += size_t(copies);
                if (copies > 0 || prefix) {
                    CContextVariant& kept = list[at];
                    kept.ShortestPiece = int16_t(std::min<int>(kept.ShortestPiece, 4));
                    keep = true;
                }
            }
        }
        if (keep) ++at;
        else list.erase(list.begin() + std::ptrdiff_t(at));
    }
}

void CFilePathModel::FilterFinalVariants()
{
    MarkDotsNextToSpaces(m_variants);
    CModel::FilterFinalVariants();
}

}  // namespace Models
