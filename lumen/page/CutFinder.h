// Candidate cuts of one text line: column profiles of the line image, their smoothing, the
// valleys of the column projection and the dips of the upper and lower outline, turned into
// a sorted list of cut columns with a kind and a group.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Array.h"

// One candidate cut: the line is cut left of column position.
struct CCut {
    int32_t position = 0;
    int32_t simple = 0;  // 1: at most one vertical black run, or at most 5 black pixels
    int32_t group = 0;   // cuts born of one valley share it
    int32_t kind = 0;    // see the CUT_* kinds; any other value counts as inserted
};

enum : int32_t {
    CUT_VALLEY = 0,
    CUT_VALLEY_BORDER = 1,
    CUT_OUTLINE_DIP = 2,
    CUT_INSERTED = 3,
};

// A valley of the column projection: the plateau [left, right) of lowest projection, the
// widened range [wideLeft, wideRight) and the projection on the plateau.
struct CCutValley {
    int32_t left = 0;
    int32_t right = 0;
    int32_t wideLeft = 0;
    int32_t wideRight = 0;
    int32_t value = 0;
};

// Serves one line on one thread. The image is shared, never changed.
class CCutFinder {
public:
    // h: line height (> 0); p: vertical position of the line from the image top (> 0);
    // rn / rd: a positive ratio that sets the reach of the cut refinement. Builds and smooths
    // the profiles. An empty image is an internal error.
    CCutFinder(const CRLEImage& image, int h, int p, int rn, int rd);

    // Empties the lists and finds the cuts.
    void FindCuts();
    // Inserts a cut from outside at x (0 .. W) unless a cut lies within one column of it.
    void InsertCut(int x, int kind);
    // Index of the cut nearest to x (a tie goes right), -1 without cuts; skipInserted passes
    // over inserted cuts when looking right of x.
    int FindNearestCut(int x, bool skipInserted) const;

    int GetCutCount() const { return m_cuts.GetSize(); }
    const CCut& GetCut(int i) const { return m_cuts[i]; }
    // The line removes cuts itself (those that fall into gaps).
    Mrw::CArray<CCut>& Cuts() { return m_cuts; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Unsmoothed profiles, W entries each.
    const int16_t* GetProjection() const { return m_rawProjection.data(); }
    const int16_t* GetTop() const { return m_rawTop.data(); }
    const int16_t* GetBottom() const { return m_rawBottom.data(); }
    const int32_t* GetCrossings() const { return m_rawCrossings.data(); }
    const int16_t* GetLinks() const { return m_links.data(); }
    // Smoothed profiles, on which the cuts are decided.
    const int16_t* GetSmoothedProjection() const { return m_projection.data(); }
    const int16_t* GetSmoothedTop() const { return m_top.data(); }
    const int16_t* GetSmoothedBottom() const { return m_bottom.data(); }
    const int32_t* GetSmoothedCrossings() const { return m_crossings.data(); }

    // The number of smoothing levels for line height h: 1 below 32, else the least power of
    // two above h / 32.
    static int SmoothingLevel(int h);
    // The passes of the smoothing for level n, in order of application (each the distance
    // m of a pass), for a line of width w.
    static std::vector<int> SmoothingPasses(int n, int w);

    struct SThresholds {
        int dense = 0;        // a denser column needs the dip test
        int valleyMax = 0;    // largest projection of a valley
        int dipReach = 0;     // reach of the dip test on each side
        int dipRise = 0;      // rise of the dip test; extra height of a widened valley
        int near = 0;         // border distance; closeness in the final merge
        int wideCeiling = 0;  // lowest ceiling of a widened valley
        int mergeDistance = 0;
    };
    static SThresholds ComputeThresholds(int h);
    const SThresholds& GetThresholds() const { return m_t; }
    const Mrw::CArray<CCutValley>& GetValleys() const { return m_kept; }

private:
    void BuildProfiles();
    void Smooth();
    void FindValleys();
    void MergeValleys();
    void MakeValleyCuts();
    void MakeDipCuts(const int16_t* a, int floor);
    void AddCut(int x, int kind);
    bool IsDip(int x) const;
    int RefineCut(int x) const;
    int SeamCost(int i) const;
    void MergeCuts();

    CRLEImage m_image;
    // Smoothed: projection, top, bottom, crossings; links once; then the unsmoothed copies.
    // Each has a spare entry after the W columns.
    std::vector<int16_t> m_projection, m_links, m_top, m_bottom;
    std::vector<int32_t> m_crossings;
    std::vector<int16_t> m_rawProjection, m_rawTop, m_rawBottom;
    std::vector<int32_t> m_rawCrossings;
    int m_width = 0, m_height = 0, m_h = 0, m_p = 0, m_rn = 0, m_rd = 1;
    Mrw::CFastArray<CCut, 200> m_cuts;
    int m_group = 0;
    SThresholds m_t;
    Mrw::CFastArray<CCutValley, 200> m_found, m_kept, m_rejected;
};
