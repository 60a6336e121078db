// Strip descriptors of the binarizer and what is built from their histograms once per row:
// clusters, level ranges, gray ranges and the links between gray ranges of neighbouring strips.
#pragma once

#include <cstdint>
#include <vector>

struct CBinarizerRow;

// A hump of a strip's similar-neighbour histogram over levels 0..63.
struct CCluster {
    int marker = 0;  // 0 for a real cluster, 1 for the empty cluster
    int low = 0, high = 0;
    int initialLow = 0, initialHigh = 0;  // the candidate bounds before trimming
    int mass = 0;
    int mean = 0;
    int peak = 0, peakValue = 0;
    int vote[5] = {};  // 0 no vote, 1 or 2: the side of the threshold

    // Component i in 0..4; any other number is an internal error.
    int GetComponent(int i) const;
    void SetComponent(int i, int value);
    static const CCluster& Empty();
};

// The half-open level range [low, high).
struct CLevelRange {
    int low = 0, high = 0;
};

// Names a cluster of a strip of the row; strip -1 names none.
struct CClusterRef {
    int strip = -1, index = -1;
    bool IsNull() const noexcept { return strip < 0; }
    friend bool operator==(const CClusterRef&, const CClusterRef&) = default;
};

struct CGrayRange {
    int low = 0, high = 0;
    int kind = 0;   // 0, 1 or 2
    int spare = 0;  // carried along with the range
    int prev = -1;  // index of the matching range of the previous strip, -1 for none
    int next = -1;  // index of the matching range of the next strip
    CClusterRef cluster;  // where the range came from; null for level ranges
};

struct CStripDesc {
    int light = -1, dark = -1;
    int auxiliary = -1, normal = -1;
    int width = 0, height = 0, resolution = 0;
    bool open = true;  // gray ranges may still be inserted
    std::vector<CCluster> clusters;
    std::vector<CLevelRange> levelRanges;
    std::vector<CGrayRange> grayRanges;  // ordered by level

    // Clears the levels and lists and opens the strip; the geometry stays.
    void Reset();
    // Inserts [low, high): the ranges it overlaps are removed and the entry spans their union,
    // taking kind, spare, links and cluster from the lowest of them; otherwise it keeps attrs.
    // A closed strip is an internal error.
    void InsertGrayRange(int low, int high, const CGrayRange& attrs);
    // Whether cluster c lies mostly inside the level range that holds its mean.
    bool MostlyInside(const CCluster& c) const;
};

// Clusters of the strip from its similar-neighbour histogram H2 (64 levels).
void BuildClusters(CStripDesc& strip, const int32_t* H2);
// Level ranges from the 65-entry statistics S1 and S3.
void BuildLevelRanges(CStripDesc& strip, const int32_t* S1, const int32_t* S3);
// Gray ranges of every strip of the row from its clusters and level ranges, propagated.
void BuildGrayRanges(CBinarizerRow& row);
// Links between the gray ranges of neighbouring strips, one-sided links removed.
void BuildLinks(CBinarizerRow& row);
// Vote 0 of every cluster of the strip from its level counts H1.
void FirstVote(CStripDesc& strip, const int32_t* H1);
