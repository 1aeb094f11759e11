/*
 * Checks the conversions between text and int. A table gives each text its value or marks it as
 * refused, and a refusal must be an EConvertError whose message quotes the text; further tests
 * cover a zero byte inside the text and the way back to decimal.
 */
#include <kxr/Exceptions.h>
#include <kxr/SysUtils.h>

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace kxr;

namespace {

struct NumberCase {
    std::string text;
    std::optional<int> value; // none: refused
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << "'" << c.text << "'";
}

// Spaces may lead but not follow. A sign goes with decimal digits only, so -$1F is refused.
// Hexadecimal needs a prefix and at least one digit, and it ends at $7FFFFFFF: $80000000 is
// refused, not wrapped to a negative number.
const NumberCase kCases[] = {
    {"1", 1},
    {"10", 10},
    {"256", 256},
    {"05", 5},
    {" 5", 5},
    {"   42", 42},
    {"+7", 7},
    {"-1", -1},
    {" -12", -12},
    {"0", 0},
    {"-0", 0},
    {"$1F", 31},
    {"$1f", 31},
    {"x1F", 31},
    {"X1F", 31},
    {"0x1F", 31},
    {"0X1f", 31},
    {" $FF", 255},
    {"2147483647", INT_MAX},
    {"-2147483648", INT_MIN},
    {"$7FFFFFFF", INT_MAX},
    {"1A", std::nullopt},
    {"A0", std::nullopt},
    {"5 ", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"$G", std::nullopt},
    {"- 5", std::nullopt},
    {"1 2", std::nullopt},
    {"\t5", std::nullopt},
    {"-$1F", std::nullopt},
    {"+0x1", std::nullopt},
    {"1.0", std::nullopt},
    {"00x1", std::nullopt},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"$80000000", std::nullopt},
    {"99999999999999999999", std::nullopt},
};

class StrToIntTable : public testing::TestWithParam<NumberCase> {};

TEST_P(StrToIntTable, FollowsTheNumberRule) {
    const NumberCase& c = GetParam();
    if (c.value) {
        EXPECT_EQ(StrToInt(c.text), *c.value);
    } else {
        // Caught by hand so that the message can be checked as well as the type.
        try {
            int v = StrToInt(c.text);
            ADD_FAILURE() << "accepted as " << v;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + c.text + "' is not a valid integer value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToIntTable, testing::ValuesIn(kCases));

TEST(StrToInt, RefusesAZeroByte) {
    // The length 2 keeps the zero byte in the string; without it the text would end at "1" and be
    // accepted.
    EXPECT_THROW(StrToInt(std::string("1\0", 2)), EConvertError);
}

TEST(IntToStr, WritesDecimal) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(256), "256");
    EXPECT_EQ(IntToStr(-1), "-1");
    // INT_MIN has no positive counterpart in an int, so code that negates first would overflow
    // here.
    EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
    EXPECT_EQ(StrToInt(IntToStr(INT_MIN)), INT_MIN);
}

} // namespace
