// Exact fractions, checked against GMP's rationals.
#include "platform/Marrow/Rational.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "platform/Marrow/Exception.h"

using namespace Mrw;

namespace Mrw {
// Checks rational against GMP's exact rationals: fixed tables pin down reduction, errors and strip
// widths, and 20000 generated rounds go through arithmetic, ordering and rounding. Z and Q carry
// terms over to GMP, where the exact result is formed; ExpectMatches then decides from that result
// whether rational must answer it or raise the overflow error. ErrorOf turns a raised error into
// its identifier, so that success and failure compare as strings. PrintTo lets GoogleTest show a
// fraction when a check fails.
void PrintTo(const rational& r, std::ostream* os) { *os << r.numerator() << '/' << r.denominator(); }
}  // namespace Mrw

namespace {

// Held in 64 bits so that the tests can step past the limits: kMax32 + 1 would overflow an int.
constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();

// The identifier of the error f raises, or "" when it returns.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const CErrorException& e) {
        return e.Id().ToUtf8();
    }
    return "";
}

mpz_class Z(int64_t v) {
    mpz_class z;
    // mpz_set_si takes a long, so the whole int64_t range gets through only where long has 64
    // bits.
    mpz_set_si(z.get_mpz_t(), v);
    return z;
}

mpq_class Q(int64_t num, int64_t den) {
    mpq_class q(Z(num), Z(den));
    // GMP's rational arithmetic and comparison expect canonical operands, in lowest terms with a
    // positive denominator, so 6/-4 becomes -3/2. den must not be zero here.
    q.canonicalize();
    return q;
}

mpq_class Q(const rational& r) { return Q(r.numerator(), r.denominator()); }

bool Fits32(const mpz_class& z) { return z >= Z(kMin32) && z <= Z(kMax32); }

// What rational must make of an exact value: its terms, or the overflow error.
void ExpectMatches(const std::function<rational()>& op, const mpq_class& exact) {
    // exact is canonical, so its terms are the very ones rational has to hold; 1/2147483648 has no
    // 32-bit denominator and must raise the error.
    if (Fits32(exact.get_num()) && Fits32(exact.get_den())) {
        rational r = op();
        EXPECT_EQ(Q(r), exact);
        // Q normalises the sign, so the comparison above would also take 3/-2 for -3/2; the sign
        // of the denominator needs its own check.
        EXPECT_GT(r.denominator(), 0);
    } else {
        EXPECT_EQ(ErrorOf([&] { op(); }), "ERR_RATIONAL_OVERFLOW") << exact.get_str();
    }
}

// Terms that reach the interesting places: small values with many exact halves and common
// factors, the 32-bit limits, and values spread over the whole range.
int32_t Term(std::mt19937_64& rng) {
    switch (rng() % 4) {
        case 0: return static_cast<int32_t>(rng() % 41) - 20;
        // The sums are unsigned 64-bit, where kMin32 wraps; the cast keeps the low 32 bits and so
        // brings back a value from kMin32 to kMin32 + 2.
        case 1: return static_cast<int32_t>(rng() % 2 ? kMax32 - rng() % 3 : kMin32 + rng() % 3);
        case 2: return static_cast<int32_t>(rng() % 200001) - 100000;
        default: return static_cast<int32_t>(rng());
    }
}

}  // namespace

static_assert(rational(6, -4).numerator() == -3 && rational(6, -4).denominator() == 2,
              "constants reduce at compile time");

TEST(Rational, ConstructionReducesAndChecks) {
    struct Case {
        int64_t num, den;
        int wantNum, wantDen;
        const char* error;
    } cases[] = {
        {6, -4, -3, 2, ""},
        {-6, -4, 3, 2, ""},
        {0, -5, 0, 1, ""},
        {int64_t{1} << 40, int64_t{1} << 39, 2, 1, ""},  // 64-bit terms that reduce into 32 bits
        {kMin32, 1, int(kMin32), 1, ""},
        {kMin32, -1, 0, 0, "ERR_RATIONAL_OVERFLOW"},  // +2^31
        {kMax32 + 1, 1, 0, 0, "ERR_RATIONAL_OVERFLOW"},
        {1, kMax32 + 1, 0, 0, "ERR_RATIONAL_OVERFLOW"},
        {1, kMin32, 0, 0, "ERR_RATIONAL_OVERFLOW"},  // the sign moves: -1/2^31
        {3, 0, 0, 0, "ERR_DIVIDE_ZERO"},
        {0, 0, 0, 0, "ERR_DIVIDE_ZERO"},
        {INT64_MIN, INT64_MIN, 1, 1, ""},
        {INT64_MIN, int64_t{1} << 62, -2, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        rational r;
        EXPECT_EQ(ErrorOf([&] { r = rational(c.num, c.den); }), c.error);
        // The rows that expect an error carry 0/0 as a filler, which rational would refuse to
        // build.
        if (!*c.error) {
            EXPECT_EQ(r, rational(c.wantNum, c.wantDen));
        }
    }
}

TEST(Rational, ReduceOfSixtyFourBitPairs) {
    int64_t n = INT64_MIN, d = 2;
    rational::reduce(n, d);
    EXPECT_EQ(n, INT64_MIN / 2);
    EXPECT_EQ(d, 1);
    n = 10, d = -4;
    rational::reduce(n, d);
    EXPECT_EQ(n, -5);
    EXPECT_EQ(d, 2);
    n = INT64_MIN, d = -1;  // +2^63 has no 64-bit form
    EXPECT_EQ(ErrorOf([&] { rational::reduce(n, d); }), "ERR_RATIONAL_OVERFLOW");
    n = 1, d = INT64_MIN;
    EXPECT_EQ(ErrorOf([&] { rational::reduce(n, d); }), "ERR_RATIONAL_OVERFLOW");
    n = 1, d = 0;
    EXPECT_EQ(ErrorOf([&] { rational::reduce(n, d); }), "ERR_DIVIDE_ZERO");
}

TEST(Rational, ArithmeticComparisonAndRoundingMatchGmp) {
    // A fixed seed repeats the same terms on each run, so a failure can be reproduced.
    std::mt19937_64 rng(20240601);
    for (int iter = 0; iter < 20000; ++iter) {
        int32_t a = Term(rng), b = Term(rng), c = Term(rng), d = Term(rng);
        if (b == 0) {
            EXPECT_EQ(ErrorOf([&] { rational(a, b); }), "ERR_DIVIDE_ZERO");
            continue;
        }
        if (d == 0) d = 1;
        SCOPED_TRACE(std::to_string(a) + "/" + std::to_string(b) + " and " + std::to_string(c) +
                     "/" + std::to_string(d));
        mpq_class qx = Q(a, b), qy = Q(c, d);
        // A denominator of -2^31 moves its sign out of range unless it reduces.
        ExpectMatches([&] { return rational(a, b); }, qx);
        ExpectMatches([&] { return rational(c, d); }, qy);
        // x and y can be built only when both reduced fractions fit; 1/-2147483648 has been
        // checked for its error by now and ends here.
        if (!Fits32(qx.get_den()) || !Fits32(qx.get_num()) || !Fits32(qy.get_den()) ||
            !Fits32(qy.get_num()))
            continue;
        rational x(a, b), y(c, d);

        ExpectMatches([&] { return x + y; }, qx + qy);
        ExpectMatches([&] { return x - y; }, qx - qy);
        ExpectMatches([&] { return x * y; }, qx * qy);
        ExpectMatches([&] { return -x; }, -qx);
        ExpectMatches([&] { return x + c; }, qx + Q(c, 1));
        ExpectMatches([&] { return d * x; }, Q(d, 1) * qx);
        if (y == 0) {
            EXPECT_EQ(ErrorOf([&] { x / y; }), "ERR_DIVIDE_ZERO");
        } else {
            ExpectMatches([&] { return x / y; }, qx / qy);
        }

        int order = cmp(qx, qy);
        EXPECT_EQ(x < y, order < 0);
        EXPECT_EQ(x == y, order == 0);
        EXPECT_EQ(x > y, order > 0);
        EXPECT_EQ(x <= c, cmp(qx, Q(c, 1)) <= 0);

        // qx has a positive denominator, so dividing its terms with floor, ceiling and truncation
        // gives the expected roundings: -7/2 gives -4, -3 and -3.
        mpz_class n = qx.get_num(), den = qx.get_den(), q;
        mpz_fdiv_q(q.get_mpz_t(), n.get_mpz_t(), den.get_mpz_t());
        EXPECT_EQ(Z(x.floor()), q);
        mpz_cdiv_q(q.get_mpz_t(), n.get_mpz_t(), den.get_mpz_t());
        EXPECT_EQ(Z(x.ceil()), q);
        mpz_tdiv_q(q.get_mpz_t(), n.get_mpz_t(), den.get_mpz_t());
        EXPECT_EQ(Z(x.trunc()), q);
        mpq_class half = qx + mpq_class(1, 2);
        mpz_fdiv_q(q.get_mpz_t(), half.get_num_mpz_t(), half.get_den_mpz_t());
        EXPECT_EQ(Z(x.round_half_up()), q);
        // The magnitude is rounded and the sign put back afterwards: -7/2 becomes 7/2 + 1/2 = 4,
        // then -4.
        mpq_class away = abs(qx) + mpq_class(1, 2);
        mpz_fdiv_q(q.get_mpz_t(), away.get_num_mpz_t(), away.get_den_mpz_t());
        EXPECT_EQ(Z(x.round_half_away()), qx < 0 ? mpz_class(-q) : q);

        // The double is the nearest one: no neighbour lies closer to the exact value.
        double v = static_cast<double>(x);
        // A finite double converts to mpq_class exactly, so err is the true distance, free of
        // rounding.
        mpq_class err = abs(mpq_class(v) - qx);
        EXPECT_LE(err, abs(mpq_class(std::nextafter(v, INFINITY)) - qx));
        EXPECT_LE(err, abs(mpq_class(std::nextafter(v, -INFINITY)) - qx));
    }
}

// A quarter inch in strips of 8 columns, rounded up: the widths the binarizer must get.
TEST(Rational, QuarterInchStripWidth) {
    struct Case {
        int dpi, width;
    } cases[] = {{300, 80}, {200, 56}, {400, 104}, {32, 8}, {33, 16}};
    // At 33 dpi a quarter inch is 33/4 columns, or 33/32 strips; ceil gives 2 strips and so 16
    // columns, while 32 dpi fills one strip exactly.
    for (const Case& c : cases) EXPECT_EQ((rational(1, 4) * c.dpi / 8).ceil() * 8, c.width) << c.dpi;
    // Derived constants of 64-bit products reduced back into 32 bits.
    rational p(3000, 77), q(2500, 77);
    EXPECT_EQ(p * rational(2, 5), rational(1200, 77));
    EXPECT_EQ(q * rational(2, 5), rational(1000, 77));
    EXPECT_EQ(p / 60, rational(50, 77));
}
