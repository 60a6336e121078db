// The generation of the module constants: a count that moves on whenever any constant store
// changes (a unit built or destroyed, a store cleared), so that a hot path may keep what it
// read of the constants for as long as the count stays.
#pragma once

#include <cstdint>
#include <optional>

namespace Lumen {

// Never 0. A relaxed read: meant for the thread that reads the constants, which are built and
// destroyed between requests, never during one.
uint64_t ConstantsGeneration() noexcept;

// The calling thread's T, default-made from the constants (its constructor reads them), made
// again when they have changed since. A constructor that throws leaves nothing kept.
template <class T>
const T& KeptFromConstants()
{
    struct SKept {
        uint64_t generation = 0;
        std::optional<T> value;
    };
    thread_local SKept kept;
    if (!kept.value || kept.generation != ConstantsGeneration()) {
        kept.value.reset();
        kept.value.emplace();
        // Read after the constructor, whose look-ups build the constants on their first use.
        kept.generation = ConstantsGeneration();
    }
    return *kept.value;
}

}  // namespace Lumen
