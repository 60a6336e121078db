// The line image filter's stages, in their fixed order: texture, dithering, foreign columns,
// runs, and the marks outside the text band.
#include "lumen/page/LineImageFilter.h"

#include <algorithm>
#include <numeric>
#include <queue>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "lumen/VidOvide/images/FalseGrayTexture.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/EnginePools.h"
#include "lumen/page/ConnArea.h"
#include "lumen/page/Line.h"
#include "lumen/page/TextureExtractor.h"
#include "lumen/page/UnderlineFinder.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/Session.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "LineImageFilter";

// x / 100 rounded, halves away from zero.
int Round100(int64_t x) { return int(x >= 1 ? (x + 50) / 100 : (x - 50) / 100); }

bool HasBlack(const CRLEImage& image) { return !image.IsEmpty() && image.GetBlackPixelCount() > 0; }

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

Mrw::CRect Shifted(const Mrw::CRect& r, int dx, int dy) {
    if (r.IsRectEmpty()) return Mrw::CRect();
    Mrw::CRect s = r;
    s.OffsetRect(dx, dy);
    return s;
}

// The image with the columns of erase (sorted, possibly overlapping [left, right) pairs) white.
CRLEImage ClearColumns(const CRLEImage& image, std::vector<std::pair<int, int>> erase) {
    const int w = image.GetWidth(), h = image.GetHeight();
    std::sort(erase.begin(), erase.end());
    // The columns kept, as one line.
    std::vector<uint32_t> keep;
    int x = 0;
    for (auto [l, r] : erase) {
        l = std::clamp(l, 0, w);
        r = std::clamp(r, 0, w);
        if (l > x) keep.push_back(MakeRLERun(x, l));
        x = std::max(x, r);
    }
    if (x < w) keep.push_back(MakeRLERun(x, w));
    keep.push_back(RLE_LINE_END);
    std::vector<uint32_t> out, line;
    const uint32_t* src = image.GetRunData();
    for (int y = 0; y < h; ++y) {
        const uint32_t* next = SkipRLELines(src, 1);
        line.resize(size_t(next - src) + keep.size() + 1);
        line.resize(size_t(IntersectRLELines(src, keep.data(), line.data()) - line.data()));
        out.insert(out.end(), line.begin(), line.end());
        src = next;
    }
    return CRLEImage::FromRunWords(w, h, out.data(), out.size());
}

// Keeps the areas it is given.
class CAreaCollector : public CConnectedObjectsDestructor {
public:
    explicit CAreaCollector(CLineAreaList& areas) : m_areas(areas) {}
    void ProcessObjects(CConnAreaList& objects) override {
        for (const CSimpleConnArea* a : objects) {
            auto area = std::make_unique<CLineArea>();
            area->rect = a->Rect();
            area->pixels = a->pixels;
            m_areas.push_back(std::move(area));
        }
        CConnectedObjectsDestructor::ProcessObjects(objects);
    }

private:
    CLineAreaList& m_areas;
};

}  // namespace

void* CLineArea::operator new(size_t size) {
    static_assert(sizeof(CLineArea) <= 68, "an area fills one block of the pool");
    if (!lineFilterPool68.IsBuilt()) return ::operator new(size);
    if (size > lineFilterPool68->BlockSize()) Mrw::GenerateInternalError(kSource, __LINE__);
    return lineFilterPool68->Allocate();
}

void CLineArea::operator delete(void* p) noexcept {
    if (lineFilterPool68.IsBuilt())
        lineFilterPool68->Free(p);
    else
        ::operator delete(p);
}

bool HasFixedLanguage(const Mrw::CArray<uint16_t>& languages) {
    // The group the page driver marks Thai lines by.
    const CLanguageIdSet& fixed = Lumen::ModuleConstants().Get<CLanguageIdSet>("DraftprnLanguages1");
    for (int i = 0; i < languages.GetSize(); ++i)
        if (fixed.Has(languages[i])) return true;
    return false;
}

CLineFilterOptions LineFilterOptionsFor(uint32_t lineStyle) {
    CLineFilterOptions options;
    options.typewriter = (lineStyle & LT_TYPEWRITER) != 0;
    CRecognizerSession* session = CRecognizerSession::Current();
    const IRecognizerParams* params = session != nullptr ? session->GetCurrentParams() : nullptr;
    options.fixedLanguage = params != nullptr && HasFixedLanguage(params->GetLanguages());
    return options;
}

CLineBox MakeLineBox(const CLineGeometry& g, int width, int height) {
    const CLineEntry& e = g.entry;
    const int dx = -std::max(e.leftLimit, 0), dy = -e.upperBound;
    CLineBox box;
    box.width = width;
    box.height = height;
    box.bandLower = e.base + dy;
    box.bandUpper = e.top + dy;
    box.rowFirst = box.bandUpper;
    box.rowLast = box.bandLower;
    box.leftLimit = 0;
    box.rightLimit = e.rightLimit < 32767 ? e.rightLimit + dx : 32767;
    for (const CLineObstacle& o : e.obstacles) {
        CLineObstacle s = o;
        s.left += dx;
        s.right += dx;
        box.objects.Add(s);
    }
    box.upperNeighbour = Shifted(e.areaAbove, dx, dy);
    box.lowerNeighbour = Shifted(e.areaBelow, dx, dy);
    box.style = g.lineStyle;
    box.upperLimitFlag = g.hasAbove;
    box.upperReferenceRow = g.aboveBase + dy;
    box.upperReferenceHeight = g.aboveHeight;
    box.lowerLimitFlag = g.hasBelow;
    box.lowerReferenceRow = g.belowTop + dy;
    box.lowerReferenceHeight = g.belowHeight;
    return box;
}

void CLineAreaRecord::ComputeLimits(const CLineBox& box, int r, int& upper, int& lower, int& smallSize) {
    const int T = box.bandUpper, B = box.bandLower, H = box.BandHeight();
    upper = T - int(int64_t(H) * 50 / 100);
    lower = B + int(int64_t(H) * 40 / 100);
    if (box.lowerLimitFlag) {
        const int a = Round100(int64_t(H) * ((box.style & 0x20) ? 20 : 0));
        lower = std::min(lower, std::max(box.lowerReferenceRow - Round100(int64_t(box.lowerReferenceHeight) * 50), B + a));
    }
    if (box.upperLimitFlag)
        upper = std::max(upper, std::min(box.upperReferenceRow + Round100(int64_t(box.upperReferenceHeight) * 30),
                                         T - Round100(int64_t(H) * 15)));
    if (!box.upperNeighbour.IsRectEmpty()) upper = std::max(upper, box.upperNeighbour.bottom);
    if (!box.lowerNeighbour.IsRectEmpty()) lower = std::min(lower, box.lowerNeighbour.top);
    upper = std::min(upper, T);
    lower = std::max(lower, B);
    smallSize = 0;
    if (box.style & 0x400) {
        const int fifth = int((2 * int64_t(r) + 5) / 10);  // r / 5, halves up
        smallSize = std::max(fifth, H) / 6;
    }
}

bool CLineAreaRecord::IsSolidBar(const CLineArea& a) const {
    const int64_t w = a.rect.Width(), h = a.rect.Height();
    if (w <= 0 || h <= 0) Mrw::GenerateInternalError(kSource, __LINE__);
    return a.rect.top <= box.rowLast && a.rect.bottom >= box.rowFirst && w >= resolution && h * 10 >= resolution &&
           4 * int64_t(a.pixels) >= 3 * w * h;
}

bool CLineAreaRecord::IsMarkOverBody(const CLineArea& a, const CLineArea& b, bool wide, bool fixedLanguage) const {
    const int64_t H = box.BandHeight(), T = box.bandUpper;
    const int64_t c = a.Centre();
    if (fixedLanguage) {
        return c >= b.rect.left && 10 * c <= 10 * int64_t(b.rect.left) + 11 * int64_t(b.rect.Width()) &&
               a.rect.left < b.rect.right && 3 * (T - a.rect.top) <= 4 * H && T - a.rect.bottom < H;
    }
    const int64_t bodyHeight = b.rect.Height(), gap = int64_t(b.rect.top) - a.rect.bottom;
    if (wide ? 3 * bodyHeight < 4 * H : 5 * bodyHeight < 4 * H) return false;
    if (2 * gap >= H) return false;
    if (box.upperLimitFlag && a.rect.top <= box.rowLast &&
        4 * (int64_t(a.rect.top) - box.upperReferenceRow) <= box.upperReferenceHeight && 2 * int64_t(a.rect.Width()) > H &&
        5 * gap >= H)
        return false;
    if (!wide) return b.rect.left <= c && c <= b.rect.right;
    const int64_t middle = (int64_t(b.rect.left) + b.rect.right) / 2;
    const int64_t edge = std::min(c - b.rect.left, b.rect.right - c), centre = c > middle ? c - middle : middle - c;
    return b.rect.left < c && c < b.rect.right && edge > centre;
}

std::vector<uint8_t> CLineAreaRecord::FindMarksOverBodiesByPairs(const CLineAreaList& areas, bool wide,
                                                                bool fixedLanguage) const {
    std::vector<uint8_t> marks(areas.size(), 0);
    for (size_t i = 0; i < areas.size(); ++i)
        for (size_t j = 0; j < areas.size() && !marks[i]; ++j)
            marks[i] = j != i && IsMarkOverBody(*areas[i], *areas[j], wide, fixedLanguage);
    return marks;
}

// IsMarkOverBody split into what the body alone decides and what the mark alone decides: a
// body takes marks whose centres lie in one range of columns [lo, hi] and whose own limit its
// key reaches (key >= need). Normally the body must be tall enough, its range is its columns
// (without the wide flag) or the columns nearer its middle than its edges (with it), its key
// is minus its top and a mark needs the body's top at most the largest gap it allows below
// its bottom. With a fixed language the range is from the body's left to a tenth of its width
// past its right, the key is its right and a mark needs it right of the mark's left. The
// sweep goes along the marks' centres, keeps the bodies whose range has begun in a heap by
// key, drops those whose range has ended when they come to the top, and asks whether the best
// key of the others reaches the mark's need.
std::vector<uint8_t> CLineAreaRecord::FindMarksOverBodies(const CLineAreaList& areas, bool wide,
                                                         bool fixedLanguage) const {
    const size_t n = areas.size();
    std::vector<uint8_t> marks(n, 0);
    const int64_t H = box.BandHeight(), T = box.bandUpper;
    struct SBody {
        int64_t lo, hi, key;
        size_t index;
    };
    std::vector<SBody> bodies;
    bodies.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const Mrw::CRect& r = areas[k]->rect;
        SBody b{0, 0, 0, k};
        if (fixedLanguage) {
            b.lo = r.left;
            b.hi = FloorDiv(10 * int64_t(r.left) + 11 * int64_t(r.Width()), 10);
            b.key = r.right;
        } else {
            const int64_t height = r.Height();
            if (wide ? 3 * height < 4 * H : 5 * height < 4 * H) continue;
            if (wide) {
                const int64_t m = (int64_t(r.left) + r.right) / 2;
                if (!(r.left < m && m < r.right)) continue;
                b.lo = FloorDiv(m + r.left, 2) + 1;
                b.hi = FloorDiv(r.right + m - 1, 2);
            } else {
                b.lo = r.left;
                b.hi = r.right;
            }
            b.key = -int64_t(r.top);
        }
        if (b.lo <= b.hi) bodies.push_back(b);
    }
    std::sort(bodies.begin(), bodies.end(), [](const SBody& a, const SBody& b) { return a.lo < b.lo; });
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return areas[a]->Centre() < areas[b]->Centre(); });
    auto lowerKey = [&](size_t a, size_t b) { return bodies[a].key < bodies[b].key; };
    std::priority_queue<size_t, std::vector<size_t>, decltype(lowerKey)> open(lowerKey);
    size_t next = 0;
    for (size_t k : order) {
        const CLineArea& a = *areas[k];
        const int64_t c = a.Centre();
        while (next < bodies.size() && bodies[next].lo <= c) open.push(next++);
        auto dropEnded = [&] {
            while (!open.empty() && bodies[open.top()].hi < c) open.pop();
        };
        dropEnded();
        int64_t need;
        if (fixedLanguage) {
            if (!(3 * (T - a.rect.top) <= 4 * H && T - a.rect.bottom < H)) continue;
            need = int64_t(a.rect.left) + 1;
        } else {
            int64_t gap = FloorDiv(H - 1, 2);
            if (box.upperLimitFlag && a.rect.top <= box.rowLast &&
                4 * (int64_t(a.rect.top) - box.upperReferenceRow) <= box.upperReferenceHeight &&
                2 * int64_t(a.rect.Width()) > H)
                gap = std::min(gap, FloorDiv(H - 1, 5));
            need = -(int64_t(a.rect.bottom) + gap);
        }
        // The area is no body of its own: when it heads the heap, the next one answers.
        size_t self = SIZE_MAX;
        if (!open.empty() && bodies[open.top()].index == k) {
            self = open.top();
            open.pop();
            dropEnded();
        }
        marks[k] = !open.empty() && bodies[open.top()].key >= need;
        if (self != SIZE_MAX) open.push(self);
    }
    return marks;
}

CLineImageFilter::CLineImageFilter(const CLineBox& box, const CRLEImage& image, const CRLEImage& second,
                                   int resolution, const CLineFilterOptions& options)
    : m_box(box), m_image(image), m_resolution(resolution), m_options(options) {
    if (image.IsEmpty() || image.GetHeight() != box.height) Mrw::GenerateInternalError(kSource, 114);
    if (!second.IsEmpty()) {
        if (second.GetHeight() != image.GetHeight()) Mrw::GenerateInternalError(kSource, 115);
        if (second.GetWidth() != image.GetWidth()) Mrw::GenerateInternalError(kSource, 116);
    }
    if (m_options.texture && HasBlack(m_image)) TextureStage(second);
    if (m_options.dithering && HasBlack(m_image)) DitheringStage();
    if (m_box.objects.GetSize() > 0) ColumnStage();
    RunStage();
    BuildAreaRecord();
    if (m_options.area && m_image.GetHeight() > 20 && HasBlack(m_image)) AreaStage();
}

// The runs rebuilt into an image of their own; the underline search runs over the band
// widened by half of it upwards and a quarter downwards (clipped to the image).
void CLineImageFilter::RunStage() {
    m_image = CRLEImage::FromRunWords(m_image.GetWidth(), m_image.GetHeight(), m_image.GetRunData(),
                                      size_t(m_image.GetRunDataLength()));
    const int H = m_box.BandHeight(), h = m_image.GetHeight();
    if (H <= 0) return;
    const int top = std::clamp(m_box.bandUpper - H * 50 / 100, 0, h);
    const int bottom = std::clamp(m_box.bandLower + H * 25 / 100, top, h);
    if (top < bottom) RemoveUnderlines(Mrw::CRect(0, top, m_image.GetWidth(), bottom));
}

// Whether some row holds a run longer than 2h, the runs below the base line taken with their
// gaps of up to h / 20 closed from h = 21 on, as the search prepares them: without one the
// search can find nothing.
static bool HasLongRun(const CRLEImage& image, int h, int base) {
    const int64_t minRun = int64_t(h) * 200 / 100;
    const uint32_t* p = image.GetRunData();
    for (int y = 0; y < image.GetHeight(); ++y, ++p) {
        const int gap = h > 20 && y >= base + 1 ? std::max(1, h / 20) : 0;
        int64_t start = 0, end = INT64_MIN / 2;
        for (; *p != RLE_LINE_END; ++p) {
            if (RLEStart(*p) - end > gap) start = RLEStart(*p);
            end = RLEEnd(*p);
            if (end - start > minRun) return true;
        }
    }
    return false;
}

// The zones of the search are the connected areas meeting the band at least 4 letter heights
// wide (the band height): a line glues the letters it crosses into one such area, and a
// narrower area is never cleared, so that lines without underlines keep every pixel. The
// letter height is the band height, the base line the band's lower row.
bool CLineImageFilter::RemoveUnderlines(const Mrw::CRect& band) {
    const int H = m_box.BandHeight();
    if (!HasLongRun(m_image, H, m_box.bandLower)) return false;
    std::vector<Mrw::CRect> zones;
    {
        CLineAreaList areas;
        CConnAreaPoolScope pool;
        CAreaCollector collector(areas);
        FindConnectedObjects8(32, m_image, Mrw::CRect(0, 0, m_image.GetWidth(), m_image.GetHeight()), collector);
        for (const auto& a : areas) {
            Mrw::CRect meet;
            if (meet.IntersectRect(a->rect, band) && int64_t(a->rect.Width()) >= int64_t(H) * 400 / 100)
                zones.push_back(a->rect);
        }
    }
    if (zones.empty()) return false;
    std::sort(zones.begin(), zones.end(), [](const Mrw::CRect& a, const Mrw::CRect& b) { return a.left < b.left; });
    CUnderlineFinder finder(m_image, H, m_box.bandLower, 1, 1, false);
    if (!finder.FindUnderlinesInZones(zones)) return false;
    m_beforeUnderlines = m_image;
    m_image = finder.GetImage();
    m_afterUnderlines = m_image;
    return true;
}

CRLEImage ApplyImageChange(const CRLEImage& image, const CRLEImage& before, const CRLEImage& after) {
    if (before.IsEmpty()) return image;
    if (image.IsEmpty() || after.IsEmpty()) MRW_INTERNAL_ERROR();
    const int w = image.GetWidth(), h = image.GetHeight();
    if (before.GetWidth() != w || before.GetHeight() != h || after.GetWidth() != w || after.GetHeight() != h)
        MRW_INTERNAL_ERROR();
    const uint32_t* p = image.GetRunData();
    const uint32_t* b = before.GetRunData();
    const uint32_t* a = after.GetRunData();
    std::vector<uint32_t> out;
    out.reserve(size_t(image.GetRunDataLength()) + size_t(h));
    // Scratch lines: each result holds at most the runs of its inputs plus one.
    std::vector<uint32_t> notA, notB, removed, added, notRemoved, kept, line;
    for (int y = 0; y < h; ++y) {
        const uint32_t* pe = SkipRLELines(p, 1);
        const uint32_t* be = SkipRLELines(b, 1);
        const uint32_t* ae = SkipRLELines(a, 1);
        const size_t np = size_t(pe - p), nb = size_t(be - b), na = size_t(ae - a);
        if (nb == na && std::equal(b, be, a)) {
            out.insert(out.end(), p, pe);
        } else {
            notA.resize(na + 2), notB.resize(nb + 2);
            InvertRLELines(a, notA.data(), w, 1);
            InvertRLELines(b, notB.data(), w, 1);
            removed.resize(nb + na + 4), added.resize(nb + na + 4);
            uint32_t* re = IntersectRLELines(b, notA.data(), removed.data());
            IntersectRLELines(a, notB.data(), added.data());
            notRemoved.resize(size_t(re - removed.data()) + 2);
            InvertRLELines(removed.data(), notRemoved.data(), w, 1);
            kept.resize(np + notRemoved.size() + 2);
            IntersectRLELines(p, notRemoved.data(), kept.data());
            line.resize(kept.size() + added.size() + 2);
            uint32_t* le = UniteRLELines(kept.data(), added.data(), line.data());
            out.insert(out.end(), line.data(), le);
        }
        p = pe, b = be, a = ae;
    }
    return CRLEImage::FromRunWords(w, h, out.data(), out.size());
}

// Our rule for the second image: the regions are looked for on the image, and when it has
// none, on the second image (another binarization may show the texture more plainly); they
// are taken out of the image, and the sparse light texture of the text band is put back.
void CLineImageFilter::TextureStage(const CRLEImage& second) {
    std::vector<CTextureRegion> regions;
    CTextureExtractor extractor(m_image, m_resolution);
    extractor.FindTextureRegions(regions);
    if (regions.empty() && HasBlack(second)) {
        CTextureExtractor other(second, m_resolution);
        other.FindTextureRegions(regions);
    }
    if (regions.empty()) return;
    CRLEImage cleaned, texture;
    extractor.BuildFilteredImage(regions, cleaned, texture);
    const int h = m_image.GetHeight();
    const int top = std::clamp(m_box.bandUpper, 0, h), bottom = std::clamp(m_box.bandLower, top, h);
    m_image = extractor.RestoreSparseTexture(cleaned, texture, regions, Mrw::CRect(0, top, m_image.GetWidth(), bottom));
}

void CLineImageFilter::DitheringStage() {
    CFalseGrayContext context;
    context.lineImage = m_image;
    context.resolution = m_resolution;
    context.lineHeight = std::max(m_box.BandHeight(), 1);
    if (!DetectFalseGray(context) || !HasBlack(context.filteredImage)) return;
    m_image = context.filteredImage;
    m_dithering = 1;
}

// Our rule for a recorded object: it is marked, and its columns erased, when it lies wholly
// outside the text's columns, or when it is at least 140/100 of the band high wide (250/100
// for typewriter text) and four fifths of its columns hold at least four fifths of its peak
// count (a solid body beside the letters, not text).
void CLineImageFilter::ColumnStage() {
    const int w = m_image.GetWidth(), h = m_image.GetHeight(), H = std::max(m_box.BandHeight(), 1);
    const int top = std::clamp(m_box.bandUpper, 0, h), bottom = std::clamp(m_box.bandLower, top, h);
    std::vector<int32_t> profile(size_t(std::max(w, 2048)) + 1, 0);
    const uint32_t* line = SkipRLELines(m_image.GetRunData(), top);
    for (int y = top; y < bottom; ++y, ++line)  // past each line's closing word
        for (; *line != RLE_LINE_END; ++line) {
            for (int x = RLEStart(*line); x < RLEEnd(*line); ++x) ++profile[size_t(x)];
        }
    const int t = int(int64_t(m_box.height) * 25 / 100);
    int first = 0, last = w - 1;
    while (first < w && profile[size_t(first)] <= t) ++first;
    while (last >= 0 && profile[size_t(last)] <= t) --last;
    std::vector<std::pair<int, int>> erase;
    if (first < last) {
        const int64_t limit = int64_t(H) * (m_options.typewriter ? 250 : 140);
        for (int i = m_box.objects.GetSize() - 1; i >= 0; --i) {
            const CLineObstacle o = m_box.objects[i];
            const int l = std::clamp(o.left, 0, w), r = std::clamp(o.right, l, w);
            bool marked = r <= first || l > last;
            if (!marked && r > l && 100 * int64_t(r - l) >= limit) {
                const int peak = *std::max_element(profile.begin() + l, profile.begin() + r);
                int solid = 0;
                for (int x = l; x < r; ++x) solid += 5 * profile[size_t(x)] >= 4 * peak;
                marked = peak > 0 && 5 * solid >= 4 * (r - l);
            }
            if (marked) {
                erase.emplace_back(l, r);
                m_box.objects.RemoveAt(i);
            } else if (o.flag != 0 && o.kind == 2) {
                m_box.objects.RemoveAt(i);
            }
        }
    }
    if (m_box.leftLimit > 0) erase.emplace_back(0, m_box.leftLimit);
    if (m_box.rightLimit < w) erase.emplace_back(m_box.rightLimit, w);
    if (!erase.empty()) m_image = ClearColumns(m_image, erase);
}

// Our four mark tests, in order: a mark over a body of the line; an area that meets the text
// band; an area inside the columns of a recorded object that lies in the band (its owner's,
// not ours to remove); an area in the rows of a neighbour's rectangle that also reaches the
// band.
void CLineImageFilter::BuildAreaRecord() {
    CLineAreaRecord& rec = m_record;
    rec.box = m_box;
    rec.width = m_image.GetWidth();
    rec.resolution = m_resolution;
    CLineAreaRecord::ComputeLimits(m_box, m_resolution, rec.upperLimit, rec.lowerLimit, rec.smallSize);
    {
        CConnAreaPoolScope pool;
        CAreaCollector collector(rec.areas);
        FindConnectedObjects8(32, m_image, Mrw::CRect(0, 0, m_image.GetWidth(), m_image.GetHeight()), collector);
    }
    std::stable_sort(rec.areas.begin(), rec.areas.end(),
                     [](const auto& a, const auto& b) { return a->Centre() < b->Centre(); });
    const int H = m_box.BandHeight(), T = m_box.bandUpper, B = m_box.bandLower;
    const bool big = m_resolution > 250 && H > 15;
    auto meetsBand = [&](const Mrw::CRect& r) { return r.top < B && r.bottom > T; };
    auto inRows = [](const Mrw::CRect& r, const Mrw::CRect& n) {
        return !n.IsRectEmpty() && r.top >= n.top && r.bottom <= n.bottom;
    };
    rec.solidBar = false;
    const std::vector<uint8_t> overBody = rec.FindMarksOverBodies(rec.areas, m_options.typewriter, m_options.fixedLanguage);
    for (size_t k = 0; k < rec.areas.size(); ++k) {
        CLineArea& a = *rec.areas[k];
        const Mrw::CRect& r = a.rect;
        bool mark = r.Width() <= rec.smallSize && r.Height() <= rec.smallSize;
        if (!mark) mark = overBody[k] != 0;
        if (!mark) mark = meetsBand(r);
        if (!mark) {
            for (const CLineObstacle& o : m_box.objects)
                if (o.kind == 2 && r.left >= o.left && r.right <= o.right) mark = true;
        }
        if (!mark) mark = (inRows(r, m_box.upperNeighbour) || inRows(r, m_box.lowerNeighbour)) && meetsBand(r);
        if (big && a.pixels == 1) mark = true;
        a.mark = mark ? 1 : 0;
        if (rec.IsSolidBar(a)) rec.solidBar = true;
    }
}

// Our rule for the marks outside: an unmarked area that lies wholly above U or wholly below D
// is removed; on images taller than 32 rows so is one with at least three quarters of its
// rows outside [U, D).
void CLineImageFilter::AreaStage() {
    const int U = m_record.upperLimit, D = m_record.lowerLimit;
    const bool fine = m_image.GetHeight() > 32;
    std::vector<const CLineArea*> removed;
    std::vector<uint8_t> removedAt(m_record.areas.size(), 0);
    for (size_t k = 0; k < m_record.areas.size(); ++k) {
        const CLineArea& a = *m_record.areas[k];
        if (a.mark) continue;
        const Mrw::CRect& r = a.rect;
        bool outside = r.bottom <= U || r.top >= D;
        if (!outside && fine) {
            const int inside = std::max(0, std::min(r.bottom, D) - std::max(r.top, U));
            outside = 4 * (r.Height() - inside) >= 3 * r.Height();
        }
        if (outside) {
            removed.push_back(&a);
            removedAt[k] = 1;
        }
    }
    if (removed.empty()) return;
    // The removed areas' own runs go, as texture dots would: each one is a region that takes
    // exactly its object (and anything smaller inside its rectangle).
    std::vector<CTextureRegion> regions;
    for (const CLineArea* a : removed) {
        CTextureRegion region;
        region.SetRect(a->rect);
        region.dotPixels = a->pixels;
        region.dotSize = std::max(a->rect.Width(), a->rect.Height());
        regions.push_back(region);
    }
    CRLEImage kept, gone;
    const CConnected8Checker checker;
    CTextureExtractor::SplitTextureObjects(m_image, regions, checker, kept, gone);
    m_image = kept;
    size_t k = 0;
    for (size_t i = 0; i < m_record.areas.size(); ++i)
        if (!removedAt[i]) m_record.areas[k++] = std::move(m_record.areas[i]);
    m_record.areas.resize(k);
}
