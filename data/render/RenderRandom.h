// The renderer's random numbers: xoshiro256** seeded through SplitMix64, with its own uniform
// and normal draws, so that one seed gives the same numbers with every standard library.
#pragma once

#include <cstdint>

namespace LumenRender {

class CRenderRandom {
public:
    // A stream for the seed; stream numbers give independent streams of one seed (one per
    // line, for example).
    explicit CRenderRandom(std::uint64_t seed, std::uint64_t stream = 0);

    std::uint64_t Next();
    // Uniform in [0, 1).
    double Uniform();
    // Uniform in [-1, 1).
    double Symmetric() { return 2 * Uniform() - 1; }
    // Uniform integer in [0, n); n must be positive.
    std::uint64_t Below(std::uint64_t n);
    // Standard normal (Box-Muller).
    double Normal();

private:
    std::uint64_t m_s[4];
    bool m_hasSpare = false;
    double m_spare = 0;
};

}  // namespace LumenRender
