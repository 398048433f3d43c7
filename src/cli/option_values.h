#pragma once

// Option values as a shell user types them. Each parser names the option and the range in its
// UsageError: "--speed needs a whole number 1..10, not '6.67'", "--speed must be 1..10, not 0",
// "--duty needs a number, not 'half'".

#include <string>
#include <vector>

#include "analysis/decimal_text.h"
#include "core/integer_range.h"

namespace tftsim {

/// A whole number in min..max, digits only (an optional minus sign first); the message of a
/// refusal gives the range.
int parseInteger(const std::string& option, const std::string& text, IntegerRange range);

/// A decimal number such as 60, 59.94 or .5 (no exponent, no "inf" or "nan") from min to max, each
/// bound included unless minIncluded or maxIncluded says otherwise. min is at least 0: a number
/// with a minus sign is out of range, and the message gives the range.
double parseDecimal(const std::string& option, const std::string& text, double min, double max,
                    bool minIncluded = true, bool maxIncluded = true);

/// The value of --refresh-rate HZ, frames per second: a decimal 1..1000 (core/panel_file.h).
double parseRefreshRate(const std::string& text);

/// A list of whole numbers in the range: one value, a range "N-M" (N <= M), or values and ranges
/// separated by commas ("1-3,7"), in the order given; a value may appear only once.
std::vector<int> parseIntegerList(const std::string& option, const std::string& text,
                                  IntegerRange range);

/// A list of decimals separated by commas, each as parseDecimal takes it; no value twice.
std::vector<double> parseDecimalList(const std::string& option, const std::string& text, double min,
                                     double max, bool minIncluded = true);

/// A display's curve: a gamma of 1..3, decimals allowed, or the word srgb or none, as
/// light_curve.h holds them; a list of them separated by commas, no value twice.
double parseGamma(const std::string& option, const std::string& text);
std::vector<double> parseGammaList(const std::string& option, const std::string& text);

}  // namespace tftsim
