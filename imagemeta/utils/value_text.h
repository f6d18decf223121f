#pragma once
// A small formatter for printf-like format strings and float texts, the one
// place where tag values become text. Everything here is independent of the
// process locale: separators come from the FormatSettings passed in.
//
// Format directives: "%" [index ":"] ["-"] [width] ["." precision] type, with
// the types d (integer; precision = minimum digits), u, x (upper-case hex;
// precision = minimum digits), f (fixed; default 2 decimals), n (fixed with
// thousand separators), e (scientific; precision = significant digits,
// default 15), g (general; default 15 significant digits) and s (text;
// precision = maximum length). "%%" is a percent sign. An explicit index
// selects the argument; later directives continue after it. Floats are
// rounded half away from zero from their exact binary value.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "imagemeta/utils/format_settings.h"

namespace imagemeta {

class FormatArg {
public:
    enum class Kind { Integer, Float, String };

    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    FormatArg(T v) : kind_(Kind::Integer), int_(static_cast<int64_t>(v)) {}
    template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    FormatArg(T v) : kind_(Kind::Float), float_(static_cast<double>(v)) {}
    FormatArg(std::string v) : kind_(Kind::String), str_(std::move(v)) {}
    FormatArg(const char* v) : kind_(Kind::String), str_(v) {}

    Kind kind() const { return kind_; }
    int64_t asInt() const { return int_; }
    double asFloat() const { return float_; }
    const std::string& asString() const { return str_; }

private:
    Kind kind_;
    int64_t int_ = 0;
    double float_ = 0;
    std::string str_;
};

// Formats `args` by `fmt`; a directive without a fitting argument raises
// EImgMetaConversion.
std::string Format(std::string_view fmt, const std::vector<FormatArg>& args,
                   const FormatSettings& settings = ExifFormatSettings());

// The general float text of `precision` significant digits: fixed notation
// without trailing zeros while the value has at most `precision` integer
// digits and is at least 0.00001, otherwise scientific ("1.5E-7", "1E20").
// NaN gives "Nan", infinities "Inf" and "-Inf".
std::string GeneralFloatText(double value, int precision, const FormatSettings& settings);
// "%.<decimals>f"
std::string FixedFloatText(double value, int decimals, const FormatSettings& settings);

// Integer text conversion as the tag classes use it: optional blanks before,
// an optional sign, decimal digits or "$" followed by hexadecimal digits;
// nothing may follow. Fails outside the signed 32-bit range.
bool TryParseInt32(std::string_view text, int32_t& value);
// Decimal number with `decimalSeparator`: optional blanks before, sign,
// digits with an optional fraction, optional exponent; nothing may follow.
bool TryParseDouble(std::string_view text, double& value, char decimalSeparator = '.');

}  // namespace imagemeta
