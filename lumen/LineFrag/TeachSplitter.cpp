#include "lumen/LineFrag/TeachSplitter.h"

#include <algorithm>
#include <cstring>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/LineFragmentPath.h"
#include "lumen/LineFrag/TeacherInformation.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/Line.h"
#include "lumen/public/Session.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {

namespace {

TeachRequestHook g_teachHook = nullptr;

// Whole, first part, second part, by grapheme name (Windows-1251), in the order they are kept.
const char* const kCompositeRows[][3] = {
    {"\"", "'", "'"},        {"<<", "<", "<"},       {">>", ">", ">"},        {"\xED\xEC", "N", "o_"},
    {"TM", "TM-", "-TM"},    {"\"1", ",", ","},      {"d'", "d", "'"},        {"L'", "L", "'"},
    {"t'", "t", "'"},        {"'A", "'", "A"},       {"'E", "'", "E"},        {"'Y", "'", "Y"},
    {"'O", "'", "O"},        {"'I", "'", "I"},       {"'H", "'", "H"},        {"'Omega", "'", "Omega"},
    {"G'1", "G", "'"},       {"g'1", "g", "'"},      {"g1'1", "g1", "'"},     {"O'", "O", "'"},
    {"2vav", "vav", "vav"},  {"vavyod", "vav", "yod"}, {"2yod", "yod", "yod"}, {"\xFB", "\xFC", "I"},
    {"\xFB", "\xFC", "|"},   {"\xFB", "\xFC", "l1"}, {"l'", "l", "'"},        {"l'", "|", "'"},
    {"l'", "l1", "'"},
};

int ResolveName(const char* name)
{
    int id = 0;
    if (!FindGraphemeByName(name, id)) MRW_INTERNAL_ERROR();
    return id;
}

// The flags of a reading that came from a user pattern: the cache's (bit 0) or a taught
// answer's (bit 7).
constexpr uint32_t kUserReading = RVF_CEstimate | RVF_MarkU55;

bool SameImage(const CRLEImage& a, const CRLEImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty();
    const int n = a.GetRunDataLength();
    return n == b.GetRunDataLength() && std::memcmp(a.GetRunData(), b.GetRunData(), size_t(n) * sizeof(uint32_t)) == 0;
}

CImageRecognizer& Recognizer(CGLDArc& arc) { return static_cast<CImageRecognizer&>(arc); }
CTeachImageSplitter& TeachVertex(CGLDVertex* vertex)
{
    auto* v = dynamic_cast<CTeachImageSplitter*>(vertex);
    if (v == nullptr) MRW_INTERNAL_ERROR();
    return *v;
}

// How many teach vertices of the build on this thread are checking their edges: the build
// goes depth first, each vertex preparing the targets of its edges as it checks them.
thread_local int t_checkingDepth = 0;

bool TrainingWaits()
{
    const CRecognizerSession* session = CRecognizerSession::Current();
    return session != nullptr && session->GetTrainingState() == 2;
}

}  // namespace

void SetTeachRequestHook(TeachRequestHook hook) noexcept { g_teachHook = hook; }
TeachRequestHook GetTeachRequestHook() noexcept { return g_teachHook; }

const std::vector<SCompositeGrapheme>& CompositeGraphemeTable()
{
    static const std::vector<SCompositeGrapheme> table = [] {
        std::vector<SCompositeGrapheme> rows;
        for (const auto& r : kCompositeRows) rows.push_back({ResolveName(r[0]), ResolveName(r[1]), ResolveName(r[2])});
        std::stable_sort(rows.begin(), rows.end(),
                         [](const SCompositeGrapheme& a, const SCompositeGrapheme& b) { return a.whole < b.whole; });
        return rows;
    }();
    return table;
}

bool IsCompositeStart(int whole, int first)
{
    const std::vector<SCompositeGrapheme>& table = CompositeGraphemeTable();
    auto it = std::lower_bound(table.begin(), table.end(), whole,
                               [](const SCompositeGrapheme& row, int w) { return row.whole < w; });
    for (; it != table.end() && it->whole == whole; ++it)
        if (it->first == first) return true;
    return false;
}

void SetUserAnswer(CImageRecognizer& edge, int grapheme, int position, const Mrw::CUnicodeString& name, int style,
                   CCache* cache)
{
    if (grapheme == 0) return;
    if (position < 0 || position > 2) MRW_INTERNAL_ERROR();
    const std::u16string text(name.Ptr(), size_t(name.Length()));
    CRecVariant v;
    v.flags = RVF_MarkU55 | (uint32_t(position) << 14);
    v.grapheme = grapheme;
    v.weight = 55;
    v.packed = uint32_t(LetterCaseOfText(text)) & 7u;
    CCachePatternKey key;
    key.grapheme = grapheme;
    key.position = position;
    key.name = text;
    key.styleFlags = style & 7;
    const CMetricImage& image = edge.GetWorkingImage();
    if (cache != nullptr && !image.GetImage().IsEmpty()) {
        // Learned as a confirmed pattern: a new one, unless a pattern of the same key lies
        // within the learning distance, which then takes the sample.
        cache->Learn(key, image, nullptr, 2, 255);
        // The taught reading names the pattern that now holds the answer, so that its style
        // can be read back.
        std::vector<CRecVariant> found;
        cache->RecognizeWithCache(found, image, [&] {
            CGraphemeSet only;
            only.Add(grapheme);
            return only;
        }(), 0);
        for (const CRecVariant& f : found)
            if (const CCachePattern* p = cache->FindPatternById(CacheMatchInfoOf(f).patternId);
                p != nullptr && p->key == key) {
                v.cNumber = p->id;
                break;
            }
        // The scale the pattern was taught at: the line's resolution in its own unit.
        const CLineRequest& q = edge.GetLine().GetRequest();
        if (q.resolution.numerator() > 0 && q.unit.numerator() > 0)
            cache->AddScale(std::max(1, (q.resolution * q.unit).round_half_away()));
    }
    edge.GetResult().RemoveAll();
    edge.GetResult().Insert(v);
    edge.GetReserve() = CRecVariant{};
}

}  // namespace LineFrag

CTeachImageSplitter::CTeachImageSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : CSecondPassSplitter(cut, baseLine, fragment)
{
}

CRasterImageSplitter* CTeachImageSplitter::CreateSuccessor(const CGraphBound& cut)
{
    return new CTeachImageSplitter(cut, GetBaseLine(), GetFragment());
}

CCache* CTeachImageSplitter::LineCache() const
{
    // The cache the fragment records its changes in while training.
    return LineFrag::CurrentCache((GetFragment().GetSettings().textType & 0x1u) != 0);
}

namespace {

using LineFrag::TeachCandidates;

// The style bits (1 bold, 2 regular weight, 4 italic) of a reading from a user pattern: those
// of the pattern behind it in cache; 0 when there is none.
int ReadingStyle(const CRecVariant& v, const CCache* cache)
{
    if ((v.flags & LineFrag::kUserReading) == 0 || cache == nullptr || v.cNumber == 0) return 0;
    const CCachePattern* p = cache->FindPatternById(v.cNumber);
    return p != nullptr ? p->key.styleFlags : 0;
}

bool IsUserReading(const CRecVariant& v) { return (v.flags & LineFrag::kUserReading) != 0; }

int UserAnswered(const CImageRecognizer& e)
{
    return !e.GetResult().IsEmpty() && (e.GetResult()[0].flags & RVF_MarkU55) != 0 ? 1 : 0;
}

// 0 no use, 1 a reading, 2 a sure reading.
int TeachQuality(const CImageRecognizer& e)
{
    const CShortRecResult& r = e.GetResult();
    if (r.IsEmpty() || r[0].weight <= 10) return 0;
    // User graphemes count as the language's: a taught ligature is one.
    const int g = r[0].grapheme;
    if (!LineFrag::InAlphabet(LineFrag::CurrentAlphabet(), g) && (g < FirstUserGrapheme || g > LastUserGrapheme)) return 0;
    return LineFrag::IsStrongArc(e, 45) ? 2 : 1;
}

int Side(const CGraphBound& a, const CGraphBound& b) { return a.Bound()->Compare(*b.Bound()); }

// The depth of checking vertices for one vertex's edge checks.
struct SCheckingScope {
    SCheckingScope() { ++LineFrag::t_checkingDepth; }
    ~SCheckingScope() { --LineFrag::t_checkingDepth; }
    SCheckingScope(const SCheckingScope&) = delete;
    SCheckingScope& operator=(const SCheckingScope&) = delete;
};

}  // namespace

int CTeachImageSplitter::CompareCompositeReadings(const CImageRecognizer& x, const CImageRecognizer& y)
{
    const CShortRecResult& rx = x.GetResult();
    const CShortRecResult& ry = y.GetResult();
    if (rx.IsEmpty() || ry.IsEmpty() || std::abs(rx[0].weight - ry[0].weight) > 10) return 0;
    const int side = Side(x.GetTarget()->GetCut(), y.GetTarget()->GetCut());
    if (side != -1 && side != 1) return 0;
    const CImageRecognizer& shorter = side == -1 ? x : y;
    const CImageRecognizer& longer = side == -1 ? y : x;
    return LineFrag::IsCompositeStart(shorter.GetResult()[0].grapheme, longer.GetResult()[0].grapheme) ? side : 0;
}

int CTeachImageSplitter::CompareEdgesForTeaching(const CImageRecognizer& a, const CImageRecognizer& b)
{
    if (int d = UserAnswered(a) - UserAnswered(b); d != 0) return d;
    for (const uint8_t bit : {CImageRecognizer::RS_Doubtful, CImageRecognizer::RS_Forced})
        if (int d = (b.HasState(bit) ? 1 : 0) - (a.HasState(bit) ? 1 : 0); d != 0) return d;
    if (int d = CompareCompositeReadings(b, a); d != 0) return d;
    if (int d = TeachQuality(a) - TeachQuality(b); d != 0) return d;
    return b.IsAfter(a) ? 1 : -1;
}

int CTeachImageSplitter::ChoosePreselected(const TeachCandidates& candidates) const
{
    int best = 0;
    for (int i = 1; i < int(candidates.size()); ++i)
        if (CompareEdgesForTeaching(*candidates[size_t(best)], *candidates[size_t(i)]) < 0) best = i;
    return best;
}

TeachCandidates CTeachImageSplitter::CollectCandidates()
{
    TeachCandidates candidates;
    // Checking an edge may add edges to this vertex: walk by index.
    for (int i = 0; i < ArcCount(); ++i) {
        CGLDArc& arc = Arc(i);
        if (arc.IsDecided()) continue;
        if (CheckArc(arc))
            candidates.push_back(&LineFrag::Recognizer(arc));
        else
            arc.Reject();
    }
    return candidates;
}

bool CTeachImageSplitter::NeedsTeaching(const TeachCandidates& candidates) const
{
    if (candidates.empty()) return false;
    if (candidates.size() >= 2) return true;
    const CShortRecResult& r = candidates.front()->GetResult();
    if (r.IsEmpty() || r[0].weight < 45) return true;
    if (r.Count() >= 2 && r[0].weight - r[1].weight < 5) return true;
    if ((r[0].flags & RVF_MarkU55) != 0) return true;
    const bool italic = IsUserReading(r[0]) && (ReadingStyle(r[0], LineCache()) & 4) != 0;
    return HasStyleConflictBefore(italic);
}

bool CTeachImageSplitter::HasStyleConflictBefore(bool italic) const
{
    const CCache* cache = LineCache();
    for (CGLDVertex* v = Graph()->First(); v != nullptr && v != this;) {
        CTeachImageSplitter& vertex = LineFrag::TeachVertex(v);
        // The walk follows the answers up to this cut; a chain that passes it has nothing more.
        if (Side(vertex.GetCut(), GetCut()) != -1) break;
        if (!vertex.m_taught) MRW_INTERNAL_ERROR();
        CImageRecognizer* kept = nullptr;
        for (int i = 0; i < vertex.ArcCount(); ++i) {
            CGLDArc& arc = vertex.Arc(i);
            if (arc.IsDecided()) continue;
            if (kept != nullptr) MRW_INTERNAL_ERROR();
            kept = &LineFrag::Recognizer(arc);
        }
        if (kept == nullptr) MRW_INTERNAL_ERROR();
        const CShortRecResult& r = kept->GetResult();
        if (!r.IsEmpty() && IsUserReading(r[0]) && ((ReadingStyle(r[0], cache) & 4) != 0) != italic) return true;
        v = kept->Target;
    }
    return false;
}

bool CTeachImageSplitter::CanSkip() const
{
    const CCache* cache = LineCache();
    if (cache == nullptr) return false;
    for (const CGLDVertex* v = Next(); v != nullptr; v = v->Next()) {
        const auto* vertex = dynamic_cast<const CTeachImageSplitter*>(v);
        if (vertex == nullptr || !vertex->m_hasSavedState) continue;
        const int32_t s = vertex->m_savedCacheState;
        const int32_t newest = cache->NewestUndoStep();
        if (cache->CurrentStep() == s || (newest >= 0 && newest <= s)) return true;
    }
    return false;
}

void CTeachImageSplitter::SortArcs()
{
    // The graph's stage 2 runs once a preparation; the fragment's finishing sorts again later.
    const bool stage2 = PreparationLevel() < 2;
    CSecondPassSplitter::SortArcs();
    // Without a hook nobody can answer: the vertex is split as the second pass splits it.
    if (!stage2 || m_taught || !LineFrag::TrainingWaits() || LineFrag::GetTeachRequestHook() == nullptr) return;
    const TeachCandidates candidates = CollectCandidates();
    const int index = ChoosePreselected(candidates);
    // Taught before asking: a skip rolls the graph back to this vertex, which then goes on
    // without asking again.
    m_taught = true;
    if (NeedsTeaching(candidates)) Teach(index, candidates);
}

void CTeachImageSplitter::Teach(int index, const TeachCandidates& candidates)
{
    const LineFrag::TeachRequestHook hook = LineFrag::GetTeachRequestHook();
    if (hook == nullptr) return;
    // The result holds its cut and picture by their own counting and lets them go on every
    // path out of here.
    LineFrag::TeachResult result;
    hook(candidates, index, CanSkip(), result);
    switch (result.outcome) {
    case LineFrag::TO_Accept: ApplyAnswer(result); return;
    case LineFrag::TO_AcceptNormal:
        result.position = 0;
        ApplyAnswer(result);
        return;
    case LineFrag::TO_Stop: return;
    case LineFrag::TO_Skip:
        // Only a vertex checking its edges can take the rollback; the vertex a build starts from
        // has none before it, and there the question is simply left.
        if (LineFrag::t_checkingDepth > 0) ThrowRollback();
        return;
    default: MRW_INTERNAL_ERROR();
    }
}

void CTeachImageSplitter::ApplyAnswer(const LineFrag::TeachResult& result)
{
    if (!result.endCut.has_value()) MRW_INTERNAL_ERROR();
    CCache* cache = LineCache();
    m_savedCacheState = cache != nullptr ? cache->CurrentStep() : 0;
    m_hasSavedState = true;
    const Mrw::CRect& rect = result.fragment.GetRect();
    CImageRecognizer* answered = nullptr;
    for (int i = 0; i < ArcCount(); ++i) {
        CImageRecognizer& arc = LineFrag::Recognizer(Arc(i));
        if (answered == nullptr && Side(arc.GetTarget()->GetCut(), *result.endCut) == 0 &&
            arc.GetImage().GetRect() == rect && LineFrag::SameImage(arc.GetImage().GetImage(), result.fragment.GetImage())) {
            answered = &arc;
            arc.Undecide();
        } else {
            arc.Reject();
        }
    }
    if (answered == nullptr) {
        // A fragment the user drew: an edge of its own to a vertex at its end cut (one already
        // standing there is taken).
        CImageSplitter* vertex = CreateSuccessor(*result.endCut);
        InsertVertexSorted(vertex);
        answered = CreateArcForImage(result.fragment);
        AddArc(answered, vertex);
    }
    // Recognized once, so that finishing the graph later does not read the answer over.
    answered->CompleteRecognition(false);
    LineFrag::SetUserAnswer(*answered, result.grapheme, result.position, result.name, result.style, cache);
    m_answered = answered;
}

bool CTeachImageSplitter::CheckArc(CGLDArc& base)
{
    if (!m_hasSavedState) return CSecondPassSplitter::CheckArc(base);
    if (&base != m_answered) {
        // An edge added after the answer (a merged reading over it): the answer stands.
        return false;
    }
    for (int i = 0; i < ArcCount(); ++i)
        if (&Arc(i) != &base && !Arc(i).IsDecided()) MRW_INTERNAL_ERROR();
    CImageRecognizer& arc = LineFrag::Recognizer(base);
    arc.GetTarget()->AcceptIncomingArc(arc);
    return true;
}

int CTeachImageSplitter::ProcessArcs()
{
    const SCheckingScope scope;
    return CSecondPassSplitter::ProcessArcs();
}

bool CTeachImageSplitter::OnRollback(const CGLDRollbackException& exception)
{
    CSecondPassSplitter::OnRollback(exception);
    for (int i = 0; i < ArcCount(); ++i) Arc(i).Undecide();
    const auto* to = static_cast<const CImageSplitter*>(exception.Vertex);
    const bool take = (to != this && m_hasSavedState && Side(GetCut(), to->GetCut()) == -1) ||
                      LineFrag::t_checkingDepth == 0;
    if (m_hasSavedState) {
        // A rollback of an earlier vertex may have taken the cache back further already.
        CCache* cache = LineCache();
        if (cache != nullptr && cache->CurrentStep() > m_savedCacheState) cache->Rollback(m_savedCacheState);
    }
    m_taught = false;
    m_hasSavedState = false;
    m_savedCacheState = 0;
    m_answered = nullptr;
    return take;
}
