// The block recognizer: turns the host's lines of one text block into line entries (the
// band to read, the block's extent in it, what covers or cuts the line), prepares the block
// region to read and drives the line extractor over it.
#pragma once

#include <cstdint>

#include "lumen/page/HostPageObjects.h"
#include "lumen/page/LineGeometry.h"
#include "platform/Marrow/Array.h"

class ILineReceiver;

// Internal errors (source "Lumen/BlockRecognizer"): a block without lines, a prepared region
// that does not keep the block's top and bottom, null objects where the host must give them.
// A host line whose band is not UB < LB is bad input (ERR_LU_BAD_PAGE_INPUT).
class CBlockRecognizer {
public:
    // dropCapArea: the drop-capital finder's area, or null.
    CBlockRecognizer(IRecognizerParams& params, IRecognizerBlock& block, int blockIndex, int firstLine,
                     IRecognizerRegion* dropCapArea);
    CBlockRecognizer(const CBlockRecognizer&) = delete;
    CBlockRecognizer& operator=(const CBlockRecognizer&) = delete;

    uint32_t GetLineStyle() const noexcept { return m_lineStyle; }
    const Mrw::CArray<CLineEntry>& GetLineEntries() const noexcept { return m_entries; }
    const IRecognizerRegion& GetRegion() const noexcept { return *m_region; }

    // Shifts the entries to the region's corner and reads the block; every line reaches
    // receiver (null: the current page driver) during the call.
    void Run(ILineReceiver* receiver = nullptr);

    // Whether a covering object of the block blanks host line index (style kinds 2 and 3).
    static bool IsLineCovered(IRecognizerBlock& block, int index);

private:
    void PrepareRegion(IRecognizerRegion* area);
    void BuildLineEntries();
    void AddObstacles();
    void ShiftEntries();

    Mrw::CPtr<IRecognizerBlock> m_block;
    int m_blockIndex;
    int m_firstLine;
    Mrw::CPtr<IRecognizerParams> m_params;
    Mrw::CPtr<IRecognizerRegion> m_region;
    Mrw::CArray<CLineEntry> m_entries;
    uint32_t m_lineStyle = 0;
    int m_styleKind = 1;
};
