// Primes for sizing hash tables.
#pragma once

namespace Mrw {

// The smallest prime that is not below n; 2 for any n below 2. Every int has an answer, since
// 2147483647 is prime. Thread-safe.
int UpperPrimeNumber(int n);

}  // namespace Mrw
