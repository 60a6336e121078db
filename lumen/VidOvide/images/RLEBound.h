// Bounds: cuts through a run-length image that part every line into a left and a right part.
//
// A bound keeps, per line, the first run of the right part and the column where the right
// part begins. It holds its own handle on the image body, so a writer of the caller's image
// detaches from it and the runs the bound points into stay as they were. Every failed check
// raises the internal error; no operation goes on with values it could not establish.
// Other names the rest of the module uses: MoveToColumns (SetGap), CombineToImage
// (ExtractBetween).
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Object.h"

// Column of a line whose right part is empty.
constexpr int RLE_BOUND_EMPTY = 0x7FFF;

class CRLEBoundBody : public Mrw::CFastObject {
public:
    struct Entry {
        const uint32_t* run;  // first run of the right part; the closing word when it is empty
        int32_t position;     // start of the right part: run's start, a cut column, or 0x7FFF
    };

    // At the left edge of image: every line's right part is the whole line. The empty image
    // is an internal error.
    static CRLEBoundBody* CreateAtLeft(const CRLEImage& image);
    // Header and entries copied; count 0.
    CRLEBoundBody* Duplicate() const;

    bool CutsInk() const { return m_cutsInk != 0; }
    int LeftEnd() const { return m_leftEnd; }
    int RightStart() const { return m_rightStart; }
    int LineCount() const { return m_lineCount; }
    int Width() const { return m_image.GetWidth(); }
    const CRLEImage& Image() const { return m_image; }
    const Entry& Line(int i) const { return m_entries[size_t(i)]; }
    int Position(int i) const { return m_entries[size_t(i)].position; }
    bool SameImage(const CRLEBoundBody& other) const {
        return m_image.GetData() == other.m_image.GetData();
    }

    // Straight cut at x; x below RightStart is an internal error. LeftEnd never falls: it is
    // the largest of its value before the move, the cut column where a run is cut and every
    // line's end of its last left run.
    void MoveTo(int x);
    // Cut at positions[i] in line i; the count must equal LineCount (at least 1). A line
    // never moves back before its current first right run.
    void MoveToPath(const int* positions, int count);
    // A clean cut whose left part ends exactly at leftEnd and whose right part starts exactly
    // at rightStart; both in 0..width and not below the current values. No such cut is an
    // internal error.
    void SetGap(int leftEnd, int rightStart);
    // Frees a cut through ink from contacts up to t (>= 1) pixels thick.
    void Erode(int t);
    // Whether a clean cut with the left ink ending at or before a and the right ink starting
    // at or after b lies right of this bound (at or right of it in every line, right of it in
    // one): the first such cut the split search finds is compared line by line. No clean cut
    // within the limits answers false; true is never given without one.
    bool ExistsPathRightOf(int a, int b) const;
    // Same image (internal error otherwise); t >= 0.
    bool EqualWithin(const CRLEBoundBody& other, int t) const;
    // Per line the larger of the two positions; same image.
    void TakeRightmost(const CRLEBoundBody& other);
    // -1 left of other, 1 right of it, 0 equal, 2 crossing.
    int Compare(const CRLEBoundBody& other) const;
    // The image between left and right: with trim only the lines from the first to the last
    // where they differ (the empty image when they differ nowhere).
    static CRLEImage ExtractBetween(const CRLEBoundBody& left, const CRLEBoundBody& right,
                                    bool trim);
    // out: width + 1 counters; out[x] = lines at or below (at or above) the first line from
    // the top (bottom) whose right part has ink at x.
    void TopShadow(int16_t* out) const;
    void BottomShadow(int16_t* out) const;
    // +1 at every run start, -1 at every run end + endOffset of n lines; no sums formed.
    static const uint32_t* AddColumnCounts(const uint32_t* lines, int n, int16_t* counts,
                                           int endOffset);

private:
    CRLEBoundBody() = default;
    // CutsInk, LeftEnd and RightStart from the entries.
    void Recompute();
    // Whether consecutive lines of a clean cut touch across it (8-connected).
    bool LinesTouch() const;
    // Depth-first search for a clean per-line split inside the limits; writes the entries of
    // path (LineCount of them) and answers whether one was found.
    bool FindSplit(int leftLimit, int rightLimit, std::vector<Entry>& path) const;
    void Shadow(int16_t* out, bool fromTop) const;

    int32_t m_cutsInk = 0;
    CRLEImage m_image;
    int32_t m_lineCount = 0;
    int32_t m_leftEnd = 0;
    int32_t m_rightStart = 0;
    std::vector<Entry> m_entries;
};

// A handle on a bound body, copied on write.
class CRLEBound {
public:
    CRLEBound() = default;
    explicit CRLEBound(CRLEBoundBody* body) : m_body(body) {}
    static CRLEBound CreateAtLeft(const CRLEImage& image) {
        return CRLEBound(CRLEBoundBody::CreateAtLeft(image));
    }

    bool IsNull() const { return m_body.IsNull(); }
    const CRLEBoundBody& operator*() const { return *m_body.operator->(); }
    const CRLEBoundBody* operator->() const { return m_body.operator->(); }
    CRLEBoundBody* GetBody() const { return m_body.Get(); }
    // A handle on a private copy of the body.
    CRLEBound Duplicate() const { return CRLEBound(m_body->Duplicate()); }

    void MoveTo(int x) { Private().MoveTo(x); }
    void MoveToPath(const int* positions, int count) { Private().MoveToPath(positions, count); }
    void SetGap(int leftEnd, int rightStart) { Private().SetGap(leftEnd, rightStart); }
    void MoveToColumns(int leftEnd, int rightStart) { SetGap(leftEnd, rightStart); }
    void Erode(int t) { Private().Erode(t); }
    void TakeRightmost(const CRLEBound& other) { Private().TakeRightmost(*other); }
    static CRLEImage CombineToImage(const CRLEBound& a, const CRLEBound& b, int mode) {
        return CRLEBoundBody::ExtractBetween(*a, *b, mode == 1);
    }

private:
    CRLEBoundBody& Private();
    Mrw::CPtr<CRLEBoundBody> m_body;
};

// A reference to a body no other holder shares: the body itself when the argument was its only
// holder (passed by move), a copy when anyone else holds it; null for null. Never fails.
Mrw::CPtr<CRLEBoundBody> DetachRLEBoundBody(Mrw::CPtr<CRLEBoundBody> body);
