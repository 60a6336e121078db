// Tips to the host: conditions of a page that the user could fix, sent as small codes
// through the host's callback.
#pragma once

#include <cstdint>

#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/UserPatternCache.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/MemoryManager.h"

// Tip codes.
enum : int {
    TIP_LOW_RESOLUTION = 1,
    TIP_HIGH_RESOLUTION = 2,
    TIP_MANY_FLAGGED_OBJECTS = 10,
    TIP_USER_PATTERNS_DO_NOT_FIT = 12,
};

// What the checks read of one page block.
struct CTipBlock {
    uint32_t styleFlags = 0;  // the block parameters' style flags
    int textType = 0;
    int xDpi = 0;
    int yDpi = 0;
    int flaggedObjects = 0;   // recognized objects carrying flag bit 0
    // The cache of the parameters' named user patterns file, or null.
    Mrw::CPtr<IUserPatternCache> userPatterns;
};

// Sends tips for the blocks of one page. The callback and the memory manager are not owned
// and must outlive the sender; either may be null (no callback: nothing is sent; no manager:
// the default manager). One object is used by one thread.
class CTipSender {
public:
    CTipSender(IRecognizerProgressCallback* callback, Mrw::IMemoryManager* manager,
               const Mrw::CArray<CTipBlock>& blocks)
        : m_callback(callback), m_manager(manager), m_blocks(blocks) {}

    // Sends one tip unless tips are switched off ("DisableRecognizerTips"). A block whose
    // style flags have 0x4 gets 5 for 4, 4 for 5, 7 for 6 and 6 for 7. A block index outside
    // the blocks is an internal error.
    void Send(int code, int blockIndex, const Mrw::CUnicodeString& text = {});

    // Per block: code 2 when a resolution is above 600, then code 1 when one is below 300.
    void CheckResolutions();
    // Per block: code 10 when more than 5 recognized objects carry flag bit 0.
    void CheckFlaggedObjects();
    // Per block: code 12 when the parameters do not have style flag 0x10000, their user
    // patterns cache holds patterns, and none of those in use belongs to the text type.
    void CheckUserPatterns();

private:
    IRecognizerProgressCallback* m_callback;
    Mrw::IMemoryManager* m_manager;
    const Mrw::CArray<CTipBlock>& m_blocks;
};
