// Primes for sizing hash tables: trial division by the odd numbers up to the square root.
#include "platform/Marrow/Prime.h"

#include <cstddef>
#include <cstdint>

namespace Mrw {

namespace {

bool IsPrime(std::uint32_t n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    // Tables are sized rarely and from small counts, so a table of primes would cost more to
    // build at start-up than every search it could save.
    for (std::uint32_t d = 3; d * d <= n; d += 2)
        if (n % d == 0) return false;
    return true;
}

}  // namespace

int UpperPrimeNumber(int n) {
    if (n <= 2) return 2;
    std::uint32_t candidate = static_cast<std::uint32_t>(n) | 1u;
    // The gaps between primes below 2^31 are far below the room left above 2147483647, and
    // 2147483647 itself is prime, so the search never passes the int range.
    while (!IsPrime(candidate)) candidate += 2;
    return static_cast<int>(candidate);
}

}  // namespace Mrw
