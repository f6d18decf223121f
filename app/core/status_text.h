#pragma once
// The numbers of the status texts ("... found in %s seconds."): fixed-point
// with the locale's decimal point (the texts are filled by FillTemplate of
// app/core/text_template.h).

#include <string>

namespace app {

// `value` rounded to `precision` significant digits, then written with
// `decimals` decimals and `decimalPoint` (whatever the process's locale).
std::string FormatFixed(double value, int decimals, int precision, char decimalPoint);

}  // namespace app
