#include "lumen/LineFrag/ContextVariant.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <mutex>
#include <vector>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {
namespace {

std::atomic<uint32_t> g_variantSequence{0};

// The graphemes and characters the build and the narrowing test, resolved once.
struct SVariantConstants {
    int unknown = 0, capitalC = 0;
    int strokes[2] = {};
    std::vector<int> punctuation;
    char16_t e[2] = {};
};

const SVariantConstants& Constants()
{
    static std::once_flag once;
    static SVariantConstants c;
    std::call_once(once, [] {
        c.unknown = GetGraphemeByName("UNKNOWN");
        c.capitalC = GetGraphemeByName("C");
        c.strokes[0] = GetGraphemeByName("||");
        c.strokes[1] = GetGraphemeByName("|||");
        for (const char* name : {".", ",", ";", ":", "'", "ar_:"}) {
            int id = 0;
            // A punctuation grapheme the catalog lacks cannot stand in a reading either.
            if (FindGraphemeByName(name, id)) c.punctuation.push_back(id);
        }
        c.e[0] = u'e';
        c.e[1] = u'\u0435';
    });
    return c;
}

bool IsVerticalStroke(int g)
{
    const SVariantConstants& c = Constants();
    return g == c.strokes[0] || g == c.strokes[1];
}

bool IsPunctuation(int g)
{
    const std::vector<int>& p = Constants().punctuation;
    return std::find(p.begin(), p.end(), g) != p.end();
}

// The vertex flags a reading reads: 0x01 a marked cut; 0x08 (a cut the graph must keep) is
// set by no splitter of ours yet.
uint32_t ContextVertexFlags(const CImageSplitter& vertex) { return vertex.IsMarked() ? 0x01u : 0u; }

bool IsLikeE(char16_t ch) { return ch == Constants().e[0] || ch == Constants().e[1]; }

const CRecVariant* VariantAt(const CImageRecognizer* arc, int index)
{
    if (arc == nullptr || index < 0 || index >= arc->GetResult().Count()) return nullptr;
    return &arc->GetResult()[index];
}

// The grapheme whose record gives an item's letters: its arc variant's own, or the item's when
// the arc has no such variant.
int SourceGrapheme(const SPathItem& item)
{
    const CRecVariant* v = VariantAt(item.arc, item.variantIndex);
    return v != nullptr ? v->grapheme : item.grapheme;
}

// R(x / 256), halves away from zero.
int32_t RoundDiv256(int64_t x) { return static_cast<int32_t>(x > 0 ? (x + 128) / 256 : (x - 128) / 256); }

int Length16(const char16_t* s)
{
    int n = 0;
    while (s[n] != 0) ++n;
    return n;
}

bool Contains(const char16_t* s, char16_t c)
{
    for (; *s != 0; ++s)
        if (*s == c) return true;
    return false;
}

// The other case forms of c, zero-terminated, without repeats and without c itself.
void CaseForms(char16_t c, int16_t language, int position, char16_t out[4])
{
    int n = 0;
    for (char16_t f : {UnicodeLangInfo::MakeLower(c, language, position), UnicodeLangInfo::MakeUpper(c, language, position),
                       UnicodeLangInfo::MakeTitle(c, language, position)}) {
        if (f == 0 || f == c) continue;
        bool seen = false;
        for (int i = 0; i < n; ++i) seen = seen || out[i] == f;
        if (!seen) out[n++] = f;
    }
    out[n] = 0;
}

class CNoRepresentativeTest : public IRepresentativeTest {
public:
    bool IsRejected(const CContextVariant&, int, char16_t) const override { return false; }
};

}  // namespace

const IRepresentativeTest& NoRepresentativeTest()
{
    static const CNoRepresentativeTest test;
    return test;
}

int32_t RecognitionScoreDrop(int weight, int32_t multiplier) noexcept
{
    return RoundDiv256(int64_t(55 - weight) * multiplier);
}

int64_t ModelSequence(const CModel* model) noexcept { return model != nullptr ? int64_t(model->SequenceNumber()) : -1; }

uint32_t CContextVariant::SequenceCounter() noexcept { return g_variantSequence.load(); }

CContextVariant::CContextVariant() : Id(g_variantSequence.fetch_add(1)) {}

CContextVariant::CContextVariant(const CContextVariant& other) : Id(0) { CopyFrom(other); }

CContextVariant::CContextVariant(CContextVariant&& other) noexcept
    : Id(other.Id), Model(other.Model), Length(other.Length), CoreBegin(other.CoreBegin), CoreEnd(other.CoreEnd),
      TailEnd(other.TailEnd), UnknownCount(other.UnknownCount), TrigramMisses(other.TrigramMisses),
      DictionaryWeight(other.DictionaryWeight), ShortestPiece(other.ShortestPiece), PathRank(other.PathRank),
      ReferenceWeight(other.ReferenceWeight), Weight1(other.Weight1), Weight2(other.Weight2),
      Weight3(other.Weight3), Weight4(other.Weight4), ProcessorValue(other.ProcessorValue), Flags(other.Flags),
      Letters(other.Letters), Characters(other.Characters), m_characterCount(other.m_characterCount)
{
    std::copy(std::begin(other.ModelWords), std::end(other.ModelWords), ModelWords);
    other.Letters = nullptr;
    other.Characters = nullptr;
    other.Length = other.CoreBegin = other.CoreEnd = other.TailEnd = 0;
    other.m_characterCount = 0;
}

CContextVariant& CContextVariant::operator=(const CContextVariant& other)
{
    if (this != &other) {
        Free();
        CopyFrom(other);
    }
    return *this;
}

CContextVariant& CContextVariant::operator=(CContextVariant&& other) noexcept
{
    if (this != &other) {
        Free();
        new (this) CContextVariant(std::move(other));
    }
    return *this;
}

CContextVariant::~CContextVariant() { Free(); }

void CContextVariant::Free() noexcept
{
    delete[] Letters;
    delete[] Characters;
    Letters = nullptr;
    Characters = nullptr;
    m_characterCount = 0;
}

void CContextVariant::CopyFrom(const CContextVariant& o)
{
    Id = g_variantSequence.fetch_add(1);
    Model = o.Model;
    Length = o.Length;
    CoreBegin = o.CoreBegin;
    CoreEnd = o.CoreEnd;
    TailEnd = o.TailEnd;
    std::copy(std::begin(o.ModelWords), std::end(o.ModelWords), ModelWords);
    UnknownCount = o.UnknownCount;
    TrigramMisses = o.TrigramMisses;
    DictionaryWeight = o.DictionaryWeight;
    ShortestPiece = o.ShortestPiece;
    PathRank = o.PathRank;
    ReferenceWeight = o.ReferenceWeight;
    Weight1 = o.Weight1;
    Weight2 = o.Weight2;
    Weight3 = o.Weight3;
    Weight4 = o.Weight4;
    ProcessorValue = o.ProcessorValue;
    Flags = o.Flags;
    if (o.Letters == nullptr) return;
    int total = 0;
    for (int i = 0; i < o.Length; ++i) total += o.TextLength(i) + 1;
    Letters = new SLetter[size_t(std::max<int>(o.Length, 1))];
    Characters = new char16_t[size_t(std::max(total, 1))];
    m_characterCount = total;
    char16_t* at = Characters;
    for (int i = 0; i < o.Length; ++i) {
        Letters[i] = o.Letters[i];
        const int n = o.TextLength(i);
        if (n > 0) std::memcpy(at, o.Letters[i].Text, sizeof(char16_t) * size_t(n));
        at[n] = 0;
        Letters[i].Text = at;
        at += n + 1;
    }
}

int CContextVariant::TextLength(int letter) const noexcept
{
    const char16_t* t = Letters[letter].Text;
    return t != nullptr ? Length16(t) : 0;
}

int CContextVariant::ArcGroupEnd(int i) const noexcept
{
    int j = i + 1;
    while (j < Length && Letters[j].Arc == Letters[i].Arc && Letters[j].VariantIndex == Letters[i].VariantIndex) ++j;
    return j;
}

int CContextVariant::ArcGroupCount() const noexcept
{
    int n = 0;
    for (int i = 0; i < Length; i = ArcGroupEnd(i)) ++n;
    return n;
}

bool CContextVariant::Accepts(uint16_t kind) const noexcept
{
    const uint16_t m = Has(CV_CapitalSelector) ? 0x04 : 0x08;
    return (kind & m) != 0 && (kind & 0x03) == 0;
}

CContextVariant* CContextVariant::Create(const SPathItem* path, int count, int selector, const CTranslationTable& table)
{
    if (count < 0 || (count > 0 && path == nullptr) || selector < 0 || selector > 31) MRW_INTERNAL_ERROR();
    std::unique_ptr<CContextVariant> v(new CContextVariant());
    std::vector<SLetter> letters;
    letters.reserve(64);
    int64_t needed = 0;
    for (int p = 0; p < count; ++p) {
        const SPathItem& item = path[p];
        if (item.arc == nullptr) MRW_INTERNAL_ERROR();
        const int g0 = item.grapheme;
        int g = g0;
        // Our rule: the letters of an item are counted and filled from one record, the arc
        // variant's own, so the counted pool always holds what is written.
        const CTranslationTable::CEntry& record = table.Get(SourceGrapheme(item));
        needed += int64_t(record.count + 1) * record.length;
        if (IsVerticalStroke(g0)) {
            const CShortRecResult& r = item.arc->GetResult();
            for (int i = 0; i < r.Count(); ++i)
                if (r[i].unused != 0 && table.Has(r[i].grapheme)) {  // the byte after the weight excludes
                    g = r[i].grapheme;
                    break;
                }
        }
        const CRecVariant* rv = VariantAt(item.arc, item.variantIndex);
        const int w = rv != nullptr ? rv->weight : 0;
        // Clamped: a long path of weak letters must not wrap the score around.
        v->Weight1 = static_cast<int32_t>(std::clamp<int64_t>(
            int64_t(v->Weight1) - RecognitionScoreDrop(w, item.arc->GetScoreMultiplier()), INT32_MIN, INT32_MAX));
        if (g0 == Constants().unknown) ++v->UnknownCount;
        if (IsVerticalStroke(g)) v->Flags |= CV_VerticalStroke;
        if (item.variantIndex > 0) v->Flags &= ~uint32_t(CV_FirstVariants);
        const CImageSplitter* from = item.arc->GetSource();
        const CImageSplitter* to = item.arc->GetTarget();
        if (!v->Has(CV_MarkedPlace)) {
            if ((item.arc->GetContextFlags() & CImageRecognizer::CF_Marked) != 0 ||
                (from != nullptr && (ContextVertexFlags(*from) & 0x08) != 0) ||
                (to != nullptr && (ContextVertexFlags(*to) & 0x08) != 0))
                v->Flags |= CV_MarkedPlace;
            if (from == nullptr || to == nullptr) MRW_INTERNAL_ERROR();
            if ((from->GetCutKind() == 1 || to->GetCutKind() == 1) && IsPunctuation(g))
                v->Flags |= CV_MarkedPlace | CV_PunctuationOnCut;
        }
        const uint16_t letterFlags = (from != nullptr && (ContextVertexFlags(*from) & 0x01) != 0) ? LF_MarkedStart : 0;
        for (int j = 0; j < record.length; ++j)
            letters.push_back({item.arc, item.variantIndex, g, nullptr, 0, letterFlags});
    }
    if (letters.size() > 32767 || needed > INT32_MAX / 2) MRW_INTERNAL_ERROR();

    // The alternatives.
    v->Length = v->CoreEnd = v->TailEnd = static_cast<int16_t>(letters.size());
    v->ShortestPiece = v->Length;
    if (v->Letters != nullptr) MRW_INTERNAL_ERROR();
    v->Letters = new SLetter[std::max<size_t>(letters.size(), 1)];
    std::copy(letters.begin(), letters.end(), v->Letters);
    if (v->Characters != nullptr) MRW_INTERNAL_ERROR();
    v->m_characterCount = static_cast<int>(needed);
    v->Characters = new char16_t[size_t(std::max<int64_t>(needed, 1))];
    int used = 0, letter = 0;
    const uint32_t bit = 1u << selector;
    for (int p = 0; p < count; ++p) {
        const CTranslationTable::CEntry& record = table.Get(SourceGrapheme(path[p]));
        if (record.count <= 0) return nullptr;
        for (int j = 0; j < record.length; ++j, ++letter) {
            char16_t* text = v->Characters + used;
            int n = 0;
            for (int t = 0; t < record.count; ++t) {
                const CTranslation& tr = *record.translations[t];
                if ((tr.Mask() & bit) == 0 || tr.Length() <= j) continue;
                const char16_t c = tr.Text()[j];
                bool seen = false;
                for (int k = 0; k < n; ++k) seen = seen || text[k] == c;
                if (seen) continue;
                if (used + n + 1 >= v->m_characterCount) MRW_INTERNAL_ERROR();  // room for c and the end
                text[n++] = c;
            }
            if (n == 0) return nullptr;
            text[n] = 0;
            v->Letters[letter].Text = text;
            used += n + 1;
        }
    }
    if (used > v->m_characterCount) MRW_INTERNAL_ERROR();
    return v.release();
}

void CContextVariant::SetLetterText(int letter, const char16_t* text)
{
    if (letter < 0 || letter >= Length || text == nullptr) MRW_INTERNAL_ERROR();
    const int n = Length16(text);
    if (n == 0) MRW_INTERNAL_ERROR();
    if (n > TextLength(letter)) MRW_INTERNAL_ERROR();
    std::memmove(Letters[letter].Text, text, sizeof(char16_t) * size_t(n + 1));
}

bool CContextVariant::IsSpelledByGrapheme(int letter, const CTranslationTable& table) const
{
    if (letter < 0 || letter >= Length) MRW_INTERNAL_ERROR();
    const CTranslationTable::CEntry& record = table.Get(Letters[letter].Grapheme);
    for (const char16_t* c = Letters[letter].Text; c != nullptr && *c != 0; ++c) {
        bool found = false;
        for (int t = 0; t < record.count && !found; ++t) {
            const CTranslation& tr = *record.translations[t];
            found = Accepts(tr.Flags()) && Contains(tr.Text(), *c);
        }
        if (!found) return false;
    }
    return true;
}

char16_t CContextVariant::FindCommonCharacter(int first, int end, const char16_t* set) const
{
    if (set == nullptr) return 0;
    if (first == end) {
        char16_t best = 0;
        for (const char16_t* c = set; *c != 0; ++c)
            if (best == 0 || *c < best) best = *c;
        return best;
    }
    if (first < 0 || end > Length || first > end) MRW_INTERNAL_ERROR();
    for (const char16_t* c = Letters[first].Text; *c != 0; ++c) {
        if (!Contains(set, *c)) continue;
        bool everywhere = true;
        for (int i = first + 1; i < end && everywhere; ++i) everywhere = Contains(Letters[i].Text, *c);
        if (everywhere) return *c;
    }
    return 0;
}

void CContextVariant::RestrictToGraphemeTranslations(int letter, bool strict, bool keepCLikeE,
                                                     const CTranslationTable& table)
{
    if (letter < 0 || letter >= Length) MRW_INTERNAL_ERROR();
    SLetter& l = Letters[letter];
    const int n = TextLength(letter);
    if (n < 2) return;
    const CTranslationTable::CEntry& record = table.Get(l.Grapheme);
    auto spelled = [&](char16_t c) {
        for (int t = 0; t < record.count; ++t) {
            const CTranslation& tr = *record.translations[t];
            if (Accepts(tr.Flags()) && Contains(tr.Text(), c)) return true;
        }
        return false;
    };
    const int position = (letter == CoreBegin ? 1 : 0) | (letter == CoreEnd - 1 ? 2 : 0);
    std::u16string kept;
    for (int i = 0; i < n; ++i) {
        const char16_t c = l.Text[i];
        bool keep = spelled(c) || (keepCLikeE && l.Grapheme == Constants().capitalC && IsLikeE(c));
        if (!keep && !strict) {
            char16_t forms[4];
            CaseForms(c, l.Language, position, forms);
            for (const char16_t* f = forms; *f != 0 && !keep; ++f) keep = Contains(l.Text, *f) && spelled(*f);
        }
        if (keep) kept += c;
    }
    if (!kept.empty() && int(kept.size()) < n) SetLetterText(letter, kept.c_str());
}

void CContextVariant::RemoveRejectedCharacters(int letter, const IRepresentativeTest& representatives, bool strict,
                                               bool keepCLikeE)
{
    if (letter < 0 || letter >= Length) MRW_INTERNAL_ERROR();
    SLetter& l = Letters[letter];
    const int n = TextLength(letter);
    if (n < 2) return;
    const int position = (letter == CoreBegin ? 1 : 0) | (letter == CoreEnd - 1 ? 2 : 0);
    std::u16string kept;
    for (int i = 0; i < n; ++i) {
        const char16_t c = l.Text[i];
        bool drop = representatives.IsRejected(*this, letter, c);
        if (drop && keepCLikeE && l.Grapheme == Constants().capitalC && IsLikeE(c)) drop = false;
        if (drop && !strict) {
            char16_t forms[4];
            CaseForms(c, l.Language, position, forms);
            for (const char16_t* f = forms; *f != 0 && drop; ++f)
                if (Contains(l.Text, *f) && !representatives.IsRejected(*this, letter, *f)) drop = false;
        }
        if (!drop) kept += c;
    }
    if (!kept.empty() && int(kept.size()) < n) SetLetterText(letter, kept.c_str());
}

int CContextVariant::Compare(const CContextVariant& a, const CContextVariant& b)
{
    // Our rule: every step compares in 64 bits and answers a sign, so no difference overflows.
    auto sign = [](int64_t x, int64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
    auto bit = [](const CContextVariant& v, uint32_t f) { return int64_t(v.Has(f) ? 1 : 0); };
    const int64_t ta = int64_t(a.Weight1) + a.Weight2 + a.Weight3;
    const int64_t tb = int64_t(b.Weight1) + b.Weight2 + b.Weight3;
    if (int r = sign(ta, tb)) return r;
    if (int r = sign(b.Weight1, a.Weight1)) return r;
    if (int r = sign(b.Weight3, a.Weight3)) return r;
    if (a.Has(CV_Weight4Valid) && b.Has(CV_Weight4Valid))
        if (int r = sign(b.Weight4, a.Weight4)) return r;
    if (int r = sign(ModelSequence(b.Model), ModelSequence(a.Model))) return r;
    if (int r = sign(bit(b, CV_FirstVariants), bit(a, CV_FirstVariants))) return r;
    if (int r = sign(b.Length, a.Length)) return r;
    if (int r = sign(b.CoreBegin, a.CoreBegin)) return r;
    if (int r = sign(b.CoreEnd, a.CoreEnd)) return r;
    if (int r = sign(bit(a, CV_Spelled), bit(b, CV_Spelled))) return r;
    if (int r = sign(bit(b, CV_HasCore), bit(a, CV_HasCore))) return r;
    if (int r = sign(bit(b, CV_Model20), bit(a, CV_Model20))) return r;
    if (int r = sign(bit(b, CV_CapitalSelector), bit(a, CV_CapitalSelector))) return r;
    if (int r = sign(bit(b, CV_Ordering), bit(a, CV_Ordering))) return r;
    if (int r = sign(bit(a, CV_Model40), bit(b, CV_Model40))) return r;
    if (int r = sign(bit(a, CV_Model80), bit(b, CV_Model80))) return r;
    if (a.Length != b.Length) MRW_INTERNAL_ERROR();
    for (int i = 0; i < a.Length; ++i) {
        const SLetter& x = a.Letters[i];
        const SLetter& y = b.Letters[i];
        const int64_t sx = x.Arc != nullptr ? x.Arc->GetSerialNumber() : -1;
        const int64_t sy = y.Arc != nullptr ? y.Arc->GetSerialNumber() : -1;
        if (int r = sign(sy, sx)) return r;
        if (int r = sign(y.Grapheme, x.Grapheme)) return r;
        if (int r = sign(y.VariantIndex, x.VariantIndex)) return r;
        const char16_t* p = x.Text != nullptr ? x.Text : u"";
        const char16_t* q = y.Text != nullptr ? y.Text : u"";
        for (;; ++p, ++q) {
            if (int r = sign(*q, *p)) return r;
            if (*p == 0) break;
        }
        if (int r = sign(y.Language, x.Language)) return r;
        if (int r = sign(y.LetterFlags, x.LetterFlags)) return r;
    }
    return 0;
}

}  // namespace LineFrag
