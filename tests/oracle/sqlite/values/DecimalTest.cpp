// Exact decimals at the edges of 32 and 64 bits: GMP's `long` is 32 bits on
// Windows, so these are the values a `long` path would cut there.
#include "Decimal.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace tarnwick::oracle::sqlite {
namespace {

// The most negative int64 has no positive counterpart, so its text checks the one value whose
// negation would overflow.
constexpr std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

// Each text sits just inside or just past a 32-bit, unsigned 32-bit or 64-bit edge; toInt64 must
// give the exact value when it is whole and fits in int64, and nullopt otherwise.
TEST(Decimal, WholeNumbersPastThirtyTwoBitsComeBackWhole) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> whole;
    } cases[] = {
        {"2147483647", 2147483647},
        {"2147483648", std::int64_t{1} << 31},
        {"-2147483649", -(std::int64_t{1} << 31) - 1},
        {"4294967295", 4294967295},
        {"4294967296", std::int64_t{1} << 32},
        {"-4294967297", -(std::int64_t{1} << 32) - 1},
        {"1.5e10", 15000000000},
        {"1e18", 1000000000000000000},
        {"9223372036854775807", Max64},
        {"-9223372036854775808", Min64},
        {"9223372036854775808", std::nullopt},  // 2^63
        {"-9223372036854775809", std::nullopt}, // -2^63 - 1
        {"18446744073709551616", std::nullopt}, // 2^64
        {"36893488147419103232", std::nullopt}, // 2^65
        {"4294967296.5", std::nullopt},         // not whole
        {"0", 0},
    };
    // ASSERT_TRUE returns from the test on the first text that fails to parse, before d is
    // dereferenced.
    for (const Case& c : cases) {
        std::optional<Decimal> d = Decimal::parse(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->toInt64(), c.whole) << c.text;
    }
}

// Each value must come back through fromInt, text and toInt64 unchanged, digit for digit as
// std::to_string writes it.
TEST(Decimal, SixtyFourBitIntegersKeepEveryDigit) {
    const std::int64_t values[] = {Max64,
                                   Min64,
                                   Min64 + 1,
                                   std::int64_t{1} << 31,
                                   -(std::int64_t{1} << 31),
                                   (std::int64_t{1} << 32) + 7,
                                   -(std::int64_t{1} << 32) - 7,
                                   1234567890123456789,
                                   -1,
                                   0};
    for (std::int64_t v : values) {
        Decimal d = Decimal::fromInt(v);
        EXPECT_EQ(d.text(), std::to_string(v)) << v;
        EXPECT_EQ(d.toInt64(), v) << v;
    }
    // Products and sums past 2^63 stay exact and are no 64-bit integer.
    Decimal big = Decimal::fromInt(std::int64_t{1} << 32) * Decimal::fromInt(std::int64_t{1} << 32);
    // 2^32 times 2^32 is 2^64, which is one more than the largest unsigned 64-bit value.
    EXPECT_EQ(big.text(), "18446744073709551616");
    EXPECT_EQ(big.toInt64(), std::nullopt);
    // Max64 plus 1 is 2^63, which only an exact sum can show whole.
    EXPECT_EQ((Decimal::fromInt(Max64) + Decimal::fromInt(1)).text(), "9223372036854775808");
    EXPECT_EQ((Decimal::fromInt(Min64) - Decimal::fromInt(1)).toInt64(), std::nullopt);
    // A difference of two operands at the top of the range must still come back as exactly 0.
    EXPECT_EQ((Decimal::fromInt(Max64) - Decimal::fromInt(Max64)).toInt64(), 0);
}

} // namespace
} // namespace tarnwick::oracle::sqlite
