// Spots of isolated contrast in a gray band, and the dominant size of its binarized areas.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/BinarizationParams.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/VidOvide/images/GrayImage.h"

// Finds small isolated spots of ink above the column levels on a grid of cells and builds a
// copy of the band with them cleared where the band shows texture. Keeps a reference to the
// image and to the levels (one byte per column, which must outlive it). A null image is an
// internal error; a cell size below 1 is ERR_LU_BAD_GRAY_IMAGE.
class CGrayTextureExtractor {
public:
    CGrayTextureExtractor(const CGrayImage& image, const CBinarizationParams& params,
                          const CThresholds& levels, int cellSize);

    void ClearSpots();
    // One pass over the grid shifted by (ox, oy), each 0 or the half cell.
    void MarkSpots(int ox, int oy);
    // The band with its texture spots cleared, built on the first call.
    CGrayImage GetCleanedImage();
    int HalfCell() const noexcept { return m_half; }
    // How often pixel (x, y) was found in a spot.
    int SpotCount(int x, int y) const { return m_spots[size_t(y) * m_width + x]; }

private:
    CThresholds m_levels;
    CGrayImage m_image, m_cleaned;
    std::vector<int32_t> m_cells, m_spots;
    int m_cell, m_half;
    int m_width, m_height;
    int m_coreStart, m_coreEnd;
    int m_outerStart, m_outerEnd;
};

// The dominant size of the connected areas (8-connected) of the binarized band, or 0 when no
// size dominates. ERR_LU_BAD_GRAY_IMAGE for a resolution below 1.
int FindDominantAreaSize(const CRLEImage& band, const CBinarizationParams& params, int resolution);
