#pragma once
// The numbers of the status texts ("... found in %s seconds."): fixed-point
// with the locale's decimal point, filled into a translated template.

#include <initializer_list>
#include <string>
#include <string_view>

namespace app {

// `value` rounded to `precision` significant digits, then written with
// `decimals` decimals and `decimalPoint` (whatever the process's locale).
std::string FormatFixed(double value, int decimals, int precision, char decimalPoint);
// `templateText` with its "%s" replaced by `values` in order; a "%s" beyond
// them stays as it is.
std::string FillTemplate(std::string_view templateText, std::initializer_list<std::string> values);

}  // namespace app
