// Primes for sizing hash tables: trial division by a table of the primes up to the square root
// of the largest int, built once by a sieve of Eratosthenes.
#include "platform/Marrow/Prime.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Mrw {

namespace {

// 46341 squared exceeds 2147483647, so these primes decide every int.
constexpr int kTableLimit = 46341;

const std::vector<std::uint16_t>& SmallPrimes() {
    static const std::vector<std::uint16_t> primes = [] {
        std::vector<bool> composite(kTableLimit + 1, false);
        std::vector<std::uint16_t> found;
        for (int i = 2; i <= kTableLimit; ++i) {
            if (composite[i]) continue;
            found.push_back(static_cast<std::uint16_t>(i));
            for (long long j = static_cast<long long>(i) * i; j <= kTableLimit; j += i)
                composite[static_cast<std::size_t>(j)] = true;
        }
        return found;
    }();
    return primes;
}

bool IsPrime(std::uint32_t n) {
    if (n < 2) return false;
    for (std::uint32_t p : SmallPrimes()) {
        if (p * p > n) return true;
        if (n % p == 0) return false;
    }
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
