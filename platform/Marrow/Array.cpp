// Memory blocks and the growth rule of the growable arrays.
#include "platform/Marrow/Array.h"

#include <climits>
#include <cstdint>

namespace Mrw::ArrayDetail {

void* AllocateBlock(int count, std::size_t elementSize) {
    if (count < 0 || elementSize == 0 ||
        static_cast<std::size_t>(count) > SIZE_MAX / elementSize)
        ThrowMemoryException();
    void* block = ::operator new(static_cast<std::size_t>(count) * elementSize, std::nothrow);
    if (block == nullptr) ThrowMemoryException();
    return block;
}

void FreeBlock(void* block) noexcept { ::operator delete(block); }

int GrownCapacity(int capacity, int needed, int step) noexcept {
    long long grow = capacity / 2 > step ? capacity / 2 : step;
    if (needed - capacity > grow) grow = needed - capacity;
    long long result = static_cast<long long>(capacity) + grow;
    return result > INT_MAX ? INT_MAX : static_cast<int>(result);
}

}  // namespace Mrw::ArrayDetail
