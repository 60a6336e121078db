// The page binarizer: a gray band to normal, light and dark threshold arrays, one byte a column.
#pragma once

#include <memory>
#include <vector>

#include "lumen/VidOvide/images/BinarizationParams.h"
#include "lumen/VidOvide/images/GrayImage.h"
#include "lumen/VidOvide/images/RLEImage.h"

struct CBinarizerRow;

// One binarization: construct, Run once, read the three arrays, destroy. Keeps a copy of the
// parameters. Works on the caller's image holder: it marks the columns outside [params[11], params[12]) as excluded (copy on
// write) and may store a filtered or spot-cleaned body into it. Thresholds are 255 outside
// content. An image narrower than 1 column is an internal error; a height below 1 or a
// resolution below 1 is ERR_LU_BAD_GRAY_IMAGE. Not thread-safe; one object per call.
class CBinarizer {
public:
    CBinarizer(bool independentStrips, CGrayImage& image, const CBinarizationParams& params);
    ~CBinarizer();

    // The caller passes false; true skips the second-pass decision and shifts the levels.
    void Run(bool secondPass = false);

    CThresholds GetNormalThresholds() const { return m_normal; }
    CThresholds GetLightThresholds() const { return m_light; }
    CThresholds GetDarkThresholds() const { return m_dark; }

    // 8 * ceil(resolution / 32): a quarter inch cut into 8, rounded up, times 8.
    static int StripWidth(int resolution);
    // The segments found by the last FindSegments, for inspection.
    const std::vector<int>& SegmentStarts() const { return m_starts; }
    const std::vector<int>& SegmentEnds() const { return m_ends; }
    // Whether the last Run made a second pass.
    bool RanSecondPass() const { return m_ranSecondPass; }

    // Lays out the strips of a segment [start, end) (widths only), as a pass does.
    static std::vector<int> StripWidths(int start, int end, int W);
    // ((256 - m) * 30) / 256 with m the least of Q over every fifth column.
    static int GetBackgroundBound(const CThresholdsBody& Q, int width);
    // The column values after the merge of one content column of linked strips.
    static void MergeColumn(uint8_t& light, uint8_t& dark, uint8_t& normal, bool shift);

private:
    int GetProfileThreshold();
    int FindContentStart() const;
    int FindContentEnd() const;
    int FindSegments();
    void DropWeakSegments(int T);
    void Pass(bool secondPass, int& totalWidth, int& strong, int& weak);
    void MergeRowThresholds(const std::vector<std::unique_ptr<CBinarizerRow>>& rows, bool shift);
    void CleanSpots();

    CGrayImage& m_image;
    const CBinarizationParams m_params;  // a copy: 13 values, and no dangling reference
    bool m_independentStrips;
    bool m_ranSecondPass = false;
    std::vector<int> m_starts, m_ends;
    CThresholds m_light, m_dark, m_normal;
};

// The three bilevel images of a gray band.
struct CBandImages {
    CRLEImage normal, light, dark;
    // The column threshold arrays the three images were made with.
    CThresholds normalThresholds, lightThresholds, darkThresholds;
};

// A whole binarization of a band: runs a binarizer on the image (which may end up holding a
// filtered or cleaned body, as with Run), then thresholds that image with the normal array at
// offset 0 and, with linked strips, the light array at +10 and the dark array at -10 (at 0
// with independent strips). With linked strips the light image's ink therefore lies within
// the normal image's, and that within the dark image's. Errors as CBinarizer and
// BinarizeGrayImage.
CBandImages BinarizeBand(bool independentStrips, CGrayImage& image, const CBinarizationParams& params);

// The two neighbourhood filters run before the second pass: 3 x 3 medians of every interior
// column, the border columns and rows staying.
void FirstNeighbourhoodFilter(CGrayImageBody& image);
void SecondNeighbourhoodFilter(CGrayImageBody& image);
