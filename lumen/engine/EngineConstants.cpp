// The numbers derived at start-up.
#include "lumen/engine/EngineConstants.h"

#include <cmath>

#include "lumen/engine/StartupTable.h"
#include "lumen/engine/StaticObject.h"

namespace {

constinit CStaticObject<CEngineNumbers> g_numbers;

void BuildEngineNumbers() {
    CEngineNumbers& n = g_numbers.Construct();
    // Products are formed in 64 bits and reduced; a zero denominator raises ERR_DIVIDE_ZERO.
    const Mrw::rational p(int64_t{3000}, int64_t{77});
    const Mrw::rational q(int64_t{2500}, int64_t{77});
    const Mrw::rational twoFifths(int64_t{2}, int64_t{5});
    n.binarizerP25 = p * twoFifths;
    n.binarizerQ25 = q * twoFifths;
    n.binarizerP60 = p / Mrw::rational(60);

    n.weightA = static_cast<float>((std::sqrt(15.0 / 7.0) - 1.0) * 45.0);
    n.weightB = static_cast<float>((std::sqrt(35.0 / 27.0) - 1.0) * 150.0);
    n.weightC = static_cast<float>((std::sqrt(41.0 / 9.0) - 1.0) * 45.0);
    n.weightA1 = static_cast<float>(9000.0 / n.weightA - 350.0);
    n.weightB1 = static_cast<float>(10000.0 / n.weightB - 450.0);
    n.weightC1 = static_cast<float>(20000.0 / n.weightC - 250.0);

    n.sqrt2 = std::sqrt(2.0);
    for (int32_t i = 0; i < 256; ++i) n.squares[i] = i * i;
}

void DestroyEngineNumbers() { g_numbers.Destroy(); }

LUMEN_STARTUP_STEP(kEngineNumbersStep, EStartupRank::Constants, 1, "derived numbers",
                   BuildEngineNumbers, DestroyEngineNumbers);

}  // namespace

const CEngineNumbers& EngineNumbers() { return g_numbers.Get(); }
