/*
 * Tokenizes PDF object syntax over a byte span and an end offset that the readers clamp to the
 * data size. Strings, integers, names and references are read by small readers that move the
 * cursor only on success. SkipPdfValue combines them to step over one whole value, and ReadPdfDict
 * uses it to record each entry's key and the byte range of its value without decoding it. The
 * Dict* accessors later decode one value on demand inside that range, and MapPdfStrings reuses the
 * string readers to rewrite every string of a text.
 */
#include "formats/pdf/pdf_syntax.h"

#include <algorithm>

#include "formats/format_error.h"

namespace formats {

namespace {

// The deepest array or dictionary nesting SkipPdfValue follows before it gives up with false.
constexpr int kMaxNesting = 64;

// Bytes that can be part of a name, number or keyword: neither white space nor a delimiter.
bool IsRegular(uint8_t b) { return !IsPdfWhite(b) && !IsPdfDelimiter(b); }

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

}  // namespace

// The six PDF white-space bytes: NUL, tab, line feed, form feed, carriage return and space.
bool IsPdfWhite(uint8_t b) { return b == 0 || b == 9 || b == 10 || b == 12 || b == 13 || b == 32; }

bool IsPdfDelimiter(uint8_t b) {
    switch (b) {
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%': return true;
        default: return false;
    }
}

void SkipPdfSpace(PdfBytes d, size_t& cur, size_t end) {
    end = std::min(end, d.size());
    // A comment runs from "%" up to the line end, which the next turn passes as white space, so
    // several comment lines in a row are all skipped.
    while (cur < end) {
        if (IsPdfWhite(d[cur])) {
            ++cur;
        } else if (d[cur] == '%') {
            while (cur < end && d[cur] != '\r' && d[cur] != '\n') ++cur;
        } else {
            break;
        }
    }
}

bool ReadLiteralString(PdfBytes d, size_t& cur, size_t end, std::string& bytes) {
    end = std::min(end, d.size());
    if (cur >= end || d[cur] != '(') return false;
    bytes.clear();
    // Reading works on a copy of the position, with depth 1 for the opening "("; the cursor moves
    // only when the matching ")" is found, so an unterminated string gives false with the cursor
    // unmoved and `bytes` partly filled.
    size_t at = cur + 1;
    int depth = 1;
    while (at < end) {
        uint8_t b = d[at++];
        if (b == '\\') {
            // A backslash as the last byte leaves the string unterminated.
            if (at >= end) break;
            b = d[at++];
            switch (b) {
                case 'n': bytes.push_back('\n'); break;
                case 'r': bytes.push_back('\r'); break;
                case 't': bytes.push_back('\t'); break;
                case 'b': bytes.push_back('\b'); break;
                case 'f': bytes.push_back('\f'); break;
                case '\r':  // a backslash before a line end continues the line
                    if (at < end && d[at] == '\n') ++at;
                    break;
                case '\n': break;
                default:
                    if (b >= '0' && b <= '7') {
                        // Up to three octal digits, cut to one byte: "\053" gives 43 and "\777"
                        // (511) gives 0xFF.
                        int v = b - '0';
                        for (int k = 0; k < 2 && at < end && d[at] >= '0' && d[at] <= '7'; ++k)
                            v = v * 8 + (d[at++] - '0');
                        bytes.push_back(char(v & 0xFF));
                    } else {
                        bytes.push_back(char(b));  // "\(", "\)", "\\" and unknown escapes
                    }
            }
        } else if (b == '(') {
            // Inner balanced parentheses are kept as text and only the outermost ")" ends the
            // string: "(a(b)c)" gives a(b)c.
            ++depth;
            bytes.push_back('(');
        } else if (b == ')') {
            if (--depth == 0) {
                cur = at;
                return true;
            }
            bytes.push_back(')');
        } else if (b == '\r') {  // every line end reads as LF
            if (at < end && d[at] == '\n') ++at;
            bytes.push_back('\n');
        } else {
            bytes.push_back(char(b));
        }
    }
    return false;
}

bool ReadHexString(PdfBytes d, size_t& cur, size_t end, std::string& bytes) {
    end = std::min(end, d.size());
    // "<<" opens a dictionary, not a hexadecimal string, so it is rejected here.
    if (cur >= end || d[cur] != '<' || (cur + 1 < end && d[cur + 1] == '<')) return false;
    const size_t from = cur + 1;
    size_t at = from;
    while (at < end && d[at] != '>') ++at;
    // No ">" before `end` gives false with the cursor unmoved; a non-hex, non-white byte between
    // the brackets makes DecodeHexBytes throw FormatError instead.
    if (at >= end) return false;
    bytes = DecodeHexBytes({reinterpret_cast<const char*>(d.data()) + from, at - from});
    cur = at + 1;
    return true;
}

bool ReadPdfString(PdfBytes d, size_t& cur, size_t end, std::string& bytes) {
    if (cur >= std::min(end, d.size())) return false;
    // Any byte other than "(" goes to ReadHexString, which returns false unless it is a single
    // "<".
    return d[cur] == '(' ? ReadLiteralString(d, cur, end, bytes) : ReadHexString(d, cur, end, bytes);
}

bool ReadPdfInteger(PdfBytes d, size_t& cur, size_t end, int64_t& value) {
    end = std::min(end, d.size());
    size_t at = cur;
    bool negative = false;
    // A sign must be followed directly by a digit, so "-.5" and ".5" give false.
    if (at < end && (d[at] == '+' || d[at] == '-')) negative = d[at++] == '-';
    if (at >= end || !IsDigit(d[at])) return false;
    int64_t v = 0;
    while (at < end && IsDigit(d[at])) {
        // Once the value reaches 2^40, further digits are consumed but no longer added, which
        // keeps v * 10 from overflowing: "12345678901234567890" gives 1234567890123.
        if (v < (int64_t(1) << 40)) v = v * 10 + (d[at] - '0');
        ++at;
    }
    // A fraction is consumed and dropped: "12.75" gives 12 with the cursor after the 5.
    if (at < end && d[at] == '.') {
        ++at;
        while (at < end && IsDigit(d[at])) ++at;
    }
    value = negative ? -v : v;
    cur = at;
    return true;
}

bool ReadPdfName(PdfBytes d, size_t& cur, size_t end, std::string& name) {
    end = std::min(end, d.size());
    if (cur >= end || d[cur] != '/') return false;
    // The name ends at the first white-space or delimiter byte: "/A/B" gives "/A", and a lone "/"
    // gives "/".
    size_t at = cur + 1;
    while (at < end && IsRegular(d[at])) ++at;
    name.assign(reinterpret_cast<const char*>(d.data()) + cur, at - cur);
    cur = at;
    return true;
}

bool ReadPdfRef(PdfBytes d, size_t& cur, size_t end, PdfRef& ref) {
    // Works on a copy, so "12 0" without "R", or a plain number, leaves the cursor unmoved.
    size_t at = cur;
    int64_t num, gen;
    if (!ReadPdfInteger(d, at, end, num)) return false;
    SkipPdfSpace(d, at, end);
    if (!ReadPdfInteger(d, at, end, gen)) return false;
    SkipPdfSpace(d, at, end);
    if (at >= std::min(end, d.size()) || d[at] != 'R') return false;
    // A negative number, an object number above INT32_MAX or a generation above 65535 fails the
    // same way.
    if (num < 0 || num > INT32_MAX || gen < 0 || gen > 65535) return false;
    ref.Num = int32_t(num);
    ref.Gen = int32_t(gen);
    cur = at + 1;
    return true;
}

bool SkipPdfValue(PdfBytes d, size_t& cur, size_t end) {
    end = std::min(end, d.size());
    // On false the cursor may already have moved part of the way.
    SkipPdfSpace(d, cur, end);
    if (cur >= end) return false;
    // The string and name readers need an output; what they read is discarded.
    std::string scratch;
    const uint8_t b = d[cur];
    if (b == '(') return ReadLiteralString(d, cur, end, scratch);
    if (b == '/') return ReadPdfName(d, cur, end, scratch);
    // Only a single "<" reaches here; "<<" falls through to the container case.
    if (b == '<' && !(cur + 1 < end && d[cur + 1] == '<')) {
        // Skip without decoding: a damaged hexadecimal string is not our concern here.
        while (cur < end && d[cur] != '>') ++cur;
        if (cur >= end) return false;
        ++cur;
        return true;
    }
    if (b == '[' || b == '<') {
        // Arrays and dictionaries, with a bounded nesting depth.
        int depth = 0;
        // One token per turn: the depth is 1 after the opening bracket and 0 at its close, so "[1
        // <</A (x)>>]" runs 1, 2, 1, 0. Strings, names and hex strings go to a recursive call that
        // never opens a container itself, so recursion stays one level deep.
        do {
            SkipPdfSpace(d, cur, end);
            if (cur >= end) return false;
            const uint8_t c = d[cur];
            if (c == '[' || (c == '<' && cur + 1 < end && d[cur + 1] == '<')) {
                if (++depth > kMaxNesting) return false;
                cur += c == '[' ? 1 : 2;
            } else if (c == ']' || (c == '>' && cur + 1 < end && d[cur + 1] == '>')) {
                // Closers are not matched to their openers; any "]" or ">>" lowers the depth.
                --depth;
                cur += c == ']' ? 1 : 2;
            } else if (c == '(' || c == '/' || c == '<') {
                if (!SkipPdfValue(d, cur, end)) return false;
            } else if (c == '>' || c == ')' || c == '{' || c == '}') {
                ++cur;  // stray delimiter
            } else {
                while (cur < end && IsRegular(d[cur])) ++cur;
            }
        } while (depth > 0);
        return true;
    }
    if (IsDigit(b) || b == '+' || b == '-' || b == '.') {
        PdfRef ref;
        // At the top level "N G R" is tried first so a reference counts as one value; otherwise
        // the run of regular bytes is taken, which covers "12", "-3" and "1.5".
        if (ReadPdfRef(d, cur, end, ref)) return true;
        while (cur < end && IsRegular(d[cur])) ++cur;
        return true;
    }
    // Keywords such as true, false and null.
    if (IsRegular(b)) {
        while (cur < end && IsRegular(d[cur])) ++cur;
        return true;
    }
    // A stray closing delimiter such as ")" or "]" at the top level is not a value.
    return false;
}

const DictEntry* PdfDict::Find(std::string_view key) const {
    // A linear search returning the first match, so with a duplicate key the earlier value wins.
    for (const DictEntry& e : Entries)
        if (e.Key == key) return &e;
    return nullptr;
}

bool ReadPdfDict(PdfBytes d, size_t cur, size_t end, PdfDict& dict) {
    end = std::min(end, d.size());
    // Cleared first, so a failed read leaves only the entries found before the damage.
    dict = PdfDict{};
    SkipPdfSpace(d, cur, end);
    // The cursor is taken by value; only white space and comments may stand before "<<".
    if (cur + 1 >= end || d[cur] != '<' || d[cur + 1] != '<') return false;
    dict.Start = cur;
    cur += 2;
    for (;;) {
        SkipPdfSpace(d, cur, end);
        if (cur >= end) return false;
        // A single ">" where a key was expected is damage.
        if (d[cur] == '>') {
            if (cur + 1 < end && d[cur + 1] == '>') {
                dict.End = cur + 2;
                return true;
            }
            return false;
        }
        DictEntry e;
        e.KeyStart = cur;
        // A stray value is stepped over, so "<< 1 /A 2 >>" still yields /A with the value 2.
        if (!ReadPdfName(d, cur, end, e.Key)) {
            // Not a key: step over the stray value and go on.
            if (!SkipPdfValue(d, cur, end)) return false;
            continue;
        }
        SkipPdfSpace(d, cur, end);
        // ValueStart lies after the white space following the key; the value is not decoded here,
        // so a hex string with bad digits does not throw.
        e.ValueStart = cur;
        if (cur < end && d[cur] == '>' && cur + 1 < end && d[cur + 1] == '>') {
            e.ValueEnd = cur;  // a key without a value at the end
        } else {
            // The token after a key is its value even when it is a name: "/A /B /C 1" gives /A =
            // /B and /C = 1.
            if (!SkipPdfValue(d, cur, end)) return false;
            e.ValueEnd = cur;
        }
        dict.Entries.push_back(std::move(e));
    }
}

std::string_view ValueText(PdfBytes d, const DictEntry& e) {
    // The range starts after the white space before the value and ends right after the value,
    // where SkipPdfValue stopped.
    return {reinterpret_cast<const char*>(d.data()) + e.ValueStart, e.ValueEnd - e.ValueStart};
}

std::optional<int64_t> DictInteger(PdfBytes d, const PdfDict& dict, std::string_view key) {
    const DictEntry* e = dict.Find(key);
    if (!e) return std::nullopt;
    size_t at = e->ValueStart;
    int64_t v;
    // Reading is bounded by ValueEnd, so a value cannot run into the next entry; a value of
    // another kind gives nullopt just as a missing key does.
    if (!ReadPdfInteger(d, at, e->ValueEnd, v)) return std::nullopt;
    return v;
}

std::optional<std::string> DictName(PdfBytes d, const PdfDict& dict, std::string_view key) {
    const DictEntry* e = dict.Find(key);
    if (!e) return std::nullopt;
    size_t at = e->ValueStart;
    std::string name;
    if (!ReadPdfName(d, at, e->ValueEnd, name)) return std::nullopt;
    return name;
}

std::optional<PdfRef> DictRef(PdfBytes d, const PdfDict& dict, std::string_view key) {
    const DictEntry* e = dict.Find(key);
    if (!e) return std::nullopt;
    size_t at = e->ValueStart;
    PdfRef ref;
    // Only a reference "N G R" is accepted; a direct number gives nullopt.
    if (!ReadPdfRef(d, at, e->ValueEnd, ref)) return std::nullopt;
    return ref;
}

std::optional<std::string> DictString(PdfBytes d, const PdfDict& dict, std::string_view key) {
    const DictEntry* e = dict.Find(key);
    if (!e) return std::nullopt;
    size_t at = e->ValueStart;
    std::string bytes;
    // A hexadecimal value with a non-hex digit throws FormatError here rather than giving nullopt.
    if (!ReadPdfString(d, at, e->ValueEnd, bytes)) return std::nullopt;
    return bytes;
}

std::string MapPdfStrings(std::string_view text, const std::function<std::string(const std::string&)>& convert) {
    const PdfBytes d(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::string out;
    out.reserve(text.size() + 16);
    size_t cur = 0;
    while (cur < d.size()) {
        const uint8_t b = d[cur];
        if (b == '%') {  // a comment runs to the line end
            const size_t from = cur;
            // SkipPdfSpace also takes the line end and any white space and comments that follow,
            // all copied unchanged.
            SkipPdfSpace(d, cur, d.size());
            out.append(text.substr(from, cur - from));
            continue;
        }
        if (b == '(' || (b == '<' && !(cur + 1 < d.size() && d[cur + 1] == '<'))) {
            const size_t from = cur;
            std::string bytes;
            // Both string forms are decoded to raw bytes before `convert`, so a hexadecimal string
            // comes back in literal form.
            if (ReadPdfString(d, cur, d.size(), bytes)) {
                std::string mapped = convert(bytes);
                out += '(';
                for (char c : mapped) {
                    // Backslash and both parentheses are escaped and CR is written as \r so
                    // re-reading gives the same bytes; LF stays a raw byte, which a literal string
                    // reads back as LF.
                    if (c == '\\' || c == '(' || c == ')') out += '\\';
                    if (c == '\r') {
                        out += "\\r";
                        continue;
                    }
                    out.push_back(c);
                }
                out += ')';
            } else {
                // A string that does not close: the rest of the text is copied unchanged and the
                // scan stops.
                out.append(text.substr(from));
                break;
            }
            continue;
        }
        if (b == '<' || b == '>') {  // "<<" and ">>"
            out.push_back(char(b));
            ++cur;
            // Both bytes of "<<" are consumed together; otherwise the next turn would take the
            // second "<" as the start of a hexadecimal string.
            if (cur < d.size() && d[cur] == b) {
                out.push_back(char(b));
                ++cur;
            }
            continue;
        }
        out.push_back(char(b));
        ++cur;
    }
    return out;
}

}  // namespace formats
