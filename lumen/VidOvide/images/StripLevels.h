// Threshold levels of the strips of one binarizer row, spread over its columns.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/BinarizerRow.h"
#include "lumen/VidOvide/images/GrayImage.h"

// Chooses normal, light and dark levels for every strip of one row and writes the row's three
// threshold arrays; counts its strong and weak columns. Lives for one row of one pass; keeps a
// reference to the image and the row (which must outlive it). An image narrower than 1 column
// is an internal error. The "Lumen\Binarizer" values of the configuration store are read when
// the first calculator of the process is built and kept from then on.
class CRowThresholdCalculator {
public:
    CRowThresholdCalculator(const CGrayImage& image, bool independentStrips, CBinarizerRow& row);

    // Resets the strips and fills the row's histograms from every image row.
    void Prepare();
    // Levels that travel between neighbouring strips; also counts strong and weak columns.
    void RunLinked();
    // Every strip judged by its own histograms.
    void RunIndependent();

private:
    int StripCount() const { return int(m_row.strips.size()); }
    CStripDesc& Strip(int k) { return m_row.strips[size_t(k)]; }
    void VoteCycles(int source, int target);
    void VoteCycle(int cycle, int source, int target, int k);
    void AuxiliaryLevel(int k);
    bool RefineLevel(int k, bool firstMode);
    void VotesFromNormal(int vote);
    void OwnVotes(int k, bool flag);
    void ChainVote();
    bool Compatible(const CStripDesc& t, const CStripDesc& s) const;
    void FillFromNeighbours(int k, bool flag);
    void WholeRow();
    void SideLevels(int k);
    void RowCorrections();
    void MedianSmoothing();
    void WriteThresholds();
    void CountColumns();
    void IndependentStrip(int k);
    bool SinglePeak(int k, int& level);

    int32_t m_A[65] = {};
    int32_t m_B[64] = {};
    CGrayImage m_image;
    CBinarizerRow& m_row;
    int m_stripWidth;
    bool m_fitToSingleCluster, m_independentStrips, m_usePredefined;
    int m_predefinedNormal, m_predefinedLight, m_predefinedDark;
};
