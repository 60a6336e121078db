/*
 * Lets a user step through the candidate fragments of one text line, redraw a fragment's
 * rectangle, and give the fragment a name that resolves to a grapheme. The session environment
 * takes a snapshot of the language's graphemes and characters when it is built, and the teacher
 * checks names against those sets. Every selection goes through SelectCandidate, which replaces
 * the cuts and the fragment and then proposes a name. Candidates are kept sorted and free of
 * duplicates, so the current position is found again by comparing the fragment with them instead
 * of storing an index. Rectangles are held in line raster coordinates and shifted to bitmap
 * coordinates at the public calls. FillTeachResult finally packs the teacher's state into the
 * answer.
 */
#include "lumen/LineFrag/TeacherInformation.h"

#include <algorithm>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/RasterFrontEnd.h"
#include "lumen/LineFrag/TrainingTools.h"
#include "lumen/VidOvide/charclasses/GridToNameConverter.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/engine/MemoryDC.h"
#include "lumen/page/Line.h"
#include "lumen/public/ParamsPool.h"
#include "lumen/public/RecognizerContext.h"
#include "lumen/public/Session.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {

namespace {

constexpr int kMbOk = 0x0, kMbIconExclamation = 0x30;
// The parameters' option that restricts text lookups to the user graphemes.
constexpr uint32_t kRestrictedLookupOption = 256;
// Variant flags of a reading that came from a user pattern; a taught answer carries the second.
constexpr uint32_t kFromUserPattern = 1u << 0, kTaughtAnswer = 1u << 7;
// A variant further than this below the best never names the fragment.
constexpr int kNameWeightSpread = 15;
// Omnifont distances are clamped to this before they are compared, so 40000 and 50000 tie and the
// grapheme met first is kept.
constexpr int kDistanceCap = 32767;

// A setting that has not been built yet reads as off, so asking early never touches its value.
bool GraphemesTrainingMode()
{
    return setupGraphemesTrainingMode.IsBuilt() && setupGraphemesTrainingMode->Get();
}

bool ShowGrayImages() { return setupShowGrayImages.IsBuilt() && setupShowGrayImages->Get(); }

// Colour for the ink of the line outside the current fragment; light gray applies until the
// setting is built.
uint32_t NotTrainedColour()
{
    return setupNotTrainedImageColor.IsBuilt() ? uint32_t(setupNotTrainedImageColor->Get()) : 0xC0C0C0u;
}

// The rectangle of an arc's picture; one without a picture counts as the empty rectangle.
Mrw::CRect CandidateRect(const CImageRecognizer& arc)
{
    return arc.HasPicture() ? arc.GetImage().GetRect() : Mrw::CRect(0, 0, 0, 0);
}

const CGraphBound& EndCutOf(const CImageRecognizer& arc)
{
    if (arc.GetTarget() == nullptr) MRW_INTERNAL_ERROR();
    return arc.GetTarget()->GetCut();
}

// The difference of the first pair of row positions that differ; cuts of different row counts
// cannot be compared.
int CompareCuts(const CGraphBound& a, const CGraphBound& b)
{
    const CRLEBoundBody& x = *a.Bound();
    const CRLEBoundBody& y = *b.Bound();
    // Positions are compared row by row, so both bodies must cover the same number of rows.
    if (x.LineCount() != y.LineCount()) MRW_INTERNAL_ERROR();
    for (int i = 0; i < x.LineCount(); ++i)
        if (x.Position(i) != y.Position(i)) return x.Position(i) - y.Position(i);
    return 0;
}

// Negative when (ra, ca) comes first: by right edge, height, bottom, left, then end cut.
int CompareFragments(const Mrw::CRect& ra, const CGraphBound& ca, const Mrw::CRect& rb, const CGraphBound& cb)
{
    // The first key that differs decides. Right edges 120 and 125 give -5, so the first fragment
    // comes earlier whatever its height. The result is zero only when the rectangles and the end
    // cuts both match, which is what the constructor treats as a duplicate.
    if (ra.right != rb.right) return ra.right - rb.right;
    if (ra.Height() != rb.Height()) return ra.Height() - rb.Height();
    if (ra.bottom != rb.bottom) return ra.bottom - rb.bottom;
    if (ra.left != rb.left) return ra.left - rb.left;
    return CompareCuts(ca, cb);
}

int CompareCandidates(const CImageRecognizer& a, const CImageRecognizer& b)
{
    return CompareFragments(CandidateRect(a), EndCutOf(a), CandidateRect(b), EndCutOf(b));
}

// Positive when the fragment (rect, cut) comes after the candidate.
int CompareCandidateWithFragment(const CImageRecognizer& candidate, const Mrw::CRect& rect, const CGraphBound& cut)
{
    return CompareFragments(rect, cut, CandidateRect(candidate), EndCutOf(candidate));
}

Mrw::CRect Offset(const Mrw::CRect& r, int dx, int dy)
{
    return Mrw::CRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

// Rectangles that do not overlap give inverted edges here rather than a normalised empty result,
// so the caller has to test IsRectEmpty before using it.
Mrw::CRect Intersect(const Mrw::CRect& a, const Mrw::CRect& b)
{
    return Mrw::CRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom));
}

// Bitmap pixels are 0x00BBGGRR colours of the drawing context.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

// Channel 0 is red, 1 green and 2 blue: for 0x00C08040, channel 0 gives 0x40 and channel 2 gives
// 0xC0.
int ChannelOf(uint32_t colour, int channel) { return int((colour >> (8 * channel)) & 0xFF); }

// The gray levels of source (ink 0..255) level-adjusted as a channel of colour shows them:
// full ink becomes the channel's value, paper stays white.
CGrayImage ChannelImage(const CGrayImage& source, uint32_t colour, int channel)
{
    // The result is still ink, and the drawing code inverts it. For a channel value of 192, full
    // ink 255 maps to 63 and is shown as 255 - 63 = 192, while ink 0 is shown as 255.
    return CGrayImage::MapLevels(source, 0, 255 - ChannelOf(colour, channel));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The session's environment.

CSessionTeachingEnvironment::CSessionTeachingEnvironment()
{
    // Cleared ahead of the early returns, so without a session or parameters the language has no
    // graphemes and no alphabet, and SetName then refuses every text.
    m_graphemes.Clear();
    CRecognizerSession* session = CRecognizerSession::Current();
    if (session == nullptr || session->GetCurrentParams() == nullptr) return;
    const CContextGraphemeSet* set = session->Pool().GetContext(session->GetCurrentParamsHandle()).GetGraphemeSet();
    if (set == nullptr) return;
    const std::vector<uint64_t>& words = set->Words();
    // Grapheme ids are bit positions across the words: bit 5 of word 2 is grapheme 2 * 64 + 5 =
    // 133.
    for (size_t w = 0; w < words.size(); ++w)
        for (int bit = 0; bit < 64; ++bit)
            if ((words[w] >> bit) & 1) m_graphemes.Add(int(w * 64) + bit);
    // The alphabet: the characters of the languages' graphemes' main translations.
    const CTranslationTable& table = GetGlobalTranslationTable();
    // This walk has to come before the user graphemes are added below, otherwise their
    // translations would also feed characters into the alphabet.
    for (int g = m_graphemes.GetFirst(); g >= 0; g = m_graphemes.GetNext(g)) {
        const CTranslationTable::CEntry& e = table.Get(g);
        for (int i = 0; i < e.count; ++i) {
            const CTranslation* t = e.translations[i];
            // Bit 0x8 must be set and both low bits clear: flags 0x8 and 0xC pass, 0x9 does not.
            if ((t->Flags() & 0x8) == 0 || (t->Flags() & 0x3) != 0) continue;
            for (int k = 0; k < t->Length(); ++k) m_alphabet.Add(t->Text()[k]);
        }
    }
    // Taught ligatures are the user's own graphemes: they belong to every language.
    for (int g = kFirstUserGrapheme; g <= kLastUserGrapheme; ++g) m_graphemes.Add(g);
}

bool CSessionTeachingEnvironment::IsMirrored() const { return false; }

// Read from the current session at each call, unlike the grapheme set and the alphabet, which are
// fixed at construction. Without a session or parameters there is no restriction.
bool CSessionTeachingEnvironment::RestrictsTextLookups() const
{
    CRecognizerSession* session = CRecognizerSession::Current();
    IRecognizerParams* params = session != nullptr ? session->GetCurrentParams() : nullptr;
    return params != nullptr && params->HasOption(kRestrictedLookupOption);
}

Mrw::CUnicodeString CSessionTeachingEnvironment::GetUserPatternText() const
{
    CRecognizerSession* session = CRecognizerSession::Current();
    IRecognizerParams* params = session != nullptr ? session->GetCurrentParams() : nullptr;
    return params != nullptr ? params->GetUserPatternsFileName() : Mrw::CUnicodeString();
}

CCache* CSessionTeachingEnvironment::GetUserPatternCache(bool lineKind) const { return SessionCache(lineKind); }

void CSessionTeachingEnvironment::SetSavePatterns(bool save)
{
    if (CRecognizerSession* session = CRecognizerSession::Current()) session->SetSavePatterns(save);
}

int CSessionTeachingEnvironment::GetReferenceHeight(const CLine& line) const { return line.GetLetterHeight(); }

// Returns -1 when no distance can be given: an empty image, an id outside 0..131071, no omnifont
// patterns for the grapheme, or no match. ChooseGraphemeByOmnifont skips negative values, so -1
// must not be mistaken for a very good distance.
int CSessionTeachingEnvironment::GetOmnifontDistance(const CLine& line, const CMetricImage& image, int grapheme) const
{
    if (image.GetImage().IsEmpty() || grapheme < 0 || grapheme >= 131072) return -1;
    const Mrw::CPtr<IPatternSet> set = SessionPatterns(line.GetTextType(), u"Omnifont");
    const auto* base = set ? dynamic_cast<const COmnifontPatterns*>(set->GetBody().Get()) : nullptr;
    if (base == nullptr || !base->HasPatterns(grapheme)) return -1;
    const Mrw::CPtr<CRecognizerImage> recognizer(new CRecognizerImage(image, nullptr));
    const COmnifontMatch match =
        base->GetGraphemeDistance(grapheme, recognizer->GetFeatures().Values, recognizer->GetGraphicImage(), true);
    return match.number < 0 ? -1 : match.distance;
}

// With no gray picture to offer, this environment makes CreateImageBitmap draw from the black and
// white raster.
const CGrayImage* CSessionTeachingEnvironment::GetLineGray(const CLine&) const { return nullptr; }

// ---------------------------------------------------------------------------------------------
// The teacher.

CTeacherInformation::CTeacherInformation(const std::vector<CImageRecognizer*>& candidates, int index, int flags,
                                         ITeachingEnvironment& environment)
    : m_creationManager(Mrw::GetCurrentMemoryManager()), m_environment(&environment), m_line(nullptr),
      m_candidates(candidates), m_flags(flags)
{
    // The index refers to the caller's order of candidates, and the list must not be empty because
    // later calls use its front element.
    if (m_candidates.empty() || index < 0 || index >= int(m_candidates.size())) MRW_INTERNAL_ERROR();
    for (const CImageRecognizer* c : m_candidates)
        if (c == nullptr || c->GetSource() == nullptr || c->GetTarget() == nullptr) MRW_INTERNAL_ERROR();
    // The line must be known before the selection, since proposing a name reads Line(). The
    // selection in turn must come before the sort, which would make the index point at another
    // candidate.
    m_line = &m_candidates[size_t(index)]->GetLine();
    SelectCandidate(index);
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const CImageRecognizer* a, const CImageRecognizer* b) { return CompareCandidates(*a, *b) < 0; });
    // Equal candidates are adjacent after the sort, and because the sort is stable the one that
    // came first in the caller's list survives. If the selected candidate itself is dropped, its
    // surviving twin still compares equal, so FindNeighbours locates the position all the same.
    std::vector<CImageRecognizer*> unique;
    for (CImageRecognizer* c : m_candidates)
        if (unique.empty() || CompareCandidates(*unique.back(), *c) != 0) unique.push_back(c);
    m_candidates.swap(unique);
    const CRLEImage& raster = m_line->GetRaster();
    // The corner of this ink box is the origin of bitmap coordinates: SetFragmentRect adds it, and
    // the rectangle getters subtract it.
    m_imageRect = raster.IsEmpty() ? Mrw::CRect() : raster.GetBlackBox();
    if (m_imageRect.IsRectEmpty()) m_imageRect = Mrw::CRect();
}

CTeacherInformation::~CTeacherInformation() = default;

const CLine& CTeacherInformation::Line() const { return *m_line; }

// The index refers to the list in its present state, which is the caller's order during
// construction and the sorted order afterwards. It is not checked here; callers pass a valid one.
void CTeacherInformation::SelectCandidate(int index)
{
    CImageRecognizer& c = *m_candidates[size_t(index)];
    m_startCut = c.GetSource()->GetCut();
    m_endCut = c.GetTarget()->GetCut();
    m_fragment = c.GetImage();
    ProposeName(c.GetResult(), c.GetReserve());
}

// Finds the first candidate that does not come before the current fragment. With sorted candidates
// A, B, C and B current, the order is 0 at index 1, giving previous 0 and next 2. A drawn fragment
// lying between A and B stops at the same index with a negative order, so B itself is next:
// previous 0, next 1.
CTeacherInformation::SNeighbours CTeacherInformation::FindNeighbours() const
{
    const int n = int(m_candidates.size());
    if (n == 0) MRW_INTERNAL_ERROR();
    const Mrw::CRect rect = m_fragment.GetImage().IsEmpty() ? Mrw::CRect(0, 0, 0, 0) : m_fragment.GetRect();
    int i = 0;
    int order = 1;
    for (; i < n; ++i) {
        order = CompareCandidateWithFragment(*m_candidates[size_t(i)], rect, *m_endCut);
        if (order <= 0) break;
    }
    SNeighbours result;
    // The fragment lies after every candidate, so the last one is its predecessor and next keeps
    // its initial value.
    if (i == n) {
        result.previous = n - 1;
        return result;
    }
    result.previous = i - 1;
    if (order < 0)
        result.next = i;
    else
        result.next = i + 1 < n ? i + 1 : -1;
    return result;
}

// Requires HasPrevious(); being at the first candidate is an internal error, not a silent no-op.
// SelectNext follows the same rule with HasNext().
void CTeacherInformation::SelectPrevious()
{
    const int i = FindNeighbours().previous;
    if (i < 0) MRW_INTERNAL_ERROR();
    SelectCandidate(i);
}

void CTeacherInformation::SelectNext()
{
    const int i = FindNeighbours().next;
    if (i < 0) MRW_INTERNAL_ERROR();
    SelectCandidate(i);
}

bool CTeacherInformation::HasPrevious() const { return FindNeighbours().previous >= 0; }

bool CTeacherInformation::HasNext() const { return FindNeighbours().next >= 0; }

Mrw::CRect CTeacherInformation::GetFragmentRect() const
{
    const Mrw::CRect r = m_fragment.GetImage().IsEmpty() ? Mrw::CRect(0, 0, 0, 0) : m_fragment.GetRect();
    return Offset(r, -m_imageRect.left, -m_imageRect.top);
}

// Spans the full raster height, from the fragment's left edge to the raster's right edge or to the
// right start of the first candidate's end cut, whichever is smaller. The limit by the cut is
// skipped when that cut has no body. The result is in bitmap coordinates and may therefore have a
// negative top.
Mrw::CRect CTeacherInformation::GetImageRect() const
{
    const CRLEImage& raster = Line().GetRaster();
    const int width = raster.IsEmpty() ? 0 : raster.GetWidth();
    const int height = raster.IsEmpty() ? 0 : raster.GetHeight();
    int right = width;
    if (m_candidates.front()->GetFragment().GetEndCut().Bound().GetBody() != nullptr)
        right = std::min(width, m_candidates.front()->GetFragment().GetEndCut().Bound()->RightStart());
    const int left = m_fragment.GetImage().IsEmpty() ? 0 : m_fragment.GetRect().left;
    return Offset(Mrw::CRect(left, 0, right, height), -m_imageRect.left, -m_imageRect.top);
}

// Takes a rectangle in bitmap coordinates, cuts the ink out of the line and recognizes it through
// a temporary arc in the graph. When the rectangle holds no ink, it falls back to a nearby
// existing candidate.
void CTeacherInformation::SetFragmentRect(const Mrw::CRect& bitmapRect)
{
    if (m_candidates.empty()) MRW_INTERNAL_ERROR();
    const Mrw::CRect rect = Offset(bitmapRect, m_imageRect.left, m_imageRect.top);
    const CLine& line = Line();
    CGraphBound newCut(line);
    // The new cut begins as the start cut and becomes a vertical one only when the rectangle's
    // right edge lies beyond the start cut's right start, so a drag to the left cannot place the
    // end before the start.
    newCut.SetTo(*m_startCut, false);
    const int lineWidth = line.GetRaster().IsEmpty() ? 0 : line.GetRaster().GetWidth();
    const int cutX = std::clamp(int(rect.right), 0, lineWidth);
    if (cutX > m_startCut->Bound()->RightStart()) newCut.SetVertical(cutX);

    // The ink between the start cut and the new cut, limited to the rectangle and held tight.
    CMetricImage drawn;
    bool found = false;
    const SExtractedPiece piece = CGraphBound::ExtractImage(*m_startCut, newCut, true);
    if (!piece.image.IsEmpty()) {
        const Mrw::CRect inside = Intersect(piece.rect, rect);
        if (!inside.IsRectEmpty()) {
            // Three coordinate systems meet here. The crop is relative to the piece, the ink box
            // to the crop, and the frame to the line. With the piece at 40, the overlap at 45 and
            // ink starting 2 columns in, the crop starts at 5 and the frame at 45 + 2 = 47.
            CRLEImage cropped = piece.image.CropToRect(Offset(inside, -piece.rect.left, -piece.rect.top));
            Mrw::CRect ink = cropped.IsEmpty() ? Mrw::CRect() : cropped.GetBlackBox();
            if (!ink.IsRectEmpty()) {
                cropped = cropped.CropToRect(ink);
                const Mrw::CRect frame = Offset(ink, inside.left, inside.top);
                // The base line is passed as a row of the cropped picture, hence the subtraction
                // of the frame's top.
                drawn = CMetricImage(frame, cropped, line.GetBaseLineRow() - frame.top, line.GetLetterHeight());
                found = true;
            }
        }
    }
    if (!found) {
        // Picks the first candidate that does not come before the requested rectangle; stopping at
        // n - 1 makes the last candidate the answer when all of them come before it.
        const int n = int(m_candidates.size());
        int i = 0;
        while (i < n - 1 && CompareCandidateWithFragment(*m_candidates[size_t(i)], rect, newCut) > 0) ++i;
        SelectCandidate(i);
        return;
    }

    m_fragment = drawn;
    m_endCut = newCut;
    CImageSplitter* source = m_candidates.front()->GetSource();
    auto* cloneable = dynamic_cast<ICloneableSplitter*>(source);
    if (cloneable == nullptr) {
        // No vertex of the line's kind can be made: the fragment is shown without a proposal.
        m_name = Mrw::CUnicodeString();
        return;
    }
    // The vertex and the arc are created under the memory manager that was current when the
    // teacher was constructed, not the one current at this call.
    Mrw::CMemoryManagerSwitcher creation(m_creationManager);
    CImageSplitter* made = cloneable->CloneSplitter(newCut);
    CImageSplitter* vertex = made;
    // The pointer is passed by reference and may come back as a vertex the graph already held at
    // this cut. From here on use vertex, not made.
    source->InsertVertexSorted(vertex);
    const bool kept = vertex != made;  // the graph had a vertex at that cut already
    CImageRecognizer* arc = source->CreateArcForImage(drawn);
    source->AddArc(arc, vertex);
    try {
        arc->Recognize(vertex->GetCutStrength() > 0);
        arc->CompleteRecognition(true);
        arc->FillFragmentInfo();
        // Everything needed is taken from the arc before it is deleted below. The start cut
        // becomes that of the first candidate's source, because that is where the arc begins.
        m_startCut = source->GetCut();
        m_endCut = vertex->GetCut();
        m_fragment = arc->GetImage();
        ProposeName(arc->GetResult(), arc->GetReserve());
    } catch (...) {
        // The temporary arc must not stay in the graph after a failure. It goes before its target
        // vertex, and a vertex that was there beforehand is left alone.
        for (int i = 0; i < source->ArcCount(); ++i)
            if (&source->Arc(i) == arc) source->DeleteArc(i);
        if (!kept) delete vertex;
        throw;
    }
    for (int i = 0; i < source->ArcCount(); ++i)
        if (&source->Arc(i) == arc) {
            source->DeleteArc(i);
            break;
        }
    if (!kept) delete vertex;
}

// Tries the selected variant first, but only if it names the same grapheme as the top one; it can
// carry other flags or another pattern number. Otherwise the variants are tried in order. The name
// stays empty when none yields text.
void CTeacherInformation::ProposeName(const CShortRecResult& variants, const CRecVariant& selected)
{
    m_name = Mrw::CUnicodeString();
    if (variants.IsEmpty()) return;
    if (variants[0].grapheme == selected.grapheme && TakeNameFromVariant(selected)) return;
    const int best = variants[0].weight;
    // The loop ends at the first variant outside the spread, so it counts on weights in descending
    // order. For 90, 80 and 74 the third is never tried, since 90 - 74 = 16 exceeds 15.
    for (int i = 0; i < variants.Count() && best - variants[i].weight <= kNameWeightSpread; ++i)
        if (TakeNameFromVariant(variants[i])) return;
}

// Returns false without touching the name, grapheme or flags when the variant gives no text, so
// ProposeName can go on to the next one. In graphemes training mode any variant is accepted under
// its grapheme name.
bool CTeacherInformation::TakeNameFromVariant(const CRecVariant& variant)
{
    if (GraphemesTrainingMode()) {
        m_name = GetGraphemeName(variant.grapheme);
        m_grapheme = variant.grapheme;
        m_flags = GetStyleFromUserPattern(variant);
        return true;
    }
    Mrw::CUnicodeString name = GetUserPatternName(variant);
    if (name.IsEmpty()) name = GetVariantText(variant);
    if (name.IsEmpty()) return false;
    m_name = name;
    // The style flags are replaced only by a taught answer; for other variants the ones already
    // set are kept.
    if (variant.flags & kTaughtAnswer) m_flags = GetStyleFromUserPattern(variant);
    m_grapheme = variant.grapheme;
    return true;
}

// Looks the pattern up by the variant's number and insists that its grapheme agrees, so a number
// that now leads to a different grapheme gives no style. Style flags 5 with position 2 become
// bold, italic and superscript.
int CTeacherInformation::GetStyleFromUserPattern(const CRecVariant& variant) const
{
    if ((variant.flags & kFromUserPattern) == 0) return 0;
    const CCache* cache = m_environment->GetUserPatternCache((Line().GetLineFlags() & 1u) != 0);
    const CCachePattern* p = cache != nullptr ? cache->FindPatternById(variant.cNumber) : nullptr;
    if (p == nullptr || p->key.grapheme != variant.grapheme) return 0;
    int style = 0;
    if (p->key.styleFlags & 1) style |= TF_Bold;
    if (p->key.styleFlags & 4) style |= TF_Italic;
    if (p->key.position == 1) style |= TF_Subscript;
    if (p->key.position == 2) style |= TF_Superscript;
    return style;
}

// A single character outside the alphabet rejects the whole stored name, and the caller then falls
// back to the text derived from the grapheme.
Mrw::CUnicodeString CTeacherInformation::GetUserPatternName(const CRecVariant& variant) const
{
    if ((variant.flags & kFromUserPattern) == 0) return {};
    const CCache* cache = m_environment->GetUserPatternCache((Line().GetLineFlags() & 1u) != 0);
    const CCachePattern* p = cache != nullptr ? cache->FindPatternById(variant.cNumber) : nullptr;
    if (p == nullptr || p->key.grapheme != variant.grapheme || p->key.name.empty()) return {};
    const Mrw::CUnicodeSet& alphabet = m_environment->GetAlphabet();
    for (char16_t c : p->key.name)
        if (!alphabet.Has(c)) return {};
    return Mrw::CUnicodeString(p->key.name);
}

Mrw::CUnicodeString CTeacherInformation::GetVariantText(const CRecVariant& variant) const
{
    if (!IsDefinedGrapheme(variant.grapheme)) return {};
    Lumen::CGridToNameConverter converter;
    // Narrower than GetAllowedCharacters: proposed text must also consist of graphical characters,
    // whereas typed names are not held to that.
    converter.SetAllowedCharacters((UnicodeLangInfo::GraphicalCharacters & m_environment->GetAlphabet()) -
                                   ForbiddenPatternCharacters());
    return Lumen::ConvertGridToName(variant.grapheme, converter, Lumen::GridToNameTableSources());
}

Mrw::CUnicodeSet CTeacherInformation::GetAllowedCharacters() const
{
    return m_environment->GetAlphabet() - ForbiddenPatternCharacters();
}

// Name and grapheme change together and only on success; each refusal leaves the previous pair in
// place. A character that is forbidden or outside the alphabet brings up a message, while an empty
// name or one without a grapheme is refused silently.
bool CTeacherInformation::SetName(const Mrw::CUnicodeString& name)
{
    int grapheme = 0;
    if (GraphemesTrainingMode()) {
        int id = 0;
        if (name.IsEmpty() || !FindGraphemeByText(name.Ptr(), id)) return false;
        if (!m_environment->GetLanguageGraphemes().Has(id) || IsExcludedTrainingGrapheme(id)) return false;
        grapheme = id;
    } else {
        const Mrw::CUnicodeSet& alphabet = m_environment->GetAlphabet();
        for (int i = 0; i < name.Length(); ++i) {
            const char16_t c = name.Ptr()[i];
            if (ForbiddenPatternCharacters().Has(c) || !alphabet.Has(c)) {
                static const Mrw::CMessage notInLanguage(u"MSG_LU_USER_PATTERN_CHARACTER_IS_NOT_IN_LANGUAGE", 0);
                Mrw::MessageBoxW(notInLanguage.UnicodeStr(), u"Lumen", kMbOk | kMbIconExclamation, Mrw::IDOK);
                return false;
            }
        }
        if (name.IsEmpty()) return false;
        // An italic fragment narrows the lookup even when the parameters do not ask for it, so the
        // flags have to be set before the name.
        const bool restricted = m_environment->RestrictsTextLookups() || (m_flags & TF_Italic) != 0;
        grapheme = GraphemeFromText(name, restricted);
        if (grapheme == 0) return false;
    }
    m_name = name;
    m_grapheme = grapheme;
    return true;
}

// Returns 0 when the text has no grapheme in the language. One match is taken directly, and
// several are settled by comparing the fragment's picture with the omnifont patterns.
int CTeacherInformation::GraphemeFromText(const Mrw::CUnicodeString& text, bool restricted)
{
    const CGraphemeSet& language = m_environment->GetLanguageGraphemes();
    const CGraphemeSet all = GetGraphemesByText(text.Ptr(), restricted);
    CGraphemeSet set;
    set.Clear();
    int count = 0;
    for (int g = all.GetFirst(); g >= 0; g = all.GetNext(g))
        if (language.Has(g)) {
            set.Add(g);
            ++count;
        }
    if (count == 0) {
        // Reached only when the lookup gave nothing in the language; this second source must pass
        // the same language test.
        const int g = GlobalGraphemeForText(text);
        return g != 0 && language.Has(g) ? g : 0;
    }
    if (count == 1) return set.GetFirst();
    return ChooseGraphemeByOmnifont(set);
}

int CTeacherInformation::ChooseGraphemeByOmnifont(const CGraphemeSet& set) const
{
    const int first = set.GetFirst();
    if (first < 0) MRW_INTERNAL_ERROR();
    int best = 0;
    int bestDistance = 0;
    for (int g = first; g >= 0 && g < 131072; g = set.GetNext(g)) {
        int d = m_environment->GetOmnifontDistance(Line(), m_fragment, g);
        if (d < 0) continue;
        d = std::min(d, kDistanceCap);
        // The strict comparison keeps the earlier grapheme of the set on a tie.
        if (best == 0 || d < bestDistance) {
            best = g;
            bestDistance = d;
        }
    }
    // When no grapheme could be measured, the first of the set is returned, so a non-empty set
    // still gives an answer.
    return best != 0 ? best : first;
}

Mrw::CPtr<CDibBitmap> CTeacherInformation::CreateImageBitmap() const
{
    // At least one pixel each way, so a line without ink gives a 1 x 1 white bitmap instead of a
    // request for a zero-sized one.
    const int width = std::max(1, int(m_imageRect.Width()));
    const int height = std::max(1, int(m_imageRect.Height()));
    Mrw::CPtr<CDibBitmap> bitmap = CreateDibSection(width, height, 24, 96, 96, nullptr, 0, false);
    CMemoryDC dc(bitmap);
    const CDrawBrush white{0xFFFFFFu};
    dc.FillRect(SDeviceRect{0, 0, width, height}, white);
    if (m_imageRect.IsRectEmpty()) return bitmap;
    const uint32_t colour = NotTrainedColour();
    const CGrayImage* gray = m_environment->GetLineGray(Line());
    const Mrw::CRect frag = m_fragment.GetImage().IsEmpty() ? Mrw::CRect() : m_fragment.GetRect();
    if (gray != nullptr && !gray->IsNull() && ShowGrayImages()) {
        // Tinted gray: each channel shows the gray levels scaled towards that channel of the
        // not-trained colour; the fragment's own gray is copied untinted.
        const CGrayImageBody& body = **gray;
        CGrayImage channels[3];
        for (int ch = 0; ch < 3; ++ch) channels[ch] = ChannelImage(*gray, colour, ch);
        for (int y = 0; y < height; ++y) {
            const int ly = y + m_imageRect.top;
            // Pixels that fall outside the gray picture are skipped and keep the white laid down
            // by the fill.
            if (ly < 0 || ly >= body.height) continue;
            for (int x = 0; x < width; ++x) {
                const int lx = x + m_imageRect.left;
                if (lx < 0 || lx >= body.width) continue;
                const bool inFragment = lx >= frag.left && lx < frag.right && ly >= frag.top && ly < frag.bottom;
                if (inFragment) {
                    // Gray levels count ink, so they are inverted for display: ink 0 becomes 255,
                    // white.
                    const int v = 255 - body.Row(ly)[lx];
                    dc.SetPixel(x, y, Rgb(v, v, v));
                } else {
                    dc.SetPixel(x, y, Rgb(255 - channels[0]->Row(ly)[lx], 255 - channels[1]->Row(ly)[lx],
                                          255 - channels[2]->Row(ly)[lx]));
                }
            }
        }
        return bitmap;
    }
    const std::unique_ptr<CMonochromeBitmap> lineBits = Line().GetRaster().CreateMonochromeBitmap();
    // The source only points at the bits, so lineBits has to stay alive until the blit below is
    // done; the same holds for fragBits.
    const SMonoSource lineSource{lineBits->bits.data(), lineBits->width, lineBits->height, lineBits->widthBytes};
    const CDrawBrush tint{colour};
    dc.SelectBrush(&tint);
    // This raster operation computes destination AND (brush OR source). Over white, black ink
    // takes the brush colour (0xFFFFFF AND 0xC0C0C0 = 0xC0C0C0), and white source pixels leave the
    // background as it was. Source and destination sizes are equal, so nothing is scaled.
    dc.StretchBlt(SDeviceRect{0, 0, width, height}, lineSource, m_imageRect.left, m_imageRect.top, width, height,
                  ROP_DPSOA);
    if (!m_fragment.GetImage().IsEmpty()) {
        const std::unique_ptr<CMonochromeBitmap> fragBits = m_fragment.GetImage().CreateMonochromeBitmap();
        const SMonoSource fragSource{fragBits->bits.data(), fragBits->width, fragBits->height, fragBits->widthBytes};
        const int x = frag.left - m_imageRect.left, y = frag.top - m_imageRect.top;
        // ANDing the fragment over the tinted line turns its ink black and leaves the rest
        // untouched, so it must be drawn after the line.
        dc.StretchBlt(SDeviceRect{x, y, x + fragBits->width, y + fragBits->height}, fragSource, 0, 0, fragBits->width,
                      fragBits->height, ROP_SRCAND);
    }
    // The brush is a local declared after the drawing context and is destroyed first, so it is
    // deselected before both go out of scope.
    dc.SelectBrush(nullptr);
    return bitmap;
}

void FillTeachResult(const CTeacherInformation& teacher, TeachResult& result)
{
    const int flags = teacher.GetFlags();
    // A fragment has one position only, and the two flags together could not be expressed in the
    // result.
    if ((flags & TF_Subscript) && (flags & TF_Superscript)) MRW_INTERNAL_ERROR();
    result.endCut = teacher.GetEndCut();
    result.fragment = teacher.GetFragment();
    result.grapheme = teacher.GetGrapheme();
    result.name = teacher.GetName();
    result.mirrored = teacher.GetEnvironment().IsMirrored() ? 1 : 0;
    // Uses the same coding that GetStyleFromUserPattern reads: 1 for bold or 2 for not bold, plus
    // 4 for italic. Bold italic gives 5 and plain text gives 2.
    result.style = ((flags & TF_Bold) ? 1 : 2) | ((flags & TF_Italic) ? 4 : 0);
    result.position = (flags & TF_Subscript) ? 1 : (flags & TF_Superscript) ? 2 : 0;
}

}  // namespace LineFrag
