#include "lumen/LineFrag/CachePattern.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/engine/DibBitmap.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr int64_t kNormScale = int64_t(1000) << 20;

bool UseGrayLearnCache() {
    return setupUseGrayLearnCache.IsBuilt() ? setupUseGrayLearnCache->Get() : true;
}

// A gray image narrowed to at most 80 columns, as the first sample takes it.
CGrayImage FitGrayWidth(const CGrayImage& gray) {
    if (gray->width < kCacheMaxColumns) return gray;
    return CGrayImage::CreateScaled(gray, Mrw::CRect(0, 0, gray->width, gray->height),
                                    kCacheMaxColumns, gray->height);
}

bool HasUsableGray(const CCandidateGray* gray, int maxColumns) {
    return gray != nullptr && !gray->image.IsNull() && gray->image->width >= 1 &&
           gray->image->height >= 1 && gray->image->height <= kCacheMaxRows &&
           gray->image->width <= maxColumns && UseGrayLearnCache();
}

}  // namespace

CRLEImage NormalizeCacheImage(const CRLEImage& image, int& baseLine) {
    int width = image.GetWidth(), height = image.GetHeight();
    if (height <= kCacheMaxRows && width < kCacheMaxColumns) return image;
    if (height > kCacheMaxRows) {
        baseLine = int(int64_t(baseLine) * kCacheMaxRows / height);
        height = kCacheMaxRows;
    }
    if (width >= kCacheMaxColumns) width = kCacheMaxColumns;
    return image.Stretch(width, height);
}

int LetterCaseOfText(const std::u16string& text) {
    int lower = 0, upper = 0, title = 0, letters = 0;
    bool firstCapital = false;
    for (char16_t ch : text) {
        const UnicodeLangInfo::TCharacterCase c = UnicodeLangInfo::GetCharacterCase(ch);
        if (c == UnicodeLangInfo::CC_Undefined) continue;
        if (letters == 0) firstCapital = c != UnicodeLangInfo::CC_Lower;
        ++letters;
        if (c == UnicodeLangInfo::CC_Lower) ++lower;
        else if (c == UnicodeLangInfo::CC_Upper) ++upper;
        else ++title;
    }
    if (letters == 0) return 0;
    if (lower == letters) return 1;
    if (upper == letters) return 2;
    if (firstCapital && lower == letters - 1) return 3;
    return 0;
}

int32_t CacheXScale(int width, int height) {
    return int32_t(0x140000 / std::max(7, std::max(width, height / 3)));
}

int32_t CacheYScale(int height) { return int32_t(0x140000 / std::max(7, height)); }

CCachePattern* CCachePattern::CreateEmptyPattern(int32_t id) {
    CCachePattern* p = new CCachePattern();
    p->id = id;
    return p;
}

CCachePattern* CCachePattern::CopyPattern(const CCachePattern& pattern) {
    return new CCachePattern(pattern);
}

void CCachePattern::SetKey(const CCachePatternKey& k) { key = k; }

CCachePatternKey CCachePattern::GetKey() const { return key; }

void CCachePattern::AllocateMap() {
    if (HasMap() || !rightProfile.empty()) MRW_INTERNAL_ERROR();
    map.assign(size_t(Stride()) * size_t(MapRows()), 0);
    rightProfile.assign(size_t(MapRows()), 0);
}

void CCachePattern::InitFromCandidate(const CMetricImage& candidate, const CCandidateGray* gray,
                                      const CCachePatternKey& k, int grayLevel) {
    SetKey(k);
    letterCase = 0;
    stored = false;
    weight = 0;
    sampleWeight = 0;
    absoluteVoteSum = largestPrefix = signedSum = normFactor = 0;
    const CRLEImage& image = candidate.GetImage();
    xScale = CacheXScale(image.GetWidth(), image.GetHeight());
    yScale = CacheYScale(image.GetHeight());
    mapBaseLine = candidate.GetBaseLine();
    if (HasUsableGray(gray, 0x7FFFFFFF)) {
        const CGrayImage g = FitGrayWidth(gray->image);
        sourceWidth = gray->image->width;
        sourceHeight = gray->image->height;
        sourceBaseLine = mapBaseLine = candidate.GetBaseLine() - gray->top;
        mapWidth = g->width;
        mapHeight = g->height;
        xMargin = std::max(4, mapWidth / 4);
        yMargin = std::max(3, mapHeight / 5);
        AllocateMap();
        AddGraySample(g, xMargin, 0, grayLevel);
        return;
    }
    sourceWidth = image.GetWidth();
    sourceHeight = image.GetHeight();
    sourceBaseLine = candidate.GetBaseLine();
    int baseLine = sourceBaseLine;
    const CRLEImage normalized = NormalizeCacheImage(image, baseLine);
    mapBaseLine = baseLine;
    mapWidth = normalized.GetWidth();
    mapHeight = normalized.GetHeight();
    xMargin = std::max(4, mapWidth / 4);
    yMargin = std::max(3, mapHeight / 5);
    AllocateMap();
    AddBilevelSample(normalized, xMargin, 0, grayLevel);
}

void CCachePattern::AddSample(const CMetricImage& candidate, const CCandidateGray* gray, int x,
                              int y, bool force, const std::u16string* name, int grayLevel) {
    if (!force && sampleWeight > 59) return;
    if (HasUsableGray(gray, kCacheMaxColumns)) {
        AddGraySample(gray->image, x + gray->left, y + gray->top, grayLevel);
    } else {
        int baseLine = candidate.GetBaseLine();
        AddBilevelSample(NormalizeCacheImage(candidate.GetImage(), baseLine), x, y, grayLevel);
    }
    if (name != nullptr && !name->empty()) letterCase = LetterCaseOfText(*name);
}

bool CCachePattern::AddBilevelSample(const CRLEImage& image, int x, int y, int grayLevel) {
    const int columns = MapColumns(), rows = MapRows();
    const int height = image.GetHeight(), width = image.GetWidth();
    if (!HasMap()) MRW_INTERNAL_ERROR();
    if (int64_t(largestPrefix) + 4 + int64_t(columns) * 4 >= 32767) return false;
    if (yMargin + y < 0 || int64_t(yMargin) + y + height > rows || x < 0 ||
        int64_t(x) + width > columns) {
        return false;
    }
    std::vector<int32_t> votes(size_t(rows) * size_t(columns), -4);
    const uint32_t* words = image.GetRunData();
    for (int r = 0; r < height; ++r) {
        int32_t* out = votes.data() + size_t(yMargin + y + r) * size_t(columns) + x;
        for (; *words != RLE_LINE_END; ++words) {
            const int s = std::max(0, RLEStart(*words)), e = std::min(width, RLEEnd(*words));
            for (int c = s; c < e; ++c) out[c] = 4;
        }
        ++words;
    }
    AddVotes(votes, 4, grayLevel);
    return true;
}

bool CCachePattern::AddGraySample(const CGrayImage& image, int x, int y, int grayLevel) {
    const int columns = MapColumns(), rows = MapRows();
    if (!HasMap() || image.IsNull()) MRW_INTERNAL_ERROR();
    const int height = image->height, width = image->width;
    if (int64_t(largestPrefix) + 8 + int64_t(columns) * 8 >= 32767) return false;
    if (yMargin + y < 0 || int64_t(yMargin) + y + height > rows || x < 0 ||
        int64_t(x) + width > columns) {
        return false;
    }
    std::vector<int32_t> votes(size_t(rows) * size_t(columns), -8);
    for (int r = 0; r < height; ++r) {
        const uint8_t* in = image->Row(r);
        int32_t* out = votes.data() + size_t(yMargin + y + r) * size_t(columns) + x;
        for (int c = 0; c < width; ++c) out[c] = (in[c] + 8) / 16 - 8;
    }
    AddVotes(votes, 8, grayLevel);
    return true;
}

void CCachePattern::AddVotes(const std::vector<int32_t>& votes, int sampleStep, int grayLevel) {
    const int columns = MapColumns(), rows = MapRows(), stride = Stride();
    for (int r = 0; r < rows; ++r) {
        int16_t* p = map.data() + size_t(r) * size_t(stride);
        const int32_t* v = votes.data() + size_t(r) * size_t(columns);
        int32_t sum = 0;
        for (int c = 1; c <= columns; ++c) {
            sum += v[c - 1];
            p[c] = int16_t(p[c] + sum);
        }
    }
    ComputeNorms();
    ComputeRightProfile();
    sampleWeight += sampleStep;
    if (grayLevel != 255 && !stored) {
        graySum += grayLevel;
        grayCount += 1;
    }
}

void CCachePattern::ComputeNorms() {
    const int columns = MapColumns(), rows = MapRows();
    int64_t absolute = 0, last = 0;
    int largest = 0;
    for (int r = 0; r < rows; ++r) {
        const int16_t* p = MapRow(r);
        for (int c = 0; c < columns; ++c) {
            absolute += std::abs(p[c + 1] - p[c]);
            largest = std::max(largest, std::abs(int(p[c + 1])));
        }
        last += p[columns];
    }
    if (largest > 32766) MRW_INTERNAL_ERROR();
    absoluteVoteSum = int32_t(absolute);
    largestPrefix = largest;
    signedSum = int32_t(-last);
    normFactor = absolute == 0 ? 0 : int32_t(kNormScale / absolute);
}

void CCachePattern::ComputeRightProfile() {
    if (xMargin < 1) MRW_INTERNAL_ERROR();
    const int rows = MapRows(), columns = MapColumns();
    const int a = mapWidth + xMargin + 1;
    const int b = std::max(xMargin, a - mapHeight / 3);
    rightProfile.assign(size_t(rows), b);
    for (int r = 0; r < rows; ++r) {
        int& out = rightProfile[size_t(r)];
        if (Vote(r, columns - 1) > 0) {
            out = a;
            continue;
        }
        for (int c = columns; c >= b && c >= 1; --c) {
            if (Vote(r, c - 1) > 0) {
                out = std::min(c + 1, a);
                break;
            }
        }
    }
    // At most one column of change between neighbours: rows too far left of a neighbour are
    // raised, from below first.
    for (int r = rows - 2; r >= 0; --r) {
        rightProfile[size_t(r)] = std::max(rightProfile[size_t(r)], rightProfile[size_t(r) + 1] - 1);
    }
    for (int r = 1; r < rows; ++r) {
        rightProfile[size_t(r)] = std::max(rightProfile[size_t(r)], rightProfile[size_t(r) - 1] - 1);
    }
    // Single-row dips and peaks take the nearer neighbour.
    for (int r = 1; r + 1 < rows; ++r) {
        int& v = rightProfile[size_t(r)];
        const int up = rightProfile[size_t(r) - 1], down = rightProfile[size_t(r) + 1];
        if ((v < up && v < down) || (v > up && v > down)) {
            v = std::abs(v - up) <= std::abs(v - down) ? up : down;
        }
    }
}

CGreyBitmap CCachePattern::RenderGray() const {
    const int columns = MapColumns(), rows = MapRows();
    if (sampleWeight > 32766) MRW_INTERNAL_ERROR();
    CGreyBitmap gray = CGreyBitmap::Create(columns, rows);
    gray->SetMaximum(sampleWeight);
    for (int r = 0; r < rows; ++r) {
        int16_t* out = gray->Row(r);
        for (int c = 0; c < columns; ++c) {
            const int vote = Vote(r, c);
            if (vote < -sampleWeight || vote > sampleWeight) MRW_INTERNAL_ERROR();
            out[c] = int16_t((vote + sampleWeight) / 2);
        }
    }
    return gray;
}

Mrw::CPtr<CDibBitmap> CCachePattern::RenderBitmap(int width, int height) const {
    if (width < 1 || height < 1 || sampleWeight < 1) MRW_INTERNAL_ERROR();
    const CGreyBitmap gray = RenderGray();
    const int gw = gray->Width(), gh = gray->Height();
    // The largest size of the same aspect ratio that fits.
    int w = width, h = int(int64_t(gh) * width / gw);
    if (h > height) {
        h = height;
        w = int(int64_t(gw) * height / gh);
    }
    w = std::max(1, w);
    h = std::max(1, h);
    const CGreyBitmap scaled = CGreyBitmap::Scale(gray, w, h);
    CGreyBitmap canvas = CGreyBitmap::Create(width, height);
    canvas->SetMaximum(gray->Maximum());
    const int left = (width - w) / 2, top = (height - h) / 2;
    for (int y = 0; y < h; ++y) std::copy_n(scaled->Row(y), w, canvas->Row(top + y) + left);
    Mrw::CPtr<CDibBitmap> dib = CGreyBitmap::CreateDib(canvas);
    if (!dib) MRW_INTERNAL_ERROR();
    return dib;
}

bool CCachePattern::RebuildFromGray(const CGreyBitmap& source) {
    if (source.IsNull()) MRW_INTERNAL_ERROR();
    const int columns = MapColumns(), rows = MapRows();
    if (source->Width() != columns || source->Height() != rows) MRW_INTERNAL_ERROR();
    CGreyBitmap gray = source;
    int levels = gray->Maximum();
    if (levels < 1) return false;
    int64_t total = 0;
    const size_t count = size_t(columns) * size_t(rows);
    for (size_t i = 0; i < count; ++i) {
        const int v = gray->Values()[i];
        if (v < 0 || v > levels) return false;
        total += std::abs(2 * int64_t(v) - levels);
    }
    if (total > 32766) {
        levels = int(int64_t(levels) * 32766 / total);
        if (levels == 0) return false;
        gray = CGreyBitmap::Rescale(gray, levels);
    }
    std::vector<int16_t> rebuilt(size_t(Stride()) * size_t(rows), 0);
    for (int r = 0; r < rows; ++r) {
        const int16_t* in = gray->Row(r);
        int16_t* p = rebuilt.data() + size_t(r) * size_t(Stride());
        int64_t sum = 0;
        for (int c = 0; c < columns; ++c) {
            sum += 2 * int64_t(in[c]) - levels;
            // Rounding up in the rescale can leave a sum just past the map's range.
            if (sum > 32766 || sum < -32766) return false;
            p[c + 1] = int16_t(sum);
        }
    }
    map = std::move(rebuilt);
    sampleWeight = levels;
    ComputeNorms();
    ComputeRightProfile();
    return true;
}
