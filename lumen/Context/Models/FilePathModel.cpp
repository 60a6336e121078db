/*
 * Recognizes file names and paths by parsing letters that may each have several alternatives.
 * Prepare admits the path characters, and RefineVariants then takes each reading through
 * ReadPrefix, CheckPath and AddExtensionCopies, in that order, and erases those that fail. The
 * extension list is shared by the whole process and must be filled before refinement, or only
 * prefixed paths survive.
 */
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

// Indexed by the length clamped to 0..6, so a length of 8 reads the last entry, 40.
constexpr int kPercents[7] = {0, 0, 10, 30, 30, 40, 40};
constexpr int kDriveShare = 30;
constexpr int kExtensionShare = 20;

// The basic Latin letters, the digits and "~ - _".
const Mrw::CUnicodeSet& PathCharacters() { return ConstantCharacters("FilePathCharacters"); }
const Mrw::CUnicodeSet& DriveLetters() { return ConstantCharacters("LatinLetterCharacters"); }

std::mutex extensionsLock;
std::vector<Mrw::CUnicodeString> extensions;

}  // namespace

const std::vector<Mrw::CUnicodeString>& FilePathExtensions() { return extensions; }

void FillFilePathExtensions()
{
    const std::lock_guard<std::mutex> lock(extensionsLock);
    // Emptying the list first makes a second fill replace the entries instead of doubling them.
    extensions.clear();
    for (const Mrw::CUnicodeString& e : Lumen::ModuleConstants().Get<Lumen::CWordList>("FilePathExtensions")) {
        // An empty word ends the list, and whatever follows it is not read.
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
    // Five letters is also the least that RefineVariants looks at, where the body must be longer
    // than 4.
    if (variant.Length < 5 || !CModel::CanAccept(variant)) return false;
    for (int i = 0; i < variant.Length; ++i)
        if (HasCandidate(variant, i, u'.')) return true;
    for (int i = 0; i < variant.Length; ++i)
        if (HasCandidate(variant, i, u'\\')) return true;
    return false;
}

// A word weight of 10 gives 10 / 2 - 1 = 4; weights below 4 give 0, the lower bound keeping the
// result from going negative.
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

// Takes at most two backslashes. A third is left for CheckPath, which refuses it because the
// letter before it is a backslash.
bool CFilePathModel::ReadPrefix(CContextVariant& v, int& i) const
{
    const int end = v.CoreEnd;
    if (i < end && HasCandidate(v, i, u'\\')) {
        WriteLetter(v, i++, u'\\');
        if (i < end && HasCandidate(v, i, u'\\')) WriteLetter(v, i++, u'\\');
        return true;
    }
    // All three letters are tested before any is changed, so a failed drive leaves the reading and
    // i as they were.
    if (i + 2 >= end || !HasCandidateIn(v, i, DriveLetters()) || !HasCandidate(v, i + 1, u':') || !HasCandidate(v, i + 2, u'\\'))
        return false;
    NarrowLetterIfAny(v, i, DriveLetters());
    WriteLetter(v, i + 1, u':');
    WriteLetter(v, i + 2, u'\\');
    i += 3;
    v.DictionaryWeight = int16_t(v.DictionaryWeight + kDriveShare);
    return true;
}

bool CFilePathModel::CheckPath(CContextVariant& v, int i) const
{
    const int end = v.CoreEnd;
    if (i < v.CoreBegin || i >= end) MRW_INTERNAL_ERROR();
    // last is where the file name starts, one past the latest backslash. If it reaches end there
    // is no file name, and two separators after the prefix are needed: "\\srv\share\" has two and
    // stays, "\\srv\" has one and goes.
    int last = i, separators = 0;
    for (int k = i; k < end; ++k) {
        if (HasCandidate(v, k, u'.')) {
            // Refuses dots two letters apart, as in "a.b.txt"; "ab.cd.txt" passes with its dots
            // three apart. Adjacent dots slip through here and are caught by the last loop.
            if (k >= 2 && HasCandidate(v, k - 2, u'.')) return false;
            WriteLetter(v, k, u'.');
        } else if (HasCandidate(v, k, u'\\')) {
            if (k >= 1 && HasCandidate(v, k - 1, u'\\')) return false;
            WriteLetter(v, k, u'\\');
            last = k + 1;
            // Whatever is neither "." nor a backslash must narrow to a path character, so a ":"
            // after the prefix fails the path.
            ++separators;
        } else if (!NarrowLetterIfAny(v, k, PathCharacters())) {
            return false;
        }
    }
    // A path of folders only.
    if (last == end) return separators >= 2;
    if (HasCandidate(v, last, u'.') || HasCandidate(v, end - 1, u'.')) return false;
    for (int k = last; k + 1 < end; ++k)
        if (HasCandidate(v, k, u'.') && HasCandidate(v, k + 1, u'.')) return false;
    return true;
}

int CFilePathModel::AddExtensionCopies(CVariantList& list, size_t at) const
{
    int made = 0;
    for (const Mrw::CUnicodeString& e : FilePathExtensions()) {
        // Fetched again on each pass, because the insertion below may move the list's storage and
        // shifts the reading to at + 1.
        const CContextVariant& v = list[at];
        // p is where the extension would begin: for "notes.doc" and "doc", 9 - 3 = 6, with the dot
        // at 5. Requiring p > begin keeps the dot inside the body.
        const int begin = v.CoreBegin, p = v.CoreEnd - e.Length();
        if (p <= begin || !HasCandidate(v, p - 1, u'.')) continue;
        bool spelled = true;
        for (int k = 0; k < e.Length() && spelled; ++k) spelled = HasCandidate(v, p + k, e[k]);
        if (!spelled) continue;
        // The copy inherits a drive's 30, so with the extension it reaches 50. Letters that allow
        // both cases, as in "d|D", match both forms in the list and give two copies.
        CContextVariant copy(v);
        copy.DictionaryWeight = int16_t(copy.DictionaryWeight + kExtensionShare);
        WriteLetter(copy, p - 1, u'.');
        for (int k = 0; k < e.Length(); ++k) WriteLetter(copy, p + k, e[k]);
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
        // More than 4 letters also guarantees that a prefix, at most 3 long, leaves i inside the
        // body, as CheckPath demands.
        if (v.CoreEnd - v.CoreBegin > 4) {
            int i = v.CoreBegin;
            const bool prefix = ReadPrefix(v, i);
            if (CheckPath(v, i)) {
                const int copies = AddExtensionCopies(list, at);
                // Skips the new copies so that they are not refined again, and returns to the
                // original reading; v may no longer be valid after the insertions.
                at += size_t(copies);
                if (copies > 0 || prefix) {
                    CContextVariant& kept = list[at];
                    kept.ShortestPiece = int16_t(std::min<int>(kept.ShortestPiece, 4));
                    keep = true;
                }
            }
        }
        // After an erase the next reading stands at the same index, so at stays. A reading is
        // erased only when no copies were made from it.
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
