// The page driver's view of the page layout: the blocks that have lines, one page-wide line
// sequence, the scale at which every line is read and whether its text flows on; and the
// gate through which recognized words enter the host's result lines.
#pragma once

#include <cstdint>

#include "lumen/page/HostPageObjects.h"
#include "lumen/page/HostTextResults.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/UserPatternCache.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/MemoryManager.h"

// The recognition parameters of a page request by the blocks' parameter handles. The page
// driver answers those of the session; tests answer their own.
class IPageParams {
public:
    // An unknown handle is the implementation's error.
    virtual IRecognizerParams& GetParams(uint32_t handle) const = 0;
    // Whether the two handles select the same pattern object of the session.
    virtual bool SamePatterns(uint32_t a, uint32_t b) const = 0;
    // Makes the handle's parameters and patterns current for the next block.
    virtual void SelectBlock(uint32_t handle) const { (void)handle; }
    // The user pattern cache of the handle's named patterns file, or null (the default).
    virtual IUserPatternCache* GetNamedCache(uint32_t handle) const { (void)handle; return nullptr; }

protected:
    ~IPageParams() = default;
};

// One line of the page.
struct CLayoutLineRecord {
    int32_t continues = 0;  // 1: the text flows on into the next line
    int32_t height = 0;     // B - U of the host's line
    int32_t scale = 0;      // the line image is enlarged 2^scale times (reduced when negative)
    int32_t limit = 0;      // the largest scale the block's image allows
};

// Built once per page request. Internal errors (source "Lumen/BlockLayoutOptimizer"): blocks
// of different resolutions, a word to insert after or to remove that the line does not hold,
// a null region from a factory, null blocks. A resolution of 0 or less, an image source
// without size and a drop capital of a line the block lacks are bad input
// (ERR_LU_BAD_PAGE_INPUT).
class CBlockLayoutOptimizer {
public:
    // Takes a reference to every block; blocks without lines get state 2 at once and are left
    // out, the others state 0. params and hostManager must outlive the optimizer.
    CBlockLayoutOptimizer(const CRecognizerBlocks& blocks, const IPageParams& params,
                          Mrw::IMemoryManager* hostManager);

    int GetBlockCount() const noexcept { return m_blocks.GetSize(); }
    IRecognizerBlock& GetBlock(int i) const { return *m_blocks[i]; }
    int GetHostIndex(int i) const { return m_hostIndex[i]; }
    int GetFirstLine(int i) const { return m_firstLine[i]; }
    int GetLineCount() const noexcept { return m_records.GetSize(); }
    const CLayoutLineRecord& GetLineRecord(int n) const { return m_records[n]; }
    // The kept block of page line n (0-based).
    int GetLineBlock(int n) const { return m_lineBlock[n]; }
    // The session's parameters of the page, by a block's handle.
    const IPageParams& GetPageParams() const noexcept { return m_params; }

    // A new word in page line lineNumber (1-based): at the front when after is null, else
    // right after it. Result lines are appended to the block's result as needed. Runs with
    // the host's memory manager current.
    Mrw::CPtr<IRecognizerTextWord> InsertWord(int lineNumber, IRecognizerTextWord* after);
    // Removes word from page line lineNumber (1-based).
    void RemoveWord(int lineNumber, IRecognizerTextWord* word);

    // The lines-only output: one word per host line spelling its layout, one per drop
    // capital, and state 2 for every kept block.
    void WriteLinesOnly();

    // The page exponent g of a resolution: how often it doubles before reaching 295.
    static int PageExponent(int resolution);
    // The scale of a line of the given height at page exponent g, capped by limit.
    static int LineScale(int height, int g, int limit);

private:
    void BuildLineRecords();
    void HarmonizeScales();
    void BuildBlockTables();
    bool CanJoinBlocks(IRecognizerBlock& a, IRecognizerBlock& b) const;
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWord>> ResultWords(int lineNumber);
    void WriteLineWord(int block, int line, const Mrw::CUnicodeString& text, IRecognizerRegion& region);

    Mrw::IMemoryManager* m_hostManager;
    const IPageParams& m_params;
    Mrw::CArray<Mrw::CPtr<IRecognizerBlock>> m_blocks;
    Mrw::CArray<CLayoutLineRecord> m_records;
    Mrw::CArray<int32_t> m_hostIndex;
    Mrw::CArray<int32_t> m_lineBlock;
    Mrw::CArray<int32_t> m_firstLine;
    // The host index of every block before BuildBlockTables keeps the ones with lines.
    Mrw::CArray<int32_t> m_allIndex;
};
