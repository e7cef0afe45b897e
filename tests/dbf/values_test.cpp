// The value readers, each a pure function: tables of texts and what they read as.
#include "dbf/values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "base/trim.h"

namespace {

// Each case is a text, its field's decimal count and the result, with -1 for a text that does not
// read. Only the first dot is dropped, and only when decimals is nonzero, so "12.5" reads as 125
// with two decimals and fails with none. The value is never rescaled to the decimal count.
TEST(PackedNumber, Cases) {
  struct Case {
    const char* text;
    uint8_t decimals;
    int32_t value;
  };
  const Case cases[] = {
      {"   ", 0, -1},          {"", 0, -1},              {"42", 0, 42},
      {"  42 ", 0, 42},        {"+42", 0, 42},           {"-12", 0, -12},
      {"-0", 0, 0},            {"007", 0, 7},            {" 12.5", 1, 125},
      {"12.50", 2, 1250},      {"12.5", 0, -1},          {"12.5", 2, 125},   // not rescaled
      {"1.2.3", 1, -1},        {".", 1, -1},             {"-.5", 1, -5},
      {"9999999999", 0, -1},   {"2147483647", 0, 2147483647},
      {"2147483648", 0, -1},   {"-2147483648", 0, INT32_MIN},
      {"-2147483649", 0, -1},  {"$1F", 0, 31},           {"x1f", 0, 31},
      {"X10", 0, 16},          {"0x10", 0, 16},          {"0X7fffffff", 0, INT32_MAX},
      {"-$10", 0, -16},        {"+0x10", 0, 16},         {"$", 0, -1},
      {"0x", 0, -1},           {"$G", 0, -1},            {"$80000000", 0, -1},
      {"-$80000000", 0, INT32_MIN}, {"-", 0, -1},        {"+", 0, -1},
      {"1 2", 0, -1},          {"12a", 0, -1},           {"a12", 0, -1},
      {"--1", 0, -1},          {"- 1", 0, -1},           {"1e3", 0, -1},
      {"\x01" "5\t", 0, 5},    {"\xFF" "5", 0, -1},      {"00000000000000000042", 0, 42},
      {"$FFF", 0, 0xFFF},      {"x123", 0, 0x123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" decimals " << int{c.decimals});
    // strlen passes the text's own bytes without the terminating NUL, so the empty case really has
    // length zero.
    EXPECT_EQ(PackedNumber(reinterpret_cast<const uint8_t*>(c.text), strlen(c.text), c.decimals), c.value);
  }
}

// The rule written out plainly: remove the first '.', trim, read an integer.
int32_t ReferenceNumber(std::string text, uint8_t decimals) {
  // With no decimals a dot stays in the text and later fails as a non-digit. A second dot always
  // fails: "1.2.3" with one decimal becomes "12.3", and its '.' is no digit.
  if (decimals != 0) {
    size_t dot = text.find('.');
    if (dot != std::string::npos) text.erase(dot, 1);
  }
  // The trim runs after the dot is removed, so " 12.5" reads. Sign and prefix must follow the trim
  // directly, which is why "- 1" and "1 2" fail.
  text = Trim(text);
  size_t i = 0;
  bool negative = false;
  // At most one sign is taken; in "--1" the second '-' reaches the digit loop and fails.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  // The one-character prefixes are tested before "0x"; neither overlaps, so "$1F", "x1f" and
  // "0X7fffffff" all read as hexadecimal. A compare at the text's end is allowed and simply does
  // not match.
  if (text.compare(i, 1, "$") == 0 || text.compare(i, 1, "x") == 0 || text.compare(i, 1, "X") == 0) {
    base = 16;
    i += 1;
  } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  }
  // A text that is empty, or only a sign or a prefix, reads as -1.
  if (i == text.size()) return -1;
  long long value = 0;
  for (; i < text.size(); ++i) {
    // Hexadecimal digits are matched in lower case, so "$1F" reads as 31.
    const std::string digits = base == 10 ? "0123456789" : "0123456789abcdef";
    size_t d = digits.find(static_cast<char>(base == 16 ? tolower(text[i]) : text[i]));
    if (d == std::string::npos) return -1;
    value = value * base + static_cast<long long>(d);
    // The cap is one above INT32_MAX so that "-2147483648" can still read. It also keeps a long
    // run of digits from growing the value without bound.
    if (value > 2147483648LL) return -1;
  }
  if (negative) value = -value;
  // A positive 2147483648 passes the cap but is refused here; "-$80000000" becomes INT32_MIN
  // instead.
  if (value > INT32_MAX) return -1;
  return static_cast<int32_t>(value);
}

TEST(PackedNumber, AgreesWithThePlainRuleOnRandomTexts) {
  // The fixed seed makes every run draw the same texts, so a failure repeats. The alphabet repeats
  // '9' and mixes signs, dots, prefixes and stray bytes so that each branch above is reached.
  std::mt19937 rng(866);
  const std::string alphabet = "  0123456789999..--+$xXaF\x01\xC0";
  for (int i = 0; i < 300000; ++i) {
    // Lengths run from 0 to 13, so the empty text is drawn too.
    std::string text(rng() % 14, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    const uint8_t decimals = static_cast<uint8_t>(rng() % 3);
    // ASSERT stops at the first disagreement and prints its text and decimal count.
    ASSERT_EQ(PackedNumber(reinterpret_cast<const uint8_t*>(text.data()), text.size(), decimals),
              ReferenceNumber(text, decimals))
        << '"' << text << "\" decimals " << int{decimals};
  }
}

// Unlike PackedNumber, this reader scales the text to its decimals and rounds half away from zero.
// For example, "12.345" with two decimals gives 1235, "+7" with one gives 70, and "0.5" with none
// gives 1. The range test comes after rounding, so "327.675" fails at 32768. Hexadecimal is
// refused.
TEST(ScaledNumber, Cases) {
  struct Case {
    const char* text;
    uint8_t decimals;
    bool ok;
    int64_t value;
  };
  const Case cases[] = {
      {"12.5", 2, true, 1250},   {"12.50", 2, true, 1250},   {" -99.99 ", 2, true, -9999},
      {"42", 0, true, 42},       {"+7", 1, true, 70},         {"12.345", 2, true, 1235},
      {"12.344", 2, true, 1234}, {"-12.345", 2, true, -1235}, {"0.5", 0, true, 1},
      {"-0.5", 0, true, -1},     {"0.49", 0, true, 0},        {".5", 1, true, 5},
      {"5.", 1, true, 50},       {"", 0, false, 0},           {"   ", 2, false, 0},
      {"-", 0, false, 0},        {".", 0, false, 0},          {"1.2.3", 2, false, 0},
      {"$10", 0, false, 0},      {"0x10", 0, false, 0},       {"1 2", 0, false, 0},
      {"32767", 0, true, 32767}, {"32768", 0, false, 0},      {"-32768", 0, true, -32768},
      {"-32769", 0, false, 0},   {"999.99", 2, false, 0},     {"327.67", 2, true, 32767},
      {"327.675", 2, false, 0},  // rounds up past the range
      // Exponent notation, as GIS writers and FoxPro write it.
      {"1.3945052E+02", 1, true, 1395}, {"1.166785e+001", 2, true, 1167},  {"-2.5E-3", 3, true, -3},
      {"-2.5E-3", 4, true, -25},          {"2.5E-3", 2, true, 0},            {"5E-1", 0, true, 1},
      {"4.9E-1", 0, true, 0},             {"1e2", 0, true, 100},             {" 1.5E+1 ", 1, true, 150},
      {"0.0E+00", 2, true, 0},            {"3.2767E4", 0, true, 32767},      {"3.2768E4", 0, false, 0},
      {"1E99999", 0, false, 0},           {"1E-99999", 2, true, 0},          {"1e", 0, false, 0},
      {"e5", 0, false, 0},                {"1.5E+", 0, false, 0},            {"1E2.5", 0, false, 0},
      {"1.2.3E1", 0, false, 0},           {"1E+2 ", 0, true, 100},           {"1 E2", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" decimals " << int{c.decimals});
    int64_t v = 0;
    bool ok = ScaledNumber(reinterpret_cast<const uint8_t*>(c.text), strlen(c.text), c.decimals,
                           INT16_MIN, INT16_MAX, &v);
    EXPECT_EQ(ok, c.ok);
    // On failure the output value is not compared.
    if (ok && c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

// With the full 64-bit range, INT64_MIN and INT64_MAX both read, also in exponent form. One step
// past either bound fails, and "1" scaled by 18 decimals gives 10^18.
TEST(ScaledNumber, SixtyFourBitRange) {
  int64_t v = 0;
  std::string big = "999999999999999999";  // 18 digits
  EXPECT_TRUE(ScaledNumber(reinterpret_cast<const uint8_t*>(big.data()), big.size(), 0, INT64_MIN, INT64_MAX, &v));
  EXPECT_EQ(v, 999999999999999999LL);
  std::string huge(40, '9');
  EXPECT_FALSE(ScaledNumber(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), 0, INT64_MIN, INT64_MAX, &v));
  std::string min = "-9223372036854775808";
  EXPECT_TRUE(ScaledNumber(reinterpret_cast<const uint8_t*>(min.data()), min.size(), 0, INT64_MIN, INT64_MAX, &v));
  EXPECT_EQ(v, INT64_MIN);
  std::string exponent = "9.223372036854775807E18";
  EXPECT_TRUE(ScaledNumber(reinterpret_cast<const uint8_t*>(exponent.data()), exponent.size(), 0, INT64_MIN,
                           INT64_MAX, &v));
  EXPECT_EQ(v, INT64_MAX);
  exponent = "9.223372036854775808E18";
  EXPECT_FALSE(ScaledNumber(reinterpret_cast<const uint8_t*>(exponent.data()), exponent.size(), 0, INT64_MIN,
                            INT64_MAX, &v));
  std::string scaled = "1";
  EXPECT_TRUE(ScaledNumber(reinterpret_cast<const uint8_t*>(scaled.data()), 1, 18, INT64_MIN, INT64_MAX, &v));
  EXPECT_EQ(v, 1000000000000000000LL);
}

// The day count follows the Gregorian leap rule: 1900 is no leap year, while 2000 and 2024 are.
// The text must be exactly eight digits forming a real date, so a seven-byte text fails.
TEST(DateValue, Cases) {
  struct Case {
    const char* text;
    bool ok;
    int32_t day;  // since 1858-11-17
  };
  const Case cases[] = {
      {"18581117", true, 0},       {"18581116", true, -1},      {"20000101", true, 51544},
      {"20240229", true, 60369},   {"00010101", true, -678575}, {"99991231", true, 2973483},
      {"20230229", false, 0},      {"20230230", false, 0},      {"20231301", false, 0},
      {"20230100", false, 0},      {"00000101", false, 0},      {"        ", false, 0},
      {"2023 1 5", false, 0},      {"19000229", false, 0},      {"20000229", true, 51603},
      {"2023010", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The day is only compared when the read succeeds.
    int32_t day = 7;
    EXPECT_EQ(DateValue(reinterpret_cast<const uint8_t*>(c.text), strlen(c.text), &day), c.ok);
    if (c.ok) {
      EXPECT_EQ(day, c.day);
    }
  }
}

// The reader accepts a sign, a bare fraction such as ".5", a trailing dot and an exponent. It
// refuses inf, nan, hexadecimal and values that overflow, such as "1e999". A 23-digit integer
// reads as its nearest double.
TEST(DoubleNumber, Cases) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {" 12.5 ", true, 12.5}, {"-0.0625", true, -0.0625}, {"1e3", true, 1000},  {"+.5E-1", true, 0.05},
      {"5.", true, 5},        {"", false, 0},             {"   ", false, 0},     {".", false, 0},
      {"inf", false, 0},      {"nan", false, 0},          {"0x10", false, 0},   {"1e", false, 0},
      {"1e999", false, 0},    {"1 2", false, 0},          {"12345678901234567890123", true, 1.2345678901234568e22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = 0;
    EXPECT_EQ(DoubleNumber(reinterpret_cast<const uint8_t*>(c.text), strlen(c.text), &v), c.ok);
    if (c.ok) {
      // EXPECT_DOUBLE_EQ allows a few units in the last place, which the decimal fractions here
      // need.
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

}  // namespace
