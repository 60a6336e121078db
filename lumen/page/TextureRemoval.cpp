// Taking texture out of its regions: object by object for dot regions, after an opening for
// short-run regions; the regions whose content still looks like texture are set aside for a
// second pass. Sparse light regions can be put back afterwards.
#include <algorithm>
#include <numeric>

#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/VidOvide/images/ShortRunCoverage.h"
#include "lumen/page/TextureExtractor.h"
#include "platform/Marrow/Exception.h"

namespace {

// Sorts black runs into a cleaned image and a texture image, region by region. BuildFilteredImage
// groups the regions by kind and hands each group to RemoveShortRuns or RemoveDots; these take
// kept and removed images from CleanRegions, which relies on SplitTextureObjects, and splice them
// into the results. A region whose kept runs still look short is set aside and tried again more
// gently. RestoreSparseTexture is a separate step that takes a cleaned and a texture image and
// unites sparse texture back in.
constexpr const char* kSource = "Lumen/TextureExtractor";

CRLEImage EmptyImage(int w, int h) {
    std::vector<uint32_t> words(size_t(h), RLE_LINE_END);
    return CRLEImage::FromRunWords(w, h, words.data(), words.size());
}

bool HasBlack(const CRLEImage& image) { return !image.IsEmpty() && image.GetBlackPixelCount() > 0; }

// Union-find over the runs of an image: the objects of every run under one connectivity rule.
struct CRunLabels {
    std::vector<int> parent;
    std::vector<Mrw::CRect> boxes;
    std::vector<int> pixels;
    std::vector<int> lineStart;  // index of each line's first run
    std::vector<CConnRun> runs;

    int Find(int i) {
        while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    }

    CRunLabels(const CRLEImage& image, const CConnectedChecker& checker) {
        const int h = image.GetHeight();
        const uint32_t* line = image.GetRunData();
        // The extra entry closes the last line: line y owns the runs from lineStart[y] up to
        // lineStart[y + 1].
        lineStart.resize(size_t(h) + 1);
        for (int y = 0; y < h; ++y) {
            lineStart[size_t(y)] = int(runs.size());
            for (; *line != RLE_LINE_END; ++line)
                runs.push_back(CConnRun{int16_t(RLEStart(*line)), int16_t(RLEEnd(*line)), nullptr});
            ++line;
        }
        lineStart[size_t(h)] = int(runs.size());
        parent.resize(runs.size());
        std::iota(parent.begin(), parent.end(), 0);
        for (int y = 1; y < h; ++y) {
            int j = lineStart[size_t(y - 1)];
            const int pe = lineStart[size_t(y)];
            for (int i = lineStart[size_t(y)]; i < lineStart[size_t(y + 1)]; ++i) {
                const CConnRun& r = runs[size_t(i)];
                while (j < pe && runs[size_t(j)].end < r.start) ++j;
                // The candidates include runs that touch only at a corner, such as [2, 5) above
                // [5, 8); the checker decides whether that joins them. j is not moved past them,
                // since a run above may also meet the next run of this line.
                for (int k = j; k < pe && runs[size_t(k)].start <= r.end; ++k) {
                    if (!checker.AreConnected(runs[size_t(k)], r)) continue;
                    const int a = Find(i), b = Find(k);
                    // The smaller index becomes the root, so no parent index exceeds its child's
                    // and the root is the object's first run in reading order.
                    if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
                }
            }
        }
        // Roots can change until the last line is linked, so boxes and pixel counts are gathered
        // in a separate pass. Only the entries of roots are filled.
        boxes.assign(runs.size(), Mrw::CRect());
        pixels.assign(runs.size(), 0);
        for (int y = 0; y < h; ++y) {
            for (int i = lineStart[size_t(y)]; i < lineStart[size_t(y + 1)]; ++i) {
                const int root = Find(i);
                boxes[size_t(root)].UnionRect(boxes[size_t(root)],
                                              Mrw::CRect(runs[size_t(i)].start, y, runs[size_t(i)].end, y + 1));
                pixels[size_t(root)] += runs[size_t(i)].end - runs[size_t(i)].start;
            }
        }
    }
};

bool Inside(const Mrw::CRect& a, const CTextureRegion& b) {
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

}  // namespace

// The objects are labelled over the whole image before any line is judged, so that every
// object is judged whole, however tall it is.
void CTextureExtractor::SplitTextureObjects(const CRLEImage& image, const std::vector<CTextureRegion>& regions,
                                            const CConnectedChecker& connectivity, CRLEImage& kept,
                                            CRLEImage& removed) {
    const int w = image.GetWidth(), h = image.GetHeight();
    CRunLabels labels(image, connectivity);
    std::vector<uint32_t> keptWords, removedWords;
    for (int y = 0; y < h; ++y) {
        for (int i = labels.lineStart[size_t(y)]; i < labels.lineStart[size_t(y + 1)]; ++i) {
            const int root = labels.Find(i);
            const Mrw::CRect& box = labels.boxes[size_t(root)];
            const int pixels = labels.pixels[size_t(root)];
            bool texture = false;
            for (const CTextureRegion& r : regions) {
                if (y < r.top || y >= r.bottom) continue;
                // With dotPixels 4 and dotSize 2, a 2 x 2 square is texture, while a run of 3
                // pixels is kept because it is too long.
                if (Inside(box, r) && pixels <= r.dotPixels && std::max(box.Width(), box.Height()) <= r.dotSize) {
                    texture = true;
                    break;
                }
            }
            // The runs of an object share one root and so one verdict, and each run goes to one
            // output only: together the two make up the input.
            const CConnRun& run = labels.runs[size_t(i)];
            (texture ? removedWords : keptWords).push_back(MakeRLERun(run.start, run.end));
        }
        keptWords.push_back(RLE_LINE_END);
        removedWords.push_back(RLE_LINE_END);
    }
    kept = CRLEImage::FromRunWords(w, h, keptWords.data(), keptWords.size());
    removed = CRLEImage::FromRunWords(w, h, removedWords.data(), removedWords.size());
}

bool CTextureExtractor::TypicalRunLengthBelow(const Mrw::CRect& region, const CRLEImage& image, int limit) {
    const int top = std::clamp(region.top, 0, image.GetHeight()), bottom = std::clamp(region.bottom, top, image.GetHeight());
    // The region's width only caps the lengths counted; the runs themselves are read over the full
    // width of the image.
    const int cap = std::min(64, region.Width());
    int64_t histogram[65] = {};
    int64_t n = 0, sum = 0;
    const uint32_t* line = SkipRLELines(image.GetRunData(), top);
    for (int y = top; y < bottom; ++y) {
        for (; *line != RLE_LINE_END; ++line) {
            const int length = RLEEnd(*line) - RLEStart(*line);
            if (length >= cap) continue;
            ++histogram[length];
            ++n;
            sum += length;
        }
        ++line;
    }
    // With nothing counted the answer is false, so this test does not set aside a region whose
    // lines were emptied.
    if (n == 0) return false;
    const int64_t mean = (2 * sum + n) / (2 * n);
    // The limit of 64 keeps histogram[i + 1] within its 65 entries. With one-pixel runs alone the
    // mean is 1, the loop does not run and mode stays 0.
    const int64_t top3 = std::min<int64_t>(mean * 3 / 2, 64);
    int mode = 0;
    int64_t best = 0;
    for (int i = 1; i < top3; ++i) {
        // Each length is scored together with the next longer one, and a later length scoring over
        // four fifths of best takes the mode without changing best. For 40 runs of length 2 the
        // scores are 40 at 1 and 120 at 2, so the mode is 2: below a limit of 4, not below 2.
        const int64_t score = 3 * histogram[i] + histogram[i + 1];
        if (score > best) {
            best = score;
            mode = i;
        } else if (score * 5 > best * 4) {
            mode = i;
        }
    }
    return std::min(mode, 51) < limit;
}

bool CTextureExtractor::HasSmallObjectsOnly(const Mrw::CRect& region, const CRLEImage& image) {
    CImageObjectPropertiesCalculator calc(100 * m_scales.speckPixels, 100 * m_scales.speckSize);
    FindConnectedObjects4(m_scales.cellSize, image, region, calc);
    return TextureValleyPosition(calc.SizeHistogram()) < m_scales.largeObjectSize;
}

void CTextureExtractor::CleanRegions(const std::vector<CTextureRegion>& list, int d, CRLEImage& kept,
                                     CRLEImage& removed) const {
    Mrw::CRect all;
    for (const CTextureRegion& r : list) all.UnionRect(all, r.Rect());
    // Everything outside the regions' union goes first, so an object crossing its edge is judged
    // by the part inside.
    CRLEImage img = RestrictImageToRect(m_image, all);
    // A pixel survives where the square of side d + 1 reaching right and down from it is all
    // black, so strokes no thicker than d disappear before the objects are judged.
    if (d > 0) img = ErodeVertically(DilateHorizontally(img, -d), d);
    img = IsolationFilter(img);
    const CConnectedSinglePixelChecker checker;
    SplitTextureObjects(img, list, checker, kept, removed);
    // Only kept is grown back to its former extent; removed stays as the erosion left it.
    if (d > 0) kept = DilateHorizontally(DilateVertically(kept, d), d);
}

void CTextureExtractor::RemoveDots(const std::vector<CTextureRegion>& list, CRLEImage& cleaned, CRLEImage& texture) {
    CRLEImage kept, removed;
    CleanRegions(list, 0, kept, removed);
    const bool anyRemoved = HasBlack(removed);
    std::vector<CTextureRegion> aside;
    for (const CTextureRegion& r : list) {
        // A region set aside is not spliced here, so cleaned still holds its earlier content for
        // the second pass.
        if (TypicalRunLengthBelow(r.Rect(), kept, 4)) {
            aside.push_back(r);
            continue;
        }
        cleaned = SpliceRect(cleaned, kept, r.Rect());
        if (anyRemoved) texture = SpliceRect(texture, removed, r.Rect());
    }
    if (aside.empty()) return;
    CRLEImage kept2, removed2;
    const CConnected4Checker checker;
    // This pass reads cleaned without the isolation filter, so single pixels that the filter
    // dropped earlier can now be sorted into the texture.
    SplitTextureObjects(cleaned, aside, checker, kept2, removed2);
    for (const CTextureRegion& r : aside) {
        // A kind 0 region whose runs are still short stays untouched, while kind 1 is spliced
        // regardless. With 2 x 2 squares too big for the dot limits and single pixels within them,
        // kind 0 keeps both and kind 1 loses the single pixels.
        if (r.kind == 0 && TypicalRunLengthBelow(r.Rect(), kept2, 4)) continue;
        cleaned = SpliceRect(cleaned, kept2, r.Rect());
        texture = SpliceRect(texture, removed2, r.Rect());
    }
}

void CTextureExtractor::RemoveShortRuns(const std::vector<CTextureRegion>& list, CRLEImage& cleaned,
                                        CRLEImage& texture) {
    // The list must not be empty and must hold one kind, because the first region sets the
    // parameters for all.
    const int kind = list.front().kind;
    if (kind != 2 && kind != 3) Mrw::GenerateInternalError(kSource, 1216);
    const int d = kind == 2 ? 1 : 2, limit = kind == 2 ? 4 : 5;
    CRLEImage kept, removed;
    CleanRegions(list, d, kept, removed);
    std::vector<CTextureRegion> aside;
    for (const CTextureRegion& r : list) {
        if (TypicalRunLengthBelow(r.Rect(), kept, limit) || (kind == 3 && HasSmallObjectsOnly(r.Rect(), kept))) {
            aside.push_back(r);
            continue;
        }
        cleaned = SpliceRect(cleaned, kept, r.Rect());
        texture = SpliceRect(texture, removed, r.Rect());
    }
    if (aside.empty()) return;
    CRLEImage kept2, removed2;
    // Starts again from m_image with a weaker opening: none for kind 2, and 1 instead of 2 for
    // kind 3. The outcome is spliced without another test.
    CleanRegions(aside, d - 1, kept2, removed2);
    for (const CTextureRegion& r : aside) {
        cleaned = SpliceRect(cleaned, kept2, r.Rect());
        texture = SpliceRect(texture, removed2, r.Rect());
    }
}

void CTextureExtractor::BuildFilteredImage(const std::vector<CTextureRegion>& regions, CRLEImage& cleaned,
                                           CRLEImage& texture) {
    if (!texture.IsEmpty()) Mrw::GenerateInternalError(kSource, 487);
    CConnAreaPoolScope pool;
    texture = EmptyImage(m_image.GetWidth(), m_image.GetHeight());
    cleaned = m_image;
    std::vector<CTextureRegion> byKind[4];
    for (const CTextureRegion& r : regions) {
        if (r.kind < 0 || r.kind > 3) Mrw::GenerateInternalError(kSource, __LINE__);
        byKind[r.kind].push_back(r);
    }
    // The order matters where regions of different kinds overlap: a later splice replaces what an
    // earlier kind left there, in cleaned and in texture.
    if (!byKind[3].empty()) RemoveShortRuns(byKind[3], cleaned, texture);
    if (!byKind[2].empty()) RemoveShortRuns(byKind[2], cleaned, texture);
    if (!byKind[1].empty()) RemoveDots(byKind[1], cleaned, texture);
    if (!byKind[0].empty()) RemoveDots(byKind[0], cleaned, texture);
}

bool CTextureExtractor::IsSparseTextureRegion(const CRLEImage& texture, const CTextureRegion& candidate) {
    CConnectedObjectsDestructor discard;
    const Mrw::CRect r = candidate.Rect();
    const int n = candidate.kind == 0 ? FindConnectedObjects8(m_scales.cellSize, texture, r, discard)
                                      : FindConnectedObjects4(m_scales.cellSize, texture, r, discard);
    // The limit grows with the region's elongation: 100 x 10 allows up to 20 objects. The height
    // is tested first because it is the divisor.
    return r.Height() > 0 && n >= 1 && n <= 2 * r.Width() / r.Height();
}

CRLEImage CTextureExtractor::RestoreSparseTexture(const CRLEImage& cleaned, const CRLEImage& texture,
                                                  const std::vector<CTextureRegion>& regions, const Mrw::CRect& band) {
    if (cleaned.IsEmpty() || texture.IsEmpty()) Mrw::GenerateInternalError(kSource, 1473);
    CConnAreaPoolScope pool;
    const int w = texture.GetWidth(), h = texture.GetHeight();
    if (!band.IsRectEmpty() &&
        (band.left < 0 || band.top < 0 || band.right > w || band.bottom > h))
        Mrw::GenerateInternalError(kSource, 1490);
    if (regions.empty() || band.IsRectEmpty() ||
        texture.CountBlackPixelsInRect(Mrw::CRect(0, band.top, w, band.bottom)) == 0)
        return cleaned;
    std::vector<CTextureRegion> kept;
    for (const CTextureRegion& r : regions) {
        if (r.kind != 0 && r.kind != 1) continue;
        Mrw::CRect common;
        if (!common.IntersectRect(r.Rect(), band)) continue;
        CTextureRegion candidate = r;
        // Sparseness is judged on the part inside the band, and only that part can be put back.
        candidate.SetRect(common);
        if (IsSparseTextureRegion(texture, candidate)) kept.push_back(candidate);
    }
    if (kept.empty()) return cleaned;
    const Mrw::CRect cleanedRect(0, 0, cleaned.GetWidth(), cleaned.GetHeight());
    for (const CTextureRegion& r : kept)
        if (r.left < 0 || r.top < 0 || r.right > cleanedRect.right || r.bottom > cleanedRect.bottom)
            Mrw::GenerateInternalError(kSource, 1589);
    // Each line: the cleaned line, with the texture put back inside the columns of the
    // candidates that cover the line.
    std::vector<uint32_t> out, mask, part, joined;
    const uint32_t* c = cleaned.GetRunData();
    const uint32_t* t = texture.GetRunData();
    for (int y = 0; y < cleaned.GetHeight(); ++y) {
        std::vector<std::pair<int, int>> columns;
        for (const CTextureRegion& r : kept)
            if (r.top <= y && y < r.bottom) columns.emplace_back(r.left, r.right);
        const uint32_t* cNext = SkipRLELines(c, 1);
        const uint32_t* tNext = y < h ? SkipRLELines(t, 1) : t;
        // Below the texture's last line there is nothing to add, and t must not be advanced past
        // its data.
        if (columns.empty() || y >= h) {
            out.insert(out.end(), c, cNext);
        } else {
            // The mask has to be a proper line of ordered, separate runs, so the ranges are sorted
            // and merged where they overlap or touch: [10, 40) and [30, 60) become [10, 60).
            std::sort(columns.begin(), columns.end());
            mask.clear();
            for (auto [l, r] : columns) {
                if (!mask.empty() && RLEEnd(mask.back()) >= l)
                    mask.back() = MakeRLERun(RLEStart(mask.back()), std::max(RLEEnd(mask.back()), r));
                else
                    mask.push_back(MakeRLERun(l, r));
            }
            mask.push_back(RLE_LINE_END);
            part.resize(size_t(tNext - t) + mask.size() + 1);
            part.resize(size_t(IntersectRLELines(t, mask.data(), part.data()) - part.data()));
            joined.resize(size_t(cNext - c) + part.size() + 1);
            // Uniting only adds black, so nothing of the cleaned line is lost.
            joined.resize(size_t(UniteRLELines(c, part.data(), joined.data()) - joined.data()));
            out.insert(out.end(), joined.begin(), joined.end());
        }
        c = cNext;
        t = tNext;
    }
    return CRLEImage::FromRunWords(cleaned.GetWidth(), cleaned.GetHeight(), out.data(), out.size());
}
