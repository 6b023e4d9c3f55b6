/*
 * Finds where a literal ends and decodes its text into a kind, a value and a suffix. The scan
 * functions work on indices and only look for the extent; parse_literal runs the same scan,
 * demands that it cover the whole text, and then applies the content rules for escapes, carriage
 * returns and character counts. Numbers take a separate path that keeps the digits as written.
 * plain_string_literal is a shortcut that returns views instead of copies. No state is kept
 * between calls.
 */
#include "syntax/literal.hpp"

#include <array>
#include <cstdint>

namespace tavrin {

// Bytes from 0x80 up are accepted one by one, without decoding the UTF-8 sequence they belong to.
bool is_ident_start(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool is_ident_continue(unsigned char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

static bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

static bool is_hex(unsigned char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Gives 0 past the end, so the scanners can look ahead freely, and loops that wait for a
// particular character class stop at the end by themselves.
static unsigned char at(std::string_view s, std::size_t i) {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

// Returns `i` unchanged when no suffix starts there, so callers can use the result as the end
// either way.
static std::size_t scan_suffix(std::string_view s, std::size_t i) {
    if (!is_ident_start(at(s, i))) return i;
    while (i < s.size() && is_ident_continue(at(s, i))) ++i;
    return i;
}

// Expects a digit at index 0 and so returns at least 1. A sign is not accepted; parse_number
// strips it first.
static std::size_t scan_number(std::string_view s) {
    std::size_t i = 0;
    bool decimal = true;
    if (at(s, 0) == '0' && (at(s, 1) == 'x' || at(s, 1) == 'o' || at(s, 1) == 'b')) {
        // Takes hex digits for every radix, so `0b12` is scanned as one piece and parse_number
        // then rejects it. Prefixed numbers get no fraction or exponent: in `0x1e5` the `e` is a
        // digit.
        decimal = false;
        i = 2;
        while (is_hex(at(s, i)) || at(s, i) == '_') ++i;
    } else {
        while (is_digit(at(s, i)) || at(s, i) == '_') ++i;
    }
    if (decimal) {
        // `1.5` and `1.` are floats; `1..2`, `1.max(2)` and `1._x` are not.
        if (at(s, i) == '.' && at(s, i + 1) != '.' && !is_ident_start(at(s, i + 1))) {
            ++i;
            while (is_digit(at(s, i)) || at(s, i) == '_') ++i;
        }
        if (at(s, i) == 'e' || at(s, i) == 'E') {
            std::size_t j = i + 1;
            if (at(s, j) == '+' || at(s, j) == '-') ++j;
            std::size_t digits = j;
            while (is_digit(at(s, j)) || at(s, j) == '_') ++j;
            // The exponent counts only if a digit or underscore follows. Otherwise `i` stays
            // before the `e`, which then starts a suffix: `1em` is `1` with suffix `em`.
            if (j > digits) i = j;
        }
    }
    return scan_suffix(s, i);
}

// Quoted text from the opening quote at `i`; returns the index past the
// closing quote, or 0 if it never closes.
static std::size_t scan_quoted(std::string_view s, std::size_t i, char quote) {
    // Steps over the opening quote, so a successful result is at least 2 and 0 is free to mean
    // failure.
    ++i;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\\') {
            // Skips the escaped character too, so that `\"` does not close the string. This may
            // step past the end, which ends the loop and returns 0.
            i += 2;
            continue;
        }
        if (c == quote) return i + 1;
        // An unescaped newline ends the search for a character's closing quote, while strings may
        // span lines.
        if (quote == '\'' && c == '\n') return 0;
        ++i;
    }
    return 0;
}

// Expects `i` just after the `r`. A quote closes the text only when as many `#` follow as were
// opened with.
static std::size_t scan_raw(std::string_view s, std::size_t i) {
    std::size_t hashes = 0;
    while (at(s, i) == '#') {
        ++hashes;
        ++i;
    }
    if (at(s, i) != '"') return 0;
    ++i;
    for (; i < s.size(); ++i) {
        if (s[i] != '"') continue;
        std::size_t k = 0;
        while (k < hashes && at(s, i + 1 + k) == '#') ++k;
        // In `r#"a"b"#` the quote at index 4 is followed by `b` and passed over. The one at 6 has
        // its one `#`, so the result is 6 + 1 + 1 = 8.
        if (k == hashes) return i + 1 + hashes;
    }
    return 0;
}

std::size_t scan_literal(std::string_view s, const char** error) {
    *error = nullptr;
    unsigned char c = at(s, 0);
    if (is_digit(c)) return scan_number(s);
    std::size_t start = 0;
    bool raw = false;
    char quote = 0;
    if (c == '"' || c == '\'') {
        quote = static_cast<char>(c);
    } else if (c == 'b' || c == 'c') {
        // A `b` may prefix both quote forms, a `c` only the double one.
        if (at(s, 1) == '"' || (c == 'b' && at(s, 1) == '\'')) {
            quote = s[1];
            start = 1;
        } else if (at(s, 1) == 'r' && (at(s, 2) == '"' || at(s, 2) == '#')) {
            raw = true;
            start = 2;
        } else {
            // Returning 0 with no error means that no literal starts here, as for the name `bar`;
            // the lexer then reads an identifier.
            return 0;
        }
    } else if (c == 'r' && (at(s, 1) == '"' || (at(s, 1) == '#' && (at(s, 2) == '"' || at(s, 2) == '#')))) {
        // After `r#` another `#` or a quote is required, since `r#name` is a raw identifier.
        raw = true;
        start = 1;
    } else {
        return 0;
    }
    std::size_t end = raw ? scan_raw(s, start) : scan_quoted(s, start, quote);
    // For raw strings `quote` is still 0, so they get the double quote message.
    if (end == 0) {
        *error = quote == '\'' ? "unterminated character literal" : "unterminated double quote string";
        return 0;
    }
    return scan_suffix(s, end);
}

// Expects a code point already checked by unescape: at most 0x10FFFF and no surrogate. For
// example, 0xE9 becomes the two bytes C3 A9.
static void put_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The -1 for a non-digit also covers the 0 that `at` gives past the end, so a truncated escape is
// rejected without a length check.
static int hex_value(unsigned char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Resolves the escapes of a quoted body. `bytes`: byte string or byte rules
// (\x up to FF, no \u, ASCII only); `c_str`: \x up to FF and \u, no NUL.
static bool unescape(std::string_view body, bool bytes, bool c_str, bool allow_continuation,
                     std::string& out) {
    // Appends to `out` as it goes, so after a false return `out` may hold part of the value and
    // must be dropped.
    std::size_t i = 0;
    while (i < body.size()) {
        unsigned char c = at(body, i);
        // A '\r' before '\n' passes, and both are copied to the value as they are.
        if (c == '\r' && at(body, i + 1) != '\n') return false;  // bare CR
        if (bytes && c >= 0x80) return false;
        if (c != '\\') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        unsigned char e = at(body, i + 1);
        // From here `i` is past the escape letter, and the cases read their operands from there.
        i += 2;
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            case '0':
                if (c_str) return false;
                out += '\0';
                break;
            case '\'': out += '\''; break;
            case '"': out += '"'; break;
            case 'x': {
                int hi = hex_value(at(body, i)), lo = hex_value(at(body, i + 1));
                if (hi < 0 || lo < 0) return false;
                int v = hi * 16 + lo;
                if (!bytes && !c_str && v > 0x7F) return false;
                if (c_str && v == 0) return false;
                // One raw byte, also in C strings, whose value therefore need not be valid UTF-8.
                out += static_cast<char>(v);
                i += 2;
                break;
            }
            case 'u': {
                if (bytes || at(body, i) != '{') return false;
                ++i;
                std::uint32_t cp = 0;
                int digits = 0;
                while (i < body.size() && body[i] != '}') {
                    unsigned char d = at(body, i);
                    if (d != '_') {
                        int v = hex_value(d);
                        if (v < 0 || ++digits > 6) return false;
                        cp = cp * 16 + static_cast<std::uint32_t>(v);
                    } else if (digits == 0) {
                        return false;
                    }
                    ++i;
                }
                if (i >= body.size() || digits == 0) return false;
                ++i;  // '}'
                if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (c_str && cp == 0)) return false;
                put_utf8(out, cp);
                break;
            }
            case '\n':
                // A backslash at the line end drops the newline and all blanks after it, further
                // newlines included, so the text goes on at the next visible character.
                if (!allow_continuation) return false;
                while (i < body.size() && is_blank(at(body, i))) ++i;
                break;
            case '\r':
                if (!allow_continuation || at(body, i) != '\n') return false;
                ++i;
                while (i < body.size() && is_blank(at(body, i))) ++i;
                break;
            default: return false;
        }
    }
    return true;
}

// Number of UTF-8 code points, or -1 when `s` is not valid UTF-8 in the
// simple sense of lead and continuation bytes.
static long count_chars(std::string_view s) {
    long n = 0;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = at(s, i);
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // A length of 0 marks a byte that cannot lead a sequence; the other test catches a
        // sequence cut off by the end and keeps the loop below in bounds.
        if (len == 0 || i + len > s.size()) return -1;
        for (std::size_t k = 1; k < len; ++k)
            if ((at(s, i + k) & 0xC0) != 0x80) return -1;
        i += len;
        ++n;
    }
    return n;
}

// Accepts an optional minus and a number that fills the whole text, then walks the digits again to
// find where the suffix starts.
static std::optional<Literal> parse_number(std::string_view text) {
    Literal lit;
    std::string_view body = text;
    if (!body.empty() && body[0] == '-') body.remove_prefix(1);
    if (body.empty() || !is_digit(at(body, 0))) return std::nullopt;
    std::size_t end = scan_number(body);
    if (end != body.size()) return std::nullopt;
    // Split off the suffix: the digits end where an identifier starts that is
    // no digit of the radix in use.
    int radix = 10;
    if (body.size() > 1 && body[0] == '0') radix = body[1] == 'x' ? 16 : body[1] == 'o' ? 8 : body[1] == 'b' ? 2 : 10;
    bool hex = radix == 16;
    std::size_t i = radix == 10 ? 0 : 2;
    bool is_float = false;
    // A decimal is known to start with a digit by now, while a prefixed number still has to show
    // one.
    bool digits = radix == 10;
    for (; i < body.size(); ++i) {
        unsigned char c = at(body, i);
        if (c == '_') continue;
        int v = hex_value(c);
        // The radix test keeps letters out of decimals, where hex_value gives 10 or more for them,
        // yet lets `e` count as a digit in hex.
        if (v >= 0 && v < radix) {
            digits = true;
            continue;
        }
        if (radix == 10 && c == '.') {
            is_float = true;
            continue;
        }
        if (radix == 10 && (c == 'e' || c == 'E')) {
            std::size_t j = i + 1;
            if (at(body, j) == '+' || at(body, j) == '-') ++j;
            // Has to agree with scan_number on whether an `e` starts an exponent or a suffix. `j`
            // is already on a digit or underscore, which the loop's increment then steps over.
            if (is_digit(at(body, j)) || at(body, j) == '_') {
                is_float = true;
                i = j;
                continue;
            }
        }
        break;
    }
    // `0x` has no digits; in `0b12` the `2` is no digit and starts no suffix.
    if (!digits || (i < body.size() && !is_ident_start(at(body, i)))) return std::nullopt;
    // Cuts the suffix's length from `text`, not `body`, to keep the sign: for `-1u8` that is 4 -
    // (3 - 1) = 2, giving `-1` and the suffix `u8`.
    lit.value = std::string(text.substr(0, text.size() - (body.size() - i)));
    lit.suffix = std::string(body.substr(i));
    // The suffix alone makes `1f32` a float. In `0x1f32` those characters are hex digits, so it is
    // an integer without a suffix.
    if (lit.suffix == "f32" || lit.suffix == "f64") is_float = !hex;
    lit.kind = is_float ? LiteralKind::Float : LiteralKind::Integer;
    return lit;
}

// The outputs are written only when the result is true.
bool plain_string_literal(std::string_view text, std::string_view* value, std::string_view* suffix) {
    if (text.empty() || text[0] != '"') return false;
    // One look-up a character for the three that end a plain body.
    static constexpr auto kStops = [] {
        std::array<bool, 256> stops{};
        // A backslash needs decoding and a carriage return needs the check for a following
        // newline, so either one leaves the text to parse_literal.
        stops['"'] = stops['\\'] = stops['\r'] = true;
        return stops;
    }();
    std::size_t close = 1;
    while (close < text.size() && !kStops[static_cast<unsigned char>(text[close])]) ++close;
    if (close == text.size() || text[close] != '"') return false;
    // What follows the closing quote must be one suffix or nothing; `"a" b` fails here.
    if (scan_suffix(text, close + 1) != text.size()) return false;
    *value = text.substr(1, close - 1);
    *suffix = text.substr(close + 1);
    return true;
}

std::optional<Literal> parse_literal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // A minus is only allowed before a number, so it goes straight to parse_number.
    if (text[0] == '-' || is_digit(at(text, 0))) return parse_number(text);
    const char* err = nullptr;
    // Once the scan covers the whole text, the prefix, quotes and hashes are known to be well
    // placed, and the steps below index them on that basis. The error text is not needed, as each
    // failure gives the same empty result.
    if (scan_literal(text, &err) != text.size()) return std::nullopt;

    Literal lit;
    std::size_t i = 0;
    bool bytes = false, c_str = false;
    if (text[0] == 'b') {
        bytes = true;
        i = 1;
    } else if (text[0] == 'c') {
        c_str = true;
        i = 1;
    }
    if (at(text, i) == 'r') {
        lit.raw = true;
        ++i;
    }
    if (lit.raw) {
        std::size_t hashes = 0;
        while (at(text, i + hashes) == '#') ++hashes;
        std::size_t open = i + hashes;  // the opening quote
        // The last quote in the text is the closing one, because hashes and suffix characters
        // cannot include a quote.
        std::size_t close = text.rfind('"');
        std::size_t body_start = open + 1;
        if (close == std::string_view::npos || close < body_start) return std::nullopt;
        std::string_view body = text.substr(body_start, close - body_start);
        // Raw bodies are copied without decoding, so the rules that unescape applies to plain
        // characters are checked here.
        for (std::size_t k = 0; k < body.size(); ++k) {
            unsigned char c = at(body, k);
            if (c == '\r' && at(body, k + 1) != '\n') return std::nullopt;
            if (bytes && c >= 0x80) return std::nullopt;
            if (c_str && c == 0) return std::nullopt;
        }
        lit.value = std::string(body);
        lit.kind = bytes ? LiteralKind::ByteStr : c_str ? LiteralKind::CStr : LiteralKind::Str;
        // Skips the closing quote and its hashes: in `r#"a"#x` the quote is at 4, so the suffix
        // starts at 4 + 1 + 1 = 6.
        lit.suffix = std::string(text.substr(close + 1 + hashes));
        return lit;
    }
    char quote = text[i];
    std::size_t close = scan_quoted(text, i, quote);
    if (close == 0) return std::nullopt;
    // `close` is one past the closing quote, so both quotes are taken off: `b"ab"` has i = 1 and
    // close = 5, a body of 2 characters from index 2.
    std::string_view body = text.substr(i + 1, close - i - 2);
    lit.suffix = std::string(text.substr(close));
    // Line continuations are allowed in strings only, not in chars or bytes.
    if (!unescape(body, bytes, c_str, quote == '"', lit.value)) return std::nullopt;
    if (quote == '\'') {
        lit.kind = bytes ? LiteralKind::Byte : LiteralKind::Char;
        if (bytes ? lit.value.size() != 1 : count_chars(lit.value) != 1) return std::nullopt;
        // A newline, tab or quote must be escaped in a char or byte.
        if (body.size() == 1 && (body[0] == '\n' || body[0] == '\t' || body[0] == '\'')) return std::nullopt;
    } else {
        lit.kind = bytes ? LiteralKind::ByteStr : c_str ? LiteralKind::CStr : LiteralKind::Str;
    }
    return lit;
}

}  // namespace tavrin
