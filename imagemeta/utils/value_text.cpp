/*
 * Turns doubles into text by taking the exact decimal expansion that std::to_chars gives and
 * rounding those digit strings by hand, so rounding is half away from zero and nothing depends on
 * the process locale. Format drives a FormatWalk over the format text. The walk parses each
 * directive and hands out arguments, either in order or from an explicit index. DirectiveText then
 * sends each directive by type to the integer, float or string text and pads the result to its
 * width. The two parsers rebuild their input in a form std::from_chars accepts before converting
 * it.
 */
#include "imagemeta/utils/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "imagemeta/utils/errors.h"
#include "platform/ascii.h"

namespace imagemeta {

namespace {

// The exact decimal expansion of |v| (finite): integer digits without leading
// zeros ("0" for none) and fraction digits without trailing zeros.
void ExactDecimal(double v, std::string& intPart, std::string& fracPart) {
    // 1080 places hold every fraction digit a double can have (2^-1074).
    static thread_local char buf[1500];
    // The largest finite double has 309 integer digits, so with the point and 1080 places the text
    // stays under about 1390 characters and always fits the buffer; thread_local gives each thread
    // its own buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, 1080);
    const std::string_view s(buf, size_t(r.ptr - buf));
    const size_t dot = s.find('.');
    intPart = std::string(s.substr(0, dot));
    // With 1080 places the point is always present; for example 0.5 gives "0" and, after the zeros
    // are trimmed, "5".
    fracPart = dot == std::string_view::npos ? std::string() : std::string(s.substr(dot + 1));
    while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
}

// Adds one to a string of decimal digits; may grow it by one digit.
void IncrementDigits(std::string& digits) {
    // Walks from the last digit: each 9 becomes 0 and carries left, so "199" gives "200", and
    // "999" falls through to the insert and gives "1000".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// |v| rounded half away from zero to `decimals` places: integer and fraction digits.
void RoundFixed(double v, int decimals, std::string& intPart, std::string& fracPart) {
    ExactDecimal(v, intPart, fracPart);
    const size_t d = size_t(std::max(decimals, 0));
    // The expansion is exact, so digit d being 5 or more means the dropped part is at least one
    // half: 0.125 to 2 places rounds up to 0.13, but 2.675 is stored as 2.67499… and gives 2.67.
    const bool up = fracPart.size() > d && fracPart[d] >= '5';
    fracPart.resize(d, '0');
    if (up) {
        // The parts are joined so a carry can cross the point: 0.999 to 2 places gives "099", then
        // "100", split back into "1" and "00".
        std::string all = intPart + fracPart;
        IncrementDigits(all);
        intPart = all.substr(0, all.size() - d);
        fracPart = all.substr(all.size() - d);
    }
}

// |v| (non-zero) rounded half away from zero to `precision` significant
// digits: value = 0.<digits> * 10^exponent; trailing zeros removed.
void RoundSignificant(double v, int precision, std::string& digits, int& exponent) {
    std::string ip, fp;
    ExactDecimal(v, ip, fp);
    std::string all;
    // The exponent is the number of integer digits: 123.45 gives "12345" and 3, i.e. 0.12345×10^3.
    if (ip != "0") {
        all = ip + fp;
        exponent = int(ip.size());
    } else {
        // For a pure fraction the leading zeros are skipped and counted as a negative exponent:
        // 0.00123 gives "123" and -2. A zero v would leave the digit string empty, so callers pass
        // only non-zero values.
        size_t zeros = 0;
        while (zeros < fp.size() && fp[zeros] == '0') ++zeros;
        all = fp.substr(zeros);
        exponent = -int(zeros);
    }
    const size_t p = size_t(std::max(precision, 1));
    if (all.size() > p) {
        const bool up = all[p] >= '5';
        all.resize(p);
        if (up) {
            IncrementDigits(all);
            // A carry out of all nines adds a digit: 9.96 at 2 digits gives "99", then "100", cut
            // to "10" with the exponent raised to 2, and the zero trim below leaves "1".
            if (all.size() > p) {
                all.resize(p);
                ++exponent;
            }
        }
    }
    while (all.size() > 1 && all.back() == '0') all.pop_back();
    digits = all;
}

// Sets out and returns true only for NaN and the infinities; for a finite value out is left
// untouched.
bool SpecialFloat(double v, std::string& out) {
    if (std::isnan(v))
        out = "Nan";
    else if (std::isinf(v))
        out = v > 0 ? "Inf" : "-Inf";
    else
        return false;
    return true;
}

// True when both digit strings hold only zeros or are empty; FixedText uses it so -0.001 at 2
// decimals prints "0.00" rather than "-0.00".
bool AllZero(const std::string& a, const std::string& b) {
    return a.find_first_not_of('0') == std::string::npos && b.find_first_not_of('0') == std::string::npos;
}

// A separator of 0 turns grouping off. Otherwise a separator goes before each digit that has a
// multiple of three digits after it: "1234567" with ',' gives "1,234,567".
std::string GroupThousands(const std::string& intPart, char sep) {
    if (sep == 0) return intPart;
    std::string out;
    const size_t n = intPart.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.push_back(sep);
        out.push_back(intPart[i]);
    }
    return out;
}

std::string FixedText(double v, int decimals, const FormatSettings& fs, bool thousands) {
    std::string special;
    if (SpecialFloat(v, special)) return special;
    std::string ip, fp;
    RoundFixed(v, decimals, ip, fp);
    std::string out = (std::signbit(v) && !AllZero(ip, fp)) ? "-" : "";
    out += thousands ? GroupThousands(ip, fs.ThousandSeparator) : ip;
    if (!fp.empty()) {
        out.push_back(fs.DecimalSeparator);
        out += fp;
    }
    return out;
}

std::string ScientificText(double v, int precision, const FormatSettings& fs) {
    std::string special;
    if (SpecialFloat(v, special)) return special;
    // RoundSignificant drops trailing zeros, so the digits are padded back to exactly p to show p
    // significant digits.
    const int p = std::clamp(precision, 1, 18);
    std::string digits = "0";
    int exponent = 1;
    // Zero skips rounding and keeps "0". Because the sign test also needs v != 0, -0.0 prints
    // without a minus.
    if (v != 0) RoundSignificant(v, p, digits, exponent);
    digits.resize(size_t(p), '0');
    std::string out = std::signbit(v) && v != 0 ? "-" : "";
    out.push_back(digits[0]);
    if (p > 1) {
        out.push_back(fs.DecimalSeparator);
        out += digits.substr(1);
    }
    // 0.ddd×10^x equals d.dd×10^(x-1). For example 1234.5 at precision 3 gives "123" with exponent
    // 4 and the text "1.23E+003", the exponent padded to at least three digits.
    const int e = v == 0 ? 0 : exponent - 1;
    std::string ed = std::to_string(std::abs(e));
    while (ed.size() < 3) ed.insert(ed.begin(), '0');
    return out + "E" + (e < 0 ? "-" : "+") + ed;
}

[[noreturn]] void InvalidFormat(std::string_view fmt) {
    throw EImgMetaConversion("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

}  // namespace

std::string FixedFloatText(double value, int decimals, const FormatSettings& settings) {
    return FixedText(value, decimals, settings, false);
}

std::string GeneralFloatText(double value, int precision, const FormatSettings& settings) {
    std::string special;
    if (SpecialFloat(value, special)) return special;
    // -0.0 compares equal to 0 and also gives "0".
    if (value == 0) return "0";
    std::string digits;
    int e = 0;
    RoundSignificant(value, precision, digits, e);
    std::string out = value < 0 ? "-" : "";
    // e is the exponent of the 0.ddd form after rounding. So e >= -4 means the value is at least
    // 0.00001, and e <= precision means it has at most precision integer digits. Because the test
    // follows rounding, 9.99 at 2 digits is tested as 10.
    if (e <= precision && e >= -4) {
        if (e <= 0) {
            out += "0";
            out.push_back(settings.DecimalSeparator);
            // Here the value is below 1: for 0.00123, e is -2 and the text is "0." then "00" then
            // "123".
            out += std::string(size_t(-e), '0') + digits;
        } else if (int(digits.size()) <= e) {
            // All digits lie before the point: 1500 gives "15" with e 4, padded to "1500".
            out += digits + std::string(size_t(e) - digits.size(), '0');
        } else {
            // The point falls inside the digits: 123.45 gives "123", the separator, then "45".
            out += digits.substr(0, size_t(e));
            out.push_back(settings.DecimalSeparator);
            out += digits.substr(size_t(e));
        }
        return out;
    }
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back(settings.DecimalSeparator);
        out += digits.substr(1);
    }
    // Scientific form without padding or a plus sign: 1.5e-7 gives "15" with e -6, so "1.5E-7",
    // and 1e20 gives "1E20".
    return out + "E" + std::to_string(e - 1);
}

namespace {

// One directive after its "%": [index ":"] ["-"] [width] ["." precision] type.
struct Directive {
    // Set by the "-" flag: padding goes after the text instead of before it.
    bool left = false;
    // 0 means no padding.
    int width = 0;
    // -1 when no "." was given; a "." without digits gives 0, so "%.f" prints no decimals.
    int precision = -1;
    char type = 0;
};

// Walks a format text, handing out its directives and their arguments in turn.
class FormatWalk {
public:
    // Keeps references only, so fmt's characters and args must outlive the walk.
    FormatWalk(std::string_view fmt, const std::vector<FormatArg>& args) : fmt_(fmt), args_(args) {}

    bool AtEnd() const { return i_ >= fmt_.size(); }
    char Next() { return fmt_[i_++]; }
    // True for "%%" (consumed).
    bool EscapedPercent() {
        if (i_ < fmt_.size() && fmt_[i_] == '%') {
            ++i_;
            return true;
        }
        return false;
    }
    Directive ReadDirective();
    const FormatArg& NextArgument();

private:
    // A number of digits, or "*" for the next integer argument (0..10000).
    bool ReadNumber(int& value);

    std::string_view fmt_;
    const std::vector<FormatArg>& args_;
    // i_ is the next unread character of fmt_; next_ is the next argument, set by an index and
    // advanced by "*" and NextArgument.
    size_t i_ = 0;
    size_t next_ = 0;
};

bool FormatWalk::ReadNumber(int& value) {
    if (i_ < fmt_.size() && fmt_[i_] == '*') {
        ++i_;
        // "*" takes an argument ahead of the directive's own value; a missing or non-integer
        // argument raises.
        if (next_ >= args_.size() || args_[next_].kind() != FormatArg::Kind::Integer) InvalidFormat(fmt_);
        value = int(std::clamp<int64_t>(args_[next_++].asInt(), 0, 10000));
        return true;
    }
    bool any = false;
    value = 0;
    while (i_ < fmt_.size() && fmt_[i_] >= '0' && fmt_[i_] <= '9') {
        // Capped at 10000 so a long run of digits cannot overflow int.
        value = std::min(value * 10 + (fmt_[i_] - '0'), 10000);
        ++i_;
        any = true;
    }
    return any;
}

Directive FormatWalk::ReadDirective() {
    Directive d;
    int number = 0;
    const size_t save = i_;
    // A leading number is an argument index only when ':' follows it: "%2:d" sets next_ to 2.
    // Otherwise, as in "%5d", the position goes back so those digits are read again as the width.
    if (ReadNumber(number) && i_ < fmt_.size() && fmt_[i_] == ':') {
        next_ = size_t(number);
        ++i_;
    } else {
        i_ = save;
    }
    if (i_ < fmt_.size() && fmt_[i_] == '-') {
        d.left = true;
        ++i_;
    }
    ReadNumber(d.width);
    if (i_ < fmt_.size() && fmt_[i_] == '.') {
        ++i_;
        int p = 0;
        ReadNumber(p);
        d.precision = p;
    }
    // A format that ends after "%", flags, width or precision raises instead of reading past the
    // end.
    if (i_ >= fmt_.size()) InvalidFormat(fmt_);
    // Lower-cased, so "%D" works as "%d".
    d.type = platform::AsciiLower(fmt_[i_++]);
    return d;
}

const FormatArg& FormatWalk::NextArgument() {
    // Also raises when an explicit index points at or past the end of args.
    if (next_ >= args_.size()) throw EImgMetaConversion("No argument for format '" + std::string(fmt_) + "'");
    return args_[next_++];
}

// d, u and x: precision is the minimum number of digits.
std::string IntegerText(const FormatArg& arg, const Directive& d, std::string_view fmt) {
    if (arg.kind() != FormatArg::Kind::Integer) InvalidFormat(fmt);
    const int64_t v = arg.asInt();
    std::string digits;
    bool negative = false;
    if (d.type == 'x') {
        // For x, values from INT32_MIN to UINT32_MAX print as 32 bits, so -1 gives "FFFFFFFF";
        // values outside that range print in 64-bit two's complement.
        const uint64_t u = (v >= INT32_MIN && v <= UINT32_MAX) ? uint64_t(uint32_t(v)) : uint64_t(v);
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, u, 16);
        digits.assign(buf, r.ptr);
        digits = platform::UpperAscii(digits);
    } else if (d.type == 'u' && v < 0) {
        // A negative u is printed from its low 32 bits: -1 gives "4294967295".
        digits = std::to_string(uint64_t(uint32_t(v)));
    } else {
        negative = v < 0;
        // The magnitude is taken by unsigned subtraction, so INT64_MIN does not overflow when
        // negated.
        digits = negative ? std::to_string(uint64_t(0) - uint64_t(v)) : std::to_string(v);
    }
    // The zeros go between the sign and the digits: -5 with "%.3d" gives "-005".
    if (d.precision > 0 && int(digits.size()) < d.precision)
        digits.insert(digits.begin(), size_t(d.precision) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

// f, n and m: fixed with precision decimals (2 by default), n and m with
// thousand separators; e and g: precision significant digits (15 by default).
std::string FloatText(const FormatArg& arg, const Directive& d, const FormatSettings& fs, std::string_view fmt) {
    if (arg.kind() != FormatArg::Kind::Float) InvalidFormat(fmt);
    const double v = arg.asFloat();
    if (d.type == 'f') return FixedText(v, d.precision < 0 ? 2 : d.precision, fs, false);
    if (d.type == 'n' || d.type == 'm') return FixedText(v, d.precision < 0 ? 2 : d.precision, fs, true);
    if (d.type == 'e') return ScientificText(v, d.precision < 0 ? 15 : d.precision, fs);
    // g, and any other type that reaches here, uses the general form.
    return GeneralFloatText(v, d.precision < 0 ? 15 : d.precision, fs);
}

// s: precision is the maximum length.
std::string StringText(const FormatArg& arg, const Directive& d, std::string_view fmt) {
    if (arg.kind() != FormatArg::Kind::String) InvalidFormat(fmt);
    std::string text = arg.asString();
    // "%.3s" of "abcdef" gives "abc"; the precision counts bytes.
    if (d.precision >= 0 && size_t(d.precision) < text.size()) text.resize(size_t(d.precision));
    return text;
}

std::string DirectiveText(const Directive& d, const FormatArg& arg, const FormatSettings& fs, std::string_view fmt) {
    std::string text;
    switch (d.type) {
        case 'd':
        case 'u':
        case 'x': text = IntegerText(arg, d, fmt); break;
        case 'f':
        case 'n':
        case 'e':
        case 'g':
        case 'm': text = FloatText(arg, d, fs, fmt); break;
        case 's': text = StringText(arg, d, fmt); break;
        default: InvalidFormat(fmt);
    }
    // The width counts bytes and pads with spaces: "%-5d" of 42 gives "42" followed by three
    // spaces.
    if (int(text.size()) < d.width) {
        const std::string pad(size_t(d.width) - text.size(), ' ');
        text = d.left ? text + pad : pad + text;
    }
    return text;
}

}  // namespace

std::string Format(std::string_view fmt, const std::vector<FormatArg>& args, const FormatSettings& fs) {
    std::string out;
    FormatWalk walk(fmt, args);
    while (!walk.AtEnd()) {
        const char c = walk.Next();
        if (c != '%') {
            out.push_back(c);
        } else if (walk.EscapedPercent()) {
            out.push_back('%');
        } else {
            // The directive is read before its value is taken, so any "*" arguments come before
            // the value in args. A lone "%" at the end raises inside ReadDirective.
            const Directive d = walk.ReadDirective();
            out += DirectiveText(d, walk.NextArgument(), fs, fmt);
        }
    }
    return out;
}

bool TryParseInt32(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // Only one sign is taken; a second one makes the conversion fail.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with nothing after it, such as "-" or "$", fails.
    if (i >= text.size()) return false;
    uint64_t magnitude = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), magnitude, base);
    // from_chars refuses a value too large for uint64, and the pointer test refuses any trailing
    // character.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    if (text[i] == '+' || text[i] == '-') return false;
    const int64_t v = negative ? -int64_t(magnitude) : int64_t(magnitude);
    // A magnitude of up to 2^31 is allowed for the negative side, so "-2147483648" passes while
    // "2147483648" fails.
    if (magnitude > uint64_t(INT32_MAX) + 1 || v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

bool TryParseDouble(std::string_view text, double& value, char decimalSeparator) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // norm is rebuilt with '.' as the separator and without a '+', since std::from_chars takes
    // neither another separator nor a leading plus.
    std::string norm;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') norm.push_back('-');
        ++i;
    }
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        norm.push_back(text[i++]);
        ++digits;
    }
    if (i < text.size() && text[i] == decimalSeparator) {
        ++i;
        norm.push_back('.');
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            norm.push_back(text[i++]);
            ++digits;
        }
    }
    // Integer and fraction digits are counted together, so ".5" and "5." pass while "." and "-"
    // fail.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        norm.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) norm.push_back(text[i++]);
        size_t expDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            norm.push_back(text[i++]);
            ++expDigits;
        }
        // An exponent marker without digits, as in "1e", fails.
        if (expDigits == 0) return false;
    }
    if (i != text.size()) return false;
    // "5." becomes "5" before conversion.
    if (norm.back() == '.') norm.pop_back();
    double v = 0;
    const auto r = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        v = norm[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        // Underflow to zero is not out of range for the caller.
        const size_t e = norm.find('e');
        // A '-' after the 'e' marks a negative exponent: "1e-400" gives 0, while "1e400" gives
        // infinity.
        if (e != std::string::npos && norm.find('-', e) != std::string::npos) v = 0;
    } else if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) {
        return false;
    }
    value = v;
    return true;
}

}  // namespace imagemeta
