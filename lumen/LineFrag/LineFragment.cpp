/*
 * Recognizes one segment of a raster line as a graph whose vertices are cuts and whose arcs are
 * the recognized images between them. The constructor copies the line head from the left context,
 * refreshes it from the line and borrows a stack manager on which the graph is built. Recognize()
 * builds and prunes the graph, numbers its vertices, fills in the arcs, chooses the best path and
 * marks the spaces, in that order, because the later steps use the positions and the path.
 * GetHead() gives the updated head back, and ConnectToNext() joins two recognized fragments with a
 * NewLine arc.
 */
#include "lumen/LineFrag/LineFragment.h"

#include <algorithm>
#include <unordered_map>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/RasterLineFragmentSplitter.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/OverhangTable.h"
#include "lumen/page/BaseLineAdjustment.h"
#include "lumen/page/Line.h"
#include "lumen/page/RasterLine.h"
#include "lumen/public/RecognizerContext.h"
#include "lumen/public/Session.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/StackManager.h"
#include "platform/Marrow/UnicodeSet.h"

namespace LineFrag {
namespace {

// Plain process-wide state: fragments are recognized on one thread.
int g_fragmentSerial = 0;
// A null slot is free. A manager in use by a fragment is in no slot, so the pool owns just those
// that wait.
Mrw::CStackManager* g_stackPool[4] = {};

}  // namespace

// The caller owns the result until it passes it to GiveBackFragmentStackManager().
Mrw::CStackManager* TakeFragmentStackManager()
{
    // Giving back fills the lowest free slot, so the filled slots form a run from slot 0, and a
    // search from the top finds the manager returned last.
    for (int i = 3; i >= 0; --i) {
        if (g_stackPool[i] == nullptr) continue;
        Mrw::CStackManager* m = g_stackPool[i];
        // The slot is emptied so that a second fragment cannot get the same manager while this one
        // uses it.
        g_stackPool[i] = nullptr;
        return m;
    }
    // Pooled managers live on the runtime heap, never on a session's.
    Mrw::CMemoryManagerSwitcher heap(nullptr);
    return new Mrw::CStackManager(65536);
}

// Everything allocated on the manager must be finished with before this call, since its memory is
// freed whether it is kept or deleted. Null is accepted.
void GiveBackFragmentStackManager(Mrw::CStackManager* manager) noexcept
{
    if (manager == nullptr) return;
    manager->FreeAll();
    for (Mrw::CStackManager*& slot : g_stackPool) {
        if (slot != nullptr) continue;
        slot = manager;
        return;
    }
    // All four slots are taken. The manager was created with the switcher set to null, so it is
    // deleted the same way.
    Mrw::CMemoryManagerSwitcher heap(nullptr);
    delete manager;
}

int PooledFragmentStackManagers() noexcept
{
    return static_cast<int>(std::count_if(std::begin(g_stackPool), std::end(g_stackPool),
                                          [](const Mrw::CStackManager* m) { return m != nullptr; }));
}

// Deletes the waiting managers only; one still held by a fragment comes back later into the
// emptied pool. The slots become null, so the pool can be used again and a second call does
// nothing.
void DestroyFragmentStackManagers() noexcept
{
    Mrw::CMemoryManagerSwitcher heap(nullptr);
    for (Mrw::CStackManager*& slot : g_stackPool) {
        delete slot;
        slot = nullptr;
    }
}

const CContextGraphemeSet* CurrentAlphabet()
{
    return CLine::CurrentAlphabet();
}

// Answers 0 when there is no session or it has no current parameters; ComputeWidthLimits() then
// uses graphics type 0 without a lookup.
int16_t CurrentLanguage()
{
    CRecognizerSession* session = CRecognizerSession::Current();
    if (session == nullptr || session->GetCurrentParams() == nullptr) return 0;
    return static_cast<int16_t>(session->Pool().GetContext(session->GetCurrentParamsHandle()).GetLanguage());
}

}  // namespace LineFrag

namespace {

CRasterLine* RasterLineOf(const CQueuedPiece& piece)
{
    auto* line = dynamic_cast<CRasterLine*>(piece.line.Get());
    // The cast gives null both for a missing line and for a line of another kind, so one test
    // covers the two.
    if (line == nullptr) MRW_INTERNAL_ERROR();
    return line;
}

// These casts are unchecked: each vertex put into a fragment's graph has to be a CImageSplitter
// and each arc a CImageRecognizer.
CImageSplitter& Splitter(CGLDVertex* v) { return *static_cast<CImageSplitter*>(v); }
CImageRecognizer& Recognizer(CGLDArc& a) { return static_cast<CImageRecognizer&>(a); }

// The comparison is done in 64 bits, and the value is narrowed only once it lies within lo and hi.
int Clamp(int64_t v, int lo, int hi) { return static_cast<int>(std::clamp<int64_t>(v, lo, hi)); }

// Whether the alphabet holds one of the narrow letters.
bool HasNarrowLetters(const CContextGraphemeSet* alphabet)
{
    if (alphabet == nullptr) return false;
    const Mrw::CUnicodeSet& narrow = Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>("FragmhypCharacters1");
    // The counter is an int because a char16_t would wrap at 0xFFFF and the loop would not end. It
    // starts at 1 because 0 would make an empty text.
    for (int c = 1; c < 0x10000; ++c) {
        if (!narrow.Has(static_cast<char16_t>(c))) continue;
        const char16_t text[2] = {static_cast<char16_t>(c), 0};
        int g = 0;
        if (FindGraphemeByText(text, g) && LineFrag::InAlphabet(alphabet, g)) return true;
    }
    return false;
}

}  // namespace

int CLineFragment::SerialCounter() noexcept { return LineFrag::g_fragmentSerial; }

// Without a left context the fragment uses one of its own; a given one is only pointed to and must
// live as long as it is used. Its head is copied, so changes stay in this fragment until somebody
// reads GetHead().
CLineFragment::CLineFragment(const CQueuedPiece& piece, CLeftContext* leftContext, uint32_t modeFlags,
                             CLineFragment* reference)
    : m_serial(LineFrag::g_fragmentSerial++), m_reference(reference), m_mode(modeFlags), m_segment(piece.segment),
      m_piece(piece), m_line(RasterLineOf(piece)), m_leftContext(leftContext != nullptr ? leftContext : &m_ownContext),
      m_endCut(*m_line)
{
    const CRasterLine& line = *m_line;
    // GetSegment() indexes the list without a check, so the number is tested here before its first
    // use.
    if (m_segment < 0 || m_segment >= static_cast<int>(line.GetSegments().size())) MRW_INTERNAL_ERROR();
    m_sureSpace = line.GetMinSpace();
    m_space = line.GetMaxCharGap();
    const SLeftContextHead& head = m_leftContext->Head();
    m_headLineId = head.lineId;
    m_settings = {static_cast<uint32_t>(head.fragmentCount), head.baseLine, head.position, head.kept, head.textType};

    const SLineSegment& seg = GetSegment();
    m_segmentStart = seg.left;
    // Two segment flags go to bit 2 of the two flag bytes. They last, because RefreshFromLine()
    // and Recognize() rewrite only bits 0 and 1.
    if (seg.flags & 0x1) m_flagBytes[0] |= 0x4;
    if (seg.flags & 0x2) m_flagBytes[1] |= 0x4;
    const CGraphBound* base = line.GetGraphBound();
    if (base == nullptr) MRW_INTERNAL_ERROR();
    m_endCut = *base;
    // The fragment's end is a copy of the line's bound, stood upright at the right edge of the
    // segment.
    m_endCut.SetVertical(seg.right);

    m_stack = LineFrag::TakeFragmentStackManager();
    // The destructor does not run for an object whose constructor throws, so the borrowed manager
    // is given back by hand.
    try {
        m_path.reserve(64);
        RefreshFromLine();
        ComputeWidthLimits();
        ComputeInkHeight();
    } catch (...) {
        LineFrag::GiveBackFragmentStackManager(m_stack);
        throw;
    }
}

CLineFragment::~CLineFragment()
{
    {
        // The vertices were made on the scratch manager and are deleted with it in force. The path
        // goes first because it points to their arcs. The inner block ends the switch before the
        // manager is given back.
        Mrw::CMemoryManagerSwitcher scratch(m_stack);
        m_path.clear();
        while (Last() != nullptr) Delete(Last());
    }
    LineFrag::GiveBackFragmentStackManager(m_stack);
}

// Runs f with the fragment's stack manager as the current one. What f allocates there is freed at
// the latest when the fragment dies, so nothing that has to outlive it may be made inside. The
// switch also ends when f throws.
template <class F>
void CLineFragment::WithScratch(F&& f)
{
    Mrw::CMemoryManagerSwitcher scratch(m_stack);
    f();
}

const CLine& CLineFragment::GetLine() const { return *m_line; }

const SLineSegment& CLineFragment::GetSegment() const { return m_line->GetSegments()[static_cast<size_t>(m_segment)]; }

// The inverse of the copy in the constructor: modeWord holds the head's fragmentCount,
// lastReliableX its position and arcTotal its kept word. The two lists must stay in the same
// order.
SLeftContextHead CLineFragment::GetHead() const
{
    return {m_headLineId, static_cast<int32_t>(m_settings.modeWord), m_settings.baseLine, m_settings.lastReliableX,
            m_settings.arcTotal, m_settings.textType};
}

void CLineFragment::GetAspectLimit(int pair, int32_t& numerator, int32_t& denominator) const
{
    MRW_ASSERT(pair == 0 || pair == 1);
    numerator = m_aspect[pair][0];
    denominator = m_aspect[pair][1];
}

void CLineFragment::MarkCutShort(bool lastWasOpen)
{
    // The first call decides: once the fragment is cut short, a later call cannot add the open
    // bit.
    if (IsCutShort()) return;
    m_cutShort = static_cast<uint8_t>(m_cutShort | 0x1 | (lastWasOpen ? 0x4 : 0));
}

void CLineFragment::RefreshFromLine()
{
    const CRasterLine& line = *m_line;
    const int32_t lineId = line.GetRequest().lineNumber;
    // Counts this fragment on its line, for example from 1 to 2. On a new line the reset below
    // overwrites the result with 1, so the first fragment is not counted twice.
    ++m_settings.modeWord;
    if (m_headLineId != lineId) {
        SLeftContextHead head = GetHead();
        CLeftContext::ResetHead(head, LeftContextLineOf(line), m_piece.Continuation());
        m_headLineId = head.lineId;
        m_settings = {static_cast<uint32_t>(head.fragmentCount), head.baseLine, head.position, head.kept,
                      head.textType};
    }
    uint32_t textType = line.GetTextType();
    if (m_mode & FM_FaxText) textType |= 0x2000000u;
    if (m_mode & FM_GothicText) textType |= 0x20000u;
    // The type is taken afresh from the line and replaces the one in the head, so the mode's bits
    // have to be added each time.
    m_settings.textType = textType;

    // The line's own estimate is the pair it holds: its base lines were estimated when it was
    // prepared, with no correction or shift to report since.
    m_baseLines[0] = line.GetFirstBaseLine();
    m_baseLines[1] = line.GetSecondBaseLine();
    m_flagBytes[0] = static_cast<uint8_t>(m_flagBytes[0] & ~0x3u);

    // Averaging the base line carried along the text with this piece's.
    const int h = std::max(1, line.GetLetterHeight());
    const SLineSegment& seg = GetSegment();
    const bool continued = (m_piece.flags & 0x300u) != 0 && (line.GetLineFlags() & LF_CONTINUES) != 0;
    int v = 0;
    if (!continued) {
        // The carried base line stays as it is when the segment is marked as known, is narrower
        // than four letter heights (80 pixels at a height of 20), or has no image to estimate
        // from.
        if ((seg.flags & SEG_KNOWN) != 0 || seg.Width() < 4 * h || m_piece.image.IsEmpty()) return;
        SBaseLineParams p{m_piece.image, nullptr, textType, h, line.GetBaseLineRow(), INT32_MAX};
        int first = 0, second = 0;
        EstimateWholeLine(p, false, first, second);
        // The estimate counts from the top of the piece's image; originY moves it to the
        // coordinates of the carried value.
        v = first + m_piece.originY;
    } else {
        v = m_piece.Continuation() != 0 ? line.GetSecondBaseLine() : line.GetFirstBaseLine();
    }
    const int m = m_piece.image.IsEmpty() ? 0 : m_piece.image.GetBlackBox().Height();
    // The new value weighs as many letter heights as its ink is high: ink of 45 at a letter height
    // of 20 gives 2. Without an image the weight is 1.
    const int wNew = Clamp(m / h, 1, 10);
    const int X = line.GetRequest().originX;
    int r = m_settings.lastReliableX;
    // A negative position means that no reliable x is known, so the distance is measured from the
    // right edge of the line's first gap.
    if (r < 0) r = line.GetGaps().front().right + X;
    // The carried value loses weight with the distance from its last reliable x. At a letter
    // height of 20, a distance of 50 gives 200 / 50 = 4, one up to 20 gives 10, and one beyond 200
    // gives 1. The inner maximum avoids a zero or negative divisor.
    const int wOld = Clamp(10 * h / std::max(1, X - h - r + m_segmentStart), 1, 10);
    // With 100 carried at weight 4 and 106 found at weight 2, the result is (400 + 212) / 6 = 102.
    // Both weights are at least 1, so the sum is not zero.
    m_settings.baseLine = static_cast<int32_t>((int64_t{m_settings.baseLine} * wOld + int64_t{v} * wNew) / (wOld + wNew));
}

void CLineFragment::ComputeWidthLimits()
{
    const int h = m_line->GetLetterHeight();
    const int16_t language = LineFrag::CurrentLanguage();
    const int kind = language == 0 ? 0 : static_cast<int>(Lumen::GetLanguageGraphicsType(language));
    // The alphabet is searched for narrow letters only for graphics type 1; the search goes
    // through all 16-bit characters, and the && skips it otherwise.
    const LineFrag::SWidthRule rule =
        LineFrag::WidthRule(language, kind, kind == 1 && HasNarrowLetters(LineFrag::CurrentAlphabet()));
    m_maxCharWidth = LineFrag::RoundedRatio(int64_t{h} * rule.a, rule.b);
    // The rule may raise the lower limit but cannot bring it below the line's minimal cut width.
    m_minCharWidth = std::max(m_line->GetMinimalCutWidth(), LineFrag::RoundedRatio(h, rule.d));
}

void CLineFragment::ComputeInkHeight()
{
    m_inkHeight = m_piece.image.IsEmpty() ? 0 : m_piece.image.GetBlackBox().Height();
}

void CLineFragment::Build()
{
    Start(CreateSplitter());
    FinishGraph();
}

void CLineFragment::FinishGraph()
{
    // Goes from the last vertex to the first, so the vertices further right in the list are
    // finished before an earlier one.
    for (CGLDVertex* v = Last(); v != nullptr; v = v->Prev()) {
        Splitter(v).FinishArcs();
        Splitter(v).CollectConfidentVariants();
    }
}

void CLineFragment::Recognize()
{
    WithScratch([&] {
        Build();
        Prune();
    });
    // What the last remaining vertex knows becomes the head for the text that follows. An empty
    // graph leaves the values of RefreshFromLine().
    if (!IsEmpty()) {
        const CImageSplitter& last = Splitter(Last());
        m_settings.baseLine = last.GetBaseLine();
        m_settings.lastReliableX = last.GetLastReliableX();
    }
    int index = 0;
    // Numbered after pruning, so that the positions have no holes: SpaceArc() passes them on as
    // indexes into the list of SpaceVertices().
    for (CGLDVertex* v = First(); v != nullptr; v = v->Next()) Splitter(v).SetPosition(index++);
    for (CGLDVertex* v = First(); v != nullptr; v = v->Next())
        for (int i = 0; i < v->ArcCount(); ++i) Recognizer(v->Arc(i)).FillFragmentInfo();
    SelectBestPath();
    MarkSpaces();
    m_flagBytes[1] = static_cast<uint8_t>((m_flagBytes[1] & ~0x3u) | (IsEmpty() ? 0x1u : 0x0u));
}

void CLineFragment::SelectBestPath()
{
    std::vector<CGLDVertex*> order;
    std::unordered_map<const CGLDVertex*, int> index;
    // All vertices get their index before any arc is translated, since an arc leads to a vertex
    // further on. A target outside this graph makes at() throw.
    for (CGLDVertex* v = First(); v != nullptr; v = v->Next()) {
        index[v] = static_cast<int>(order.size());
        order.push_back(v);
    }
    std::vector<LineFrag::SPathVertex> graph(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        CGLDVertex* v = order[k];
        for (int i = 0; i < v->ArcCount(); ++i) {
            CImageRecognizer& arc = Recognizer(v->Arc(i));
            LineFrag::SPathArc a;
            a.target = index.at(arc.Target);
            a.decided = arc.IsDecided();
            a.onWeakCuts = Splitter(v).GetCutStrength() == 0 && Splitter(arc.Target).GetCutStrength() == 0;
            a.widthQuality = arc.GetWidthQuality();
            a.merged = arc.IsMerged();
            a.mergeBonus = arc.GetMergeBonus();
            a.variants = arc.GetResult();
            graph[k].arcs.push_back(a);
        }
    }
    const std::vector<LineFrag::SPathStep> steps = LineFrag::SelectBestPath(graph, LineFrag::CurrentAlphabet());
    m_path.clear();
    for (const LineFrag::SPathStep& s : steps) {
        // Counted before push_back() changes the capacity, and only when the path is full: 64 at a
        // capacity of 64, 100 at a capacity of 200.
        if (m_path.size() >= m_path.capacity()) CountWork(LineFrag::EWork::PathSlot, std::max<int64_t>(64, m_path.capacity() / 2));
        // The path does not own the arcs. Whoever replaces an arc has to replace its pointer here
        // too, as ConnectToNext() does.
        m_path.push_back(&Recognizer(order[static_cast<size_t>(s.vertex)]->Arc(s.arc)));
    }
}

LineFrag::SSpaceSettings CLineFragment::SpaceSettings() const
{
    LineFrag::SSpaceSettings s;
    s.spaceThreshold = m_space;
    s.sureSpaceThreshold = m_sureSpace;
    // The line kinds built so far have no line that asks to go without space marks.
    s.noSpaceMarks = false;
    s.upright = m_line->GetSlant().numerator() == 0;
    s.heightUnit = std::max(1, m_line->GetLetterHeight());
    s.minimumGapHeight = m_line->GetMinimalCutWidth();
    s.bearingStyle = static_cast<int>(m_settings.textType & 1u);
    s.bearings = &GetOverhangTable();
    return s;
}

// The entries follow the vertex list, so entry k describes the vertex at position k; the arcs of
// SpaceArc() and the write-back in MarkSpaces() depend on that.
std::vector<LineFrag::SSpaceVertex> CLineFragment::SpaceVertices() const
{
    std::vector<LineFrag::SSpaceVertex> out;
    const std::vector<CGap>& gaps = m_line->GetGaps();
    for (CGLDVertex* v = First(); v != nullptr; v = v->Next()) {
        const CImageSplitter& s = Splitter(v);
        LineFrag::SSpaceVertex x;
        x.cutKind = s.GetCutKind();
        x.final = s.IsFinal();
        x.strength = s.GetCutStrength();
        x.leftX = s.GetCutLeftX();
        x.rightX = s.GetCutRightX();
        x.accumulatedExtent = s.GetAccumulatedExtent();
        const int gi = s.GetCut().GetGapIndex();
        // A cut may belong to no gap of the line; its gap fields then keep their default values.
        if (gi >= 0 && gi < static_cast<int>(gaps.size())) {
            const CGap& g = gaps[static_cast<size_t>(gi)];
            x.gapRecordWidth = g.right - g.left;
            x.gapFlags = g.flags;
            x.gapHeight = g.narrow;
        }
        x.gapWidth = s.GetGapWidth();
        x.marks = static_cast<uint8_t>(s.GetFlags() & LineFrag::SM_All);
        out.push_back(x);
    }
    return out;
}

LineFrag::SSpaceArc CLineFragment::SpaceArc(const CImageRecognizer& arc, int variant) const
{
    LineFrag::SSpaceArc a;
    a.source = arc.GetSource()->GetPosition();
    a.target = arc.GetTarget()->GetPosition();
    a.hasImage = arc.HasPicture();
    const Mrw::CRect& r = arc.GetImage().GetRect();
    a.imageLeft = r.left;
    a.imageRight = r.right;
    a.size = r.Width();
    a.widthMeasure = r.Width();
    const CShortRecResult& res = arc.GetResult();
    // A variant number outside the result, as with an arc that has no variants, gives grapheme 0.
    a.grapheme = variant >= 0 && variant < res.Count() ? res[variant].grapheme : 0;
    a.continuation = arc.HasState(CImageRecognizer::RS_Continuation);
    a.touchesWeakCut = arc.TouchesWeakCut();
    return a;
}

void CLineFragment::MarkSpaces()
{
    std::vector<LineFrag::SSpaceVertex> vertices = SpaceVertices();
    std::vector<LineFrag::SSpaceArc> path;
    for (const CImageRecognizer* arc : m_path) path.push_back(SpaceArc(*arc, 0));
    LineFrag::MarkSpaces(vertices, path, SpaceSettings());
    // The marking worked on copies. Gap widths and mark bits are now written back in list order,
    // and the other flags of each vertex are kept.
    size_t k = 0;
    for (CGLDVertex* v = First(); v != nullptr; v = v->Next(), ++k) {
        CImageSplitter& s = Splitter(v);
        s.SetGapWidth(vertices[k].gapWidth);
        s.SetFlags(static_cast<uint8_t>((s.GetFlags() & ~LineFrag::SM_All) | vertices[k].marks));
    }
}

void CLineFragment::SetSpaceThresholds(int sureSpace, int space, int markLimit)
{
    m_sureSpace = sureSpace;
    m_space = space;
    // Old marks must go first, because SpaceVertices() hands the marks it finds to the next
    // marking.
    for (CGLDVertex* v = First(); v != nullptr; v = v->Next())
        Splitter(v).SetFlags(static_cast<uint8_t>(Splitter(v).GetFlags() & ~LineFrag::SM_All));
    // Zero or less sets no limit. A positive limit is allowed only for text with flag 0x20000,
    // which FM_GothicText also sets.
    if (markLimit > 0) {
        if ((m_settings.textType & 0x20000u) == 0) MRW_INTERNAL_ERROR();
        for (CGLDVertex* v = First(); v != nullptr; v = v->Next()) {
            CImageSplitter& s = Splitter(v);
            // With a limit of 100, an extent of 90 and a cut from 200 to 215 give 105 and set the
            // mark; a sum of exactly 100 does not.
            if (s.GetAccumulatedExtent() + (s.GetCutRightX() - s.GetCutLeftX()) > markLimit) s.SetMark();
        }
    }
    MarkSpaces();
}

// Judges any two arcs with any of their variants, not just those on the best path, and changes
// nothing. The vertex list is built anew at each call.
bool CLineFragment::IsSpaceBetween(const CImageRecognizer& left, int leftVariant, const CImageRecognizer& right,
                                   int rightVariant) const
{
    return LineFrag::IsSpaceBetween(SpaceArc(left, leftVariant), SpaceArc(right, rightVariant), SpaceVertices(),
                                    SpaceSettings());
}

bool CLineFragment::HasLineEndHyphen(bool& hyphenSeen, bool& dashSeen) const
{
    hyphenSeen = dashSeen = false;
    // Ink lower than a third of the letter height ends the search, for example below 10 at a
    // height of 30. Both outputs are already false then.
    if (IsEmpty() || m_inkHeight < m_line->GetLetterHeight() / 3) return false;
    const bool strict = LineFrag::GetWordContext().QueryLanguage(1);
    const int newLine = GetGraphemeByName("NewLine");
    const int dash = GetGraphemeByName("--");
    const int hyphen = GetGraphemeByName(strict ? "h_-" : (m_settings.textType & 0x20000u) != 0 ? "g_=" : "-");
    bool result = false;
    // The three properties of an arc; firstHyphen only where the scan asks for it.
    auto take = [&](CImageRecognizer& arc, bool testHyphen) {
        const CShortRecResult& r = arc.GetResult();
        bool firstHyphen = false, firstDash = false;
        if (!r.IsEmpty()) {
            const CRecVariant& f = r[0];
            firstHyphen = testHyphen && f.grapheme == hyphen && f.weight >= 45 &&
                          !((arc.GetResultFlags() & (1u << 10)) != 0 && LineFrag::StoredStructuralDecision(f) == SA_Plus);
            firstDash = f.grapheme == dash;
        }
        // The result depends on this test alone; the two outputs report the first variant
        // separately and may be set while the result stays false.
        if (arc.IsDashVariant()) result = true;
        if (firstHyphen) hyphenSeen = true;
        if (firstDash) dashSeen = true;
    };
    if (strict) {
        // Only a piece whose flags carry a field in bits 2 and 3 takes the first vertex's arcs.
        if ((m_piece.flags & 0x0Cu) == 0) return false;
        CGLDVertex* first = First();
        for (int i = 0; i < first->ArcCount(); ++i) {
            CImageRecognizer& arc = Recognizer(first->Arc(i));
            if (!arc.Target->IsFinal()) take(arc, true);
        }
        return result;
    }
    if (First()->Next() == nullptr) return false;
    // Starts at the second vertex, so a mark counts only with something before it in the fragment.
    for (CGLDVertex* v = First()->Next(); v != nullptr; v = v->Next()) {
        for (int i = 0; i < v->ArcCount(); ++i) {
            CImageRecognizer& arc = Recognizer(v->Arc(i));
            const CGLDVertex* t = arc.Target;
            bool counts = t->IsFinal();
            // An arc also ends the line when a NewLine arc follows it, which is how
            // ConnectToNext() leaves a former final vertex.
            for (int k = 0; !counts && k < t->ArcCount(); ++k) {
                const CShortRecResult& r = Recognizer(t->Arc(k)).GetResult();
                counts = !r.IsEmpty() && r[0].grapheme == newLine;
            }
            if (counts) take(arc, true);
        }
    }
    return result;
}

void CLineFragment::ConnectToNext(CLineFragment& next)
{
    if (IsEmpty() || next.IsEmpty()) MRW_INTERNAL_ERROR();
    const int newLine = GetGraphemeByName("NewLine");
    WithScratch([&] {
        for (CGLDVertex* v = First(); v != nullptr;) {
            // Taken before the open vertex is inserted and v is deleted, so the loop neither
            // visits the new vertex nor reads a dead one.
            CGLDVertex* after = v->Next();
            if (!v->IsFinal()) {
                v = after;
                continue;
            }
            if (v->ArcCount() != 0) MRW_INTERNAL_ERROR();
            // The graph cannot take back a final mark, so an open vertex over the same cut
            // takes the final vertex's place and its incoming arcs.
            CImageSplitter& old = Splitter(v);
            auto* open = new CPlainRasterSplitter(old.GetCut(), old.GetBaseLine(), *this);
            open->SetFlags(static_cast<uint8_t>(old.GetFlags() & ~LineFrag::SM_All));
            // The new vertex inherits the position, so the numbering made by Recognize() stays
            // valid without another pass.
            open->SetPosition(old.GetPosition());
            open->SetGapWidth(old.GetGapWidth());
            InsertAfter(v, open);
            for (CGLDVertex* u = First(); u != v; u = u->Next())
                for (int i = u->ArcCount() - 1; i >= 0; --i) {
                    if (u->Arc(i).Target != v) continue;
                    CGLDArc* copy = u->Arc(i).Clone();
                    // The best path may run through the old arc, so its pointer is moved to the
                    // copy before the arc is deleted.
                    std::replace(m_path.begin(), m_path.end(), &Recognizer(u->Arc(i)), &Recognizer(*copy));
                    u->AddArc(copy, open);
                    u->DeleteArc(i);
                }
            Delete(v);
            CImageRecognizer* arc = open->CreateArcForImage(CMetricImage());
            CRecVariant variant;
            variant.flags = 0x200;
            variant.grapheme = newLine;
            variant.weight = 55;
            arc->GetResult().Insert(variant);
            // The arc leads to a vertex that next owns, so it can be followed only while the graph
            // of next exists.
            open->AddArc(arc, next.First());
            arc->FillFragmentInfo();
            CImageSplitter& first = Splitter(next.First());
            first.SetFlags(static_cast<uint8_t>(first.GetFlags() & ~LineFrag::SM_All));
            v = after;
        }
    });
}

void CLineFragment::RemoveNewLineArcs()
{
    const int newLine = GetGraphemeByName("NewLine");
    for (CGLDVertex* v = First(); v != nullptr; v = v->Next())
        for (int i = v->ArcCount() - 1; i >= 0; --i) {
            const CShortRecResult& r = Recognizer(v->Arc(i)).GetResult();
            if (!r.IsEmpty() && r[0].grapheme == newLine) v->DeleteArc(i);
        }
}
