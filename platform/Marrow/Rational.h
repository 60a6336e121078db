// Exact fractions of 32-bit integers, for sizes, ratios and thresholds that must never pass
// through floating point.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <numeric>
#include <type_traits>

namespace Mrw {

// A fraction numerator/denominator of 32-bit signed terms, always in lowest terms with a
// positive denominator (0 is 0/1). Sums, products and cross-multiplications are formed in 64
// bits, where terms of 32 bits cannot overflow, and then reduced; the operations are therefore
// exact, and a result is refused only when its reduced terms do not fit 32 bits
// (ERR_RATIONAL_OVERFLOW). A zero denominator, including division by a zero fraction, raises
// ERR_DIVIDE_ZERO. Both errors go through GenerateCheck. A plain value: thread safety as int.
class rational {
public:
    constexpr rational() noexcept = default;
    constexpr rational(int value) noexcept : m_num(value) {}
    // A wider or unsigned integer, or a floating-point value, would be cut to an int without a
    // word: such a value goes through rational(num, den), which checks it.
    template <class T>
        requires(std::floating_point<T> ||
                 (std::integral<T> && (sizeof(T) > sizeof(int) ||
                                       (sizeof(T) == sizeof(int) && std::is_unsigned_v<T>))))
    rational(T) = delete;
    // num/den reduced; a negative denominator moves its sign to the numerator.
    constexpr rational(int64_t num, int64_t den) {
        reduce(num, den);
        if (num < std::numeric_limits<int32_t>::min() || num > std::numeric_limits<int32_t>::max() ||
            den > std::numeric_limits<int32_t>::max())
            Overflow();
        m_num = static_cast<int32_t>(num);
        m_den = static_cast<int32_t>(den);
    }

    constexpr int numerator() const noexcept { return m_num; }
    constexpr int denominator() const noexcept { return m_den; }

    // Brings the 64-bit pair num/den to lowest terms with den > 0, for callers that hold a
    // product of their own. ERR_DIVIDE_ZERO when den is 0; ERR_RATIONAL_OVERFLOW when the
    // positive denominator or the negated numerator cannot be held in 64 bits (a term of
    // INT64_MIN that does not reduce).
    static constexpr void reduce(int64_t& num, int64_t& den) {
        if (den == 0) DivideZero();
        uint64_t n = num < 0 ? 0 - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
        uint64_t d = den < 0 ? 0 - static_cast<uint64_t>(den) : static_cast<uint64_t>(den);
        uint64_t g = std::gcd(n, d);
        n /= g;
        d /= g;
        bool negative = n != 0 && ((num < 0) != (den < 0));
        constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
        if (d > kMax || n > kMax + (negative ? 1 : 0)) Overflow();
        num = negative ? static_cast<int64_t>(0 - n) : static_cast<int64_t>(n);
        den = static_cast<int64_t>(d);
    }

    // Conversions to int; every result fits an int.
    constexpr int floor() const noexcept { return static_cast<int>(FloorDiv(m_num, m_den)); }
    constexpr int ceil() const noexcept { return static_cast<int>(-FloorDiv(-int64_t{m_num}, m_den)); }
    // Toward zero.
    constexpr int trunc() const noexcept { return m_num / m_den; }
    // Nearest, halves toward +infinity: floor(x + 1/2), so 5/2 gives 3 and -5/2 gives -2.
    constexpr int round_half_up() const noexcept {
        return static_cast<int>(FloorDiv(2 * int64_t{m_num} + m_den, 2 * int64_t{m_den}));
    }
    // Nearest, halves away from zero: 5/2 gives 3 and -5/2 gives -3.
    constexpr int round_half_away() const noexcept {
        int64_t n = m_num < 0 ? -int64_t{m_num} : int64_t{m_num};
        int64_t r = (2 * n + m_den) / (2 * int64_t{m_den});
        return static_cast<int>(m_num < 0 ? -r : r);
    }
    // The nearest double (both terms are exact in a double, and one division rounds once).
    constexpr explicit operator double() const noexcept {
        return static_cast<double>(m_num) / static_cast<double>(m_den);
    }

    constexpr rational operator-() const { return rational(-int64_t{m_num}, m_den); }
    constexpr rational operator+() const noexcept { return *this; }

    friend constexpr rational operator+(const rational& a, const rational& b) {
        return rational(int64_t{a.m_num} * b.m_den + int64_t{b.m_num} * a.m_den,
                        int64_t{a.m_den} * b.m_den);
    }
    friend constexpr rational operator-(const rational& a, const rational& b) {
        return rational(int64_t{a.m_num} * b.m_den - int64_t{b.m_num} * a.m_den,
                        int64_t{a.m_den} * b.m_den);
    }
    friend constexpr rational operator*(const rational& a, const rational& b) {
        return rational(int64_t{a.m_num} * b.m_num, int64_t{a.m_den} * b.m_den);
    }
    friend constexpr rational operator/(const rational& a, const rational& b) {
        return rational(int64_t{a.m_num} * b.m_den, int64_t{a.m_den} * b.m_num);
    }
    constexpr rational& operator+=(const rational& b) { return *this = *this + b; }
    constexpr rational& operator-=(const rational& b) { return *this = *this - b; }
    constexpr rational& operator*=(const rational& b) { return *this = *this * b; }
    constexpr rational& operator/=(const rational& b) { return *this = *this / b; }

    // Lowest terms make equal fractions equal term by term.
    friend constexpr bool operator==(const rational& a, const rational& b) noexcept = default;
    // By 64-bit cross-multiplication; denominators are positive, so the order is kept.
    friend constexpr std::strong_ordering operator<=>(const rational& a, const rational& b) noexcept {
        return int64_t{a.m_num} * b.m_den <=> int64_t{b.m_num} * a.m_den;
    }

private:
    [[noreturn]] static void DivideZero();
    [[noreturn]] static void Overflow();
    static constexpr int64_t FloorDiv(int64_t n, int64_t d) noexcept {  // d > 0
        int64_t q = n / d;
        return (n % d != 0 && n < 0) ? q - 1 : q;
    }

    int32_t m_num = 0;
    int32_t m_den = 1;
};

}  // namespace Mrw
