#pragma once
// Number texts as the user types and sees them, with the system locale's decimal separator.
#include <optional>
#include <string>
#include <string_view>

namespace krv {

// Typed text to a double: optional sign, digits with at most one `decimalSeparator`, optional exponent
// (E/e, optional sign), surrounding blanks allowed. Empty text, other characters, "NAN"/"INF" and values
// out of double range give nullopt (the caller's fallback).
std::optional<double> ParseNumber(std::string_view text, char decimalSeparator);

// The general float format, up to 15 significant digits: fixed notation when 1e-5 <= |v| and the
// integer part has at most 15 digits, otherwise scientific ("1E-6", "1,5E20": no plus sign, no leading
// zeros in the exponent). NaN is "NAN", infinities "INF" / "-INF". Zero is "0".
std::string FormatGeneral(double value, char decimalSeparator);

}  // namespace krv
