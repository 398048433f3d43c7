// Option values as a shell user types them.

#include "cli/option_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "core/light_curve.h"

namespace tftsim {
namespace {

// Runs the parse and returns the message of the UsageError it throws, or "<no error>" when the
// text is accepted, so a wrongly accepted input fails the comparison with a readable value; any
// other exception escapes and fails the test.
std::string usageErrorOf(auto parse) {
  try {
    parse();
  } catch (const UsageError& error) {
    return error.message;
  }
  return "<no error>";
}

// Items keep the order they were typed in, so "3,1,2" stays unsorted. A range counts both of its
// ends, and a range with equal ends, such as "4-4", gives one value.
TEST(IntegerList, TakesValuesRangesAndBoth) {
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"5", {5}},           {"1-10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"3,1,2", {3, 1, 2}}, {"1-3,7", {1, 2, 3, 7}},
      {"4-4", {4}},
  };
  for (const auto& [text, values] : cases) {
    // The streamed text names the input on a failure, since every case in the loop shares one test
    // name.
    EXPECT_EQ(parseIntegerList("--speed", text, {1, 10}), values) << text;
  }
}

// The messages show the text split at commas and then at the dash, with each piece read as a whole
// number. An empty piece, as after a trailing comma or dash, is quoted as ''. Range ends are
// checked against 1..10 one at a time. A backwards range is refused, and so is a value given
// twice, here 2 repeating inside 1-3. A space separates nothing, so "1 2" is quoted whole.
TEST(IntegerList, RejectsWhatIsNotAList) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "--speed needs a whole number 1..10, not ''"},
      {"1,", "--speed needs a whole number 1..10, not ''"},
      {"1-", "--speed needs a whole number 1..10, not ''"},
      {"a-3", "--speed needs a whole number 1..10, not 'a'"},
      {"0-3", "--speed must be 1..10, not 0"},
      {"5-11", "--speed must be 1..10, not 11"},
      {"7-3", "--speed range 7-3 runs backwards"},
      {"1-3,2", "--speed names 2 twice"},
      {"1 2", "--speed needs a whole number 1..10, not '1 2'"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(usageErrorOf([&] { parseIntegerList("--speed", text, {1, 10}); }), message) << text;
  }
}

// A refusal says what a whole number the option takes, also of digits beyond an int's.
TEST(Integer, RefusesWhatIsNotAWholeNumberInItsRange) {
  EXPECT_EQ(parseInteger("--speed", "10", {1, 10}), 10);
  // A sign, a decimal point or a trailing blank means the text is not a whole number. Digits too
  // long for an int still count as a number and are reported as out of range, quoted as typed
  // rather than clamped.
  const std::pair<const char*, const char*> cases[] = {
      {"6.67", "--speed needs a whole number 1..10, not '6.67'"},
      {"fast", "--speed needs a whole number 1..10, not 'fast'"},
      {"5 ", "--speed needs a whole number 1..10, not '5 '"},
      {"+5", "--speed needs a whole number 1..10, not '+5'"},
      {"99999999999999999999", "--speed must be 1..10, not 99999999999999999999"},
      {"-99999999999999999999", "--speed must be 1..10, not -99999999999999999999"},
      {"11", "--speed must be 1..10, not 11"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(usageErrorOf([&] { parseInteger("--speed", text, {1, 10}); }), message) << text;
  }
}

// Below 1 Hz a frame's milliseconds outgrow what JSON holds.
TEST(RefreshRate, IsOneToAThousandHertz) {
  // Both ends, 1 and 1000, are accepted, and 59.94 comes back equal to the same double literal.
  EXPECT_EQ(parseRefreshRate("1"), 1.0);
  EXPECT_EQ(parseRefreshRate("59.94"), 59.94);
  EXPECT_EQ(parseRefreshRate("1000"), 1000.0);
  // A value below 1 is quoted as typed however small it is, not rewritten in exponent form. A word
  // gets a message that leaves out the range.
  const std::pair<const char*, const char*> cases[] = {
      {"0.999", "--refresh-rate must be 1..1000, not 0.999"},
      {"0", "--refresh-rate must be 1..1000, not 0"},
      {"0.0000000000000000000000000000001",
       "--refresh-rate must be 1..1000, not "
       "0.0000000000000000000000000000001"},
      {"1000.5", "--refresh-rate must be 1..1000, not 1000.5"},
      {"fast", "--refresh-rate needs a number, not 'fast'"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(usageErrorOf([&] { parseRefreshRate(text); }), message) << text;
  }
}

TEST(Decimal, TakesPlainDecimalsWithinItsBounds) {
  EXPECT_EQ(parseDecimal("--duty", "50", 1, 100), 50.0);
  EXPECT_EQ(parseDecimal("--duty", "12.5", 1, 100), 12.5);
  // With the fifth argument false, the lower bound 0 becomes exclusive, which the messages below
  // word as "over 0 and at most 1000".
  EXPECT_EQ(parseDecimal("--refresh-rate", "59.94", 0, 1000, false), 59.94);
  EXPECT_EQ(parseDecimalList("--duty", "100,50,25", 1, 100), (std::vector<double>{100, 50, 25}));
  // An exponent and a percent sign are refused as not numbers, even though 1e2 would be 100 and in
  // range. "-0" is read as a number but is still refused.
  const std::pair<const char*, const char*> cases[] = {
      {"0", "--duty must be 1..100, not 0"},       {"101", "--duty must be 1..100, not 101"},
      {"-5", "--duty must be 1..100, not -5"},     {"1e2", "--duty needs a number, not '1e2'"},
      {"-0", "--duty must be 1..100, not -0"},     {"-", "--duty needs a number, not '-'"},
      {"nan", "--duty needs a number, not 'nan'"}, {"50%", "--duty needs a number, not '50%'"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(usageErrorOf([&] { parseDecimal("--duty", text, 1, 100); }), message) << text;
  }
  EXPECT_EQ(usageErrorOf([&] { parseDecimal("--refresh-rate", "0", 0, 1000, false); }),
            "--refresh-rate must be over 0 and at most 1000, not 0");
  // A minus sign makes a number below the range, which the message gives.
  EXPECT_EQ(usageErrorOf([&] { parseDecimal("--refresh-rate", "-60", 0, 1000, false); }),
            "--refresh-rate must be over 0 and at most 1000, not -60");
  // Even "-0", equal in value to the inclusive lower bound 0, is refused and quoted with its sign.
  EXPECT_EQ(usageErrorOf([&] { parseDecimal("--level", "-0", 0, 1); }),
            "--level must be 0..1, not -0");
}

// A sixth argument of false makes the upper bound exclusive too. A decimal with no digit before
// the point, ".5", is accepted as 0.5.
TEST(Decimal, LeavesOutEitherBoundWhenAsked) {
  EXPECT_EQ(parseDecimal("--threshold", "49.5", 0, 50, false, false), 49.5);
  EXPECT_EQ(parseDecimal("--threshold", ".5", 0, 50, false, false), 0.5);
  // Inclusive lower bound with an exclusive upper bound: 1 passes, while 2 is refused below as "at
  // least 1 and under 2".
  EXPECT_EQ(parseDecimal("--level", "1", 1, 2, true, false), 1.0);
  const std::pair<const char*, const char*> cases[] = {
      {"50", "--threshold must be over 0 and under 50, not 50"},
      {"0", "--threshold must be over 0 and under 50, not 0"},
      {"50.5", "--threshold must be over 0 and under 50, not 50.5"},
      {"-5", "--threshold must be over 0 and under 50, not -5"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(usageErrorOf([&] { parseDecimal("--threshold", text, 0, 50, false, false); }),
              message)
        << text;
  }
  EXPECT_EQ(usageErrorOf([&] { parseDecimal("--level", "2", 1, 2, true, false); }),
            "--level must be at least 1 and under 2, not 2");
}

// A display's curve: a gamma with decimals, or a word; a list of them for sheets and sweeps.
TEST(Gamma, TakesAGammaOrAWord) {
  // Numbers in 1..3 pass with or without decimals, and the lower-case words map to the named
  // constants.
  const std::pair<const char*, double> cases[] = {
      {"2.2", 2.2}, {"1", 1.0}, {"3.0", 3.0}, {"srgb", kSrgbGamma}, {"none", kNoGamma},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(parseGamma("--gamma", text), value) << text;
  }
  EXPECT_EQ(parseGammaList("--gamma", "none,2.2,srgb"),
            (std::vector<double>{kNoGamma, 2.2, kSrgbGamma}));
  // Each refusal gets the same message quoting the offending item: a number out of range, a word
  // in the wrong case, or an empty item after a trailing comma.
  const std::pair<const char*, const char*> cases2[] = {
      {"0.9", "--gamma takes a gamma of 1..3, srgb or none, not '0.9'"},
      {"3.01", "--gamma takes a gamma of 1..3, srgb or none, not '3.01'"},
      {"-1", "--gamma takes a gamma of 1..3, srgb or none, not '-1'"},
      {"sRGB", "--gamma takes a gamma of 1..3, srgb or none, not 'sRGB'"},
      {"", "--gamma takes a gamma of 1..3, srgb or none, not ''"},
      {"2.2,", "--gamma takes a gamma of 1..3, srgb or none, not ''"},
  };
  for (const auto& [text, message] : cases2) {
    EXPECT_EQ(usageErrorOf([&] { parseGammaList("--gamma", text); }), message) << text;
  }
  // A repeated word is reported by the word itself.
  EXPECT_EQ(usageErrorOf([&] { parseGammaList("--gamma", "srgb,2,srgb"); }),
            "--gamma names srgb twice");
}

}  // namespace
}  // namespace tftsim
