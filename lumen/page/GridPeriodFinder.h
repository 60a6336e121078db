// The pitch of fixed-pitch text: the rational period and phases of the grid that a line's
// gaps fit best, with the grid positions of every piece of the line between break marks.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Rational.h"

// One interval along the line; a break mark ends a piece of the line and starts the next.
struct CGridSegment {
    int32_t start = 0;
    int32_t end = 0;
    uint8_t breakMark = 0;
};

class CGridPeriodFinder {
public:
    static constexpr int kNoPhase = INT_MAX;

    // segments stay the caller's and must outlive the finder. offset >= 0 and a step
    // numerator >= 1 (denominator >= 1), else an internal error.
    CGridPeriodFinder(const std::vector<CGridSegment>& segments, int offset, int stepNum, int stepDen);
    virtual ~CGridPeriodFinder() = default;

    // The range must be set (internal error otherwise); mode 0 .. 3 chooses the score's
    // denominator of a piece. Answers Found.
    bool FindPeriod(int mode);

    Mrw::rational MinPeriod{-1}, MaxPeriod{-1};
    Mrw::rational Tolerance{2};
    int UseAutocorrelation = 1;
    int MinScore = 800;

    bool IsFound() const { return m_found != 0; }
    Mrw::rational GetBestPeriod() const { return m_bestPeriod; }
    int GetBestPhase() const { return m_bestPhase; }
    int GetPieceCount() const { return m_pieceCount; }
    int GetPiecePhase(int piece) const { return m_bestPiecePhases[piece]; }
    // The grid positions, all pieces in order, and where each piece's begin in that list.
    const Mrw::CArray<int32_t>& GetPositions() const { return m_positions; }
    int GetPiecePositionStart(int piece) const { return m_pieceStarts.at(size_t(piece)); }
    // The origin of the regular grid that goes on after the positions: position k of the last
    // piece, and every k beyond, is round(origin + k * period).
    int GetGridOrigin() const { return m_origin; }
    // The end segments of a piece.
    void GetPiece(int piece, int& first, int& last) const;

    struct SFit {
        int phase = kNoPhase;
        int covered = 0;
        int total = 1;
    };
    // For tests: the fit of the segments first .. last at period p.
    SFit FitPiece(int first, int last, Mrw::rational p);

private:
    void BuildGrid(Mrw::rational p);
    int GridIndex(int x) const;
    void NarrowByAutocorrelation();
    bool FitPieces(Mrw::rational p, int& covered, int& total);
    bool FillPhases();
    void BuildPositions();

    const std::vector<CGridSegment>& m_segments;
    int m_pieceCount = 0;
    int m_offset = 0;
    Mrw::rational m_step;
    int m_mode = 1;
    Mrw::rational m_period{-1};
    Mrw::CFastArray<int32_t, 16> m_piecePhases;
    Mrw::CFastArray<int32_t, 128> m_positions;
    int m_bestPhase = kNoPhase;
    int m_origin = 0;
    int m_found = 0;
    Mrw::rational m_bestPeriod{-1};
    Mrw::CFastArray<int32_t, 16> m_bestPiecePhases;
    std::vector<int32_t> m_grid;
    std::vector<int> m_pieceStarts;
};
