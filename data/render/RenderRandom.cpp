// xoshiro256** and SplitMix64 (Blackman and Vigna), and the draws built on them.
#include "data/render/RenderRandom.h"

#include <cmath>

#include "platform/Marrow/Exception.h"

namespace LumenRender {
namespace {

// The caller's x is the whole state and moves on with each call, so repeated calls on one variable
// walk along one sequence.
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

inline std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

// The four words come from successive steps of a one-to-one scramble, so at most one is zero; from
// an all-zero state Next would return zeros forever.
CRenderRandom::CRenderRandom(std::uint64_t seed, std::uint64_t stream) {
    std::uint64_t x = seed;
    std::uint64_t mix = SplitMix(x) ^ (stream * 0xd1b54a32d192ed03ull);
    for (auto& s : m_s) s = SplitMix(mix);
}

std::uint64_t CRenderRandom::Next() {
    std::uint64_t result = Rotl(m_s[1] * 5, 7) * 9;
    std::uint64_t t = m_s[1] << 17;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = Rotl(m_s[3], 45);
    return result;
}

// The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and rounding never
// reaches 1.
double CRenderRandom::Uniform() { return double(Next() >> 11) * 0x1.0p-53; }

std::uint64_t CRenderRandom::Below(std::uint64_t n) {
    MRW_ASSERT(n > 0);
    // Rejection keeps the draw unbiased.
    std::uint64_t limit = ~std::uint64_t(0) - (~std::uint64_t(0) % n);
    // For n = 10 the limit ends in 610, a multiple of 10, so each remainder is equally likely
    // below it.
    std::uint64_t v;
    do v = Next();
    while (v >= limit);
    return v % n;
}

double CRenderRandom::Normal() {
    if (m_hasSpare) {
        m_hasSpare = false;
        return m_spare;
    }
    // Uniform can return 0 but not 1; the subtraction gives (0, 1] and keeps the logarithm finite.
    double u1 = 1 - Uniform(), u2 = Uniform();
    double r = std::sqrt(-2 * std::log(u1));
    m_spare = r * std::sin(2 * M_PI * u2);
    m_hasSpare = true;
    return r * std::cos(2 * M_PI * u2);
}

}  // namespace LumenRender
