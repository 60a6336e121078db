// The generation of the module constants: a count that moves on whenever any constant store
// changes (a unit built or destroyed, a store cleared), so that a hot path may keep what it
// read of the constants for as long as the count stays.
#pragma once

#include <cstdint>

namespace Lumen {

// Never 0. A relaxed read: meant for the thread that reads the constants, which are built and
// destroyed between requests, never during one.
uint64_t ConstantsGeneration() noexcept;

}  // namespace Lumen
