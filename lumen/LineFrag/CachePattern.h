// One learned glyph of the user pattern cache: what character it stands for, its learning
// statistics and a vote map built from the samples added to it.
//
// Every sample votes on each pixel of the glyph area and of a margin around it: +4 or -4 for a
// bilevel sample, -8 to +8 for a gray one. The map keeps, per row, the prefix sums of the votes
// (element x is the sum of columns 0 .. x-1, element 0 is 0), so that the sum of the votes
// under a run costs one subtraction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumen/VidOvide/images/GrayImage.h"
#include "lumen/VidOvide/images/GreyBitmap.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/List.h"

class CMetricImage;
class CDibBitmap;

// What a pattern stands for; compared field by field.
struct CCachePatternKey {
    int32_t grapheme = 0;    // user graphemes 16384 .. 17407 allowed
    int32_t position = 0;    // 0 normal, 1 subscript, 2 superscript
    int32_t imageClass = 0;  // 0 or 1, given by the recognizer that uses the cache
    std::u16string name;     // the character's text; required for user graphemes
    uint16_t reserved1 = 0;
    uint8_t reserved2 = 0;
    int32_t styleFlags = 0;  // bit 0 bold, bit 1 not bold, bit 2 italic
    bool operator==(const CCachePatternKey&) const = default;
};

// The gray image of a candidate (levels 0 paper to 255 ink) and where it lies relative to the
// top-left corner of the candidate's rectangle.
struct CCandidateGray {
    CGrayImage image;
    int32_t left = 0;
    int32_t top = 0;
};

// The largest glyph area of a map, and the size a candidate image is normalized to.
constexpr int kCacheMaxRows = 40;
constexpr int kCacheMaxColumns = 80;

// A candidate image as the cache compares and learns it: at most 40 rows (an image taller is
// stretched to 40 rows, its base line scaled with it, truncating) and at most 80 columns (one
// wider than 79 columns is stretched to 80). The axes are scaled independently.
CRLEImage NormalizeCacheImage(const CRLEImage& image, int& baseLine);

// 0 when the text has no letter, 1 when all its letters are lower case, 2 when all are upper
// case (a single capital included), 3 when it starts with a capital or title-case letter
// followed by lower-case ones only; mixed texts are 0.
int LetterCaseOfText(const std::u16string& text);

class CCachePattern : public Mrw::CListNode<CCachePattern> {
public:
    // All fields zero, name empty, the given id.
    static CCachePattern* CreateEmptyPattern(int32_t id);
    // A deep copy; the copy is in no list.
    static CCachePattern* CopyPattern(const CCachePattern& pattern);

    // The first sample: the key is copied, the statistics cleared and the map sized from the
    // candidate (its gray image when "UseGrayLearnCache" holds and it has at most 40 rows,
    // else its run-length image). grayLevel 0..254, 255 unknown. A pattern that already has a
    // map is an internal error.
    void InitFromCandidate(const CMetricImage& candidate, const CCandidateGray* gray,
                           const CCachePatternKey& key, int grayLevel);
    // A further sample with its top-left corner at (x, y) in map columns and rows counted from
    // the top margin's end. Unless forced, a pattern whose sample weight exceeds 59 takes no
    // more. A sample that does not fit or could overflow the map is skipped without error.
    // A non-empty name recomputes the letter case.
    void AddSample(const CMetricImage& candidate, const CCandidateGray* gray, int x, int y,
                   bool force, const std::u16string* name, int grayLevel);
    // Copies grapheme, position, image class, name, the reserved fields and style flags.
    void SetKey(const CCachePatternKey& key);
    CCachePatternKey GetKey() const;

    // The samples as a grey bitmap of (W + 2 MX) x (H + 2 MY), maximum = sample weight. A
    // vote outside +- sample weight, or a sample weight above 32766, is an internal error.
    CGreyBitmap RenderGray() const;
    // A bitmap of width x height with the rendered image stretched into it, aspect ratio kept,
    // centered on white. Internal error when no bitmap can be made.
    Mrw::CPtr<CDibBitmap> RenderBitmap(int width, int height) const;
    // Replaces the map by the votes of a grey bitmap of exactly the map's pixel size (internal
    // error otherwise, or for a null one). False, pattern unchanged, when the bitmap's levels
    // cannot be reduced to fit the map's 16-bit sums, or a value lies outside 0..maximum.
    bool RebuildFromGray(const CGreyBitmap& gray);

    // Adds one bilevel sample (votes +-4) or gray sample (levels 0..255, votes -8..+8) at map
    // column x, row MY + y. False when it was skipped.
    bool AddBilevelSample(const CRLEImage& image, int x, int y, int grayLevel);
    bool AddGraySample(const CGrayImage& image, int x, int y, int grayLevel);

    // Map geometry.
    int MapColumns() const { return mapWidth + 2 * xMargin; }
    int MapRows() const { return mapHeight + 2 * yMargin; }
    int Stride() const { return MapColumns() + 1; }
    const int16_t* MapRow(int row) const { return map.data() + size_t(row) * size_t(Stride()); }
    int Vote(int row, int column) const {
        const int16_t* p = MapRow(row);
        return p[column + 1] - p[column];
    }
    bool HasMap() const { return !map.empty(); }
    bool IsFullSize() const {
        return sourceWidth == mapWidth && sourceHeight == mapHeight && sourceBaseLine == mapBaseLine;
    }
    // Bytes of the map, as the cache's memory bound counts them.
    int32_t MapBytes() const { return int32_t(Stride()) * MapRows() * 2; }

    // Sums, largest prefix and norm factor from the map.
    void ComputeNorms();
    void ComputeRightProfile();

    CCachePatternKey key;
    int32_t letterCase = 0;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t sourceBaseLine = 0;
    int32_t mapWidth = 0;   // W, at most 80
    int32_t mapHeight = 0;  // H, at most 40
    int32_t mapBaseLine = 0;
    int32_t xMargin = 0;  // MX
    int32_t yMargin = 0;  // MY
    std::vector<int16_t> map;  // MapRows() rows of Stride() prefix sums
    int32_t sampleWeight = 0;  // 4 per bilevel, 8 per gray sample
    int32_t absoluteVoteSum = 0;
    int32_t largestPrefix = 0;  // stays below 32767
    int32_t signedSum = 0;      // minus the sum of all votes
    int32_t weight = 0;         // learning weight 0..32767
    int32_t id = 0;
    int32_t normFactor = 0;  // 1000 * 2^20 / absolute vote sum, 0 for a zero sum
    bool stored = false;     // confirmed by training; only such patterns are saved
    int32_t xScale = 0;      // 16.16
    int32_t yScale = 0;      // 16.16
    int32_t graySum = 0;
    int32_t grayCount = 0;
    std::vector<int32_t> rightProfile;  // one column per map row

private:
    // Sizes the map (zeroed) and profile; internal error when they exist.
    void AllocateMap();
    // Adds per-pixel votes given as a full map-sized vote array (rows x columns).
    void AddVotes(const std::vector<int32_t>& votes, int sampleStep, int grayLevel);
};

// The 16.16 scales of a source size: 20 / max(7, max(width, height / 3)) and 20 / max(7, height).
int32_t CacheXScale(int width, int height);
int32_t CacheYScale(int height);
