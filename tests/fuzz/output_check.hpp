// What every call of the C ABI must give, whatever the input: checked by the
// fuzz targets on each input and by the unit tests on their fixtures.
//
// - A well-formed input (what the compiler can hand over: known kinds,
//   balanced groups, one valid character per punctuation) never fails
//   internally; only a broken input may.
// - The output is either implementations (items starting with `impl`, or
//   attributes then `impl`, each ending with a brace group, and constant
//   checks `const _: () = { ... };`) or exactly one
//   `::core::compile_error! { "..." }` whose literal is a valid Rust string.
// - Every token is one the compiler accepts back: an identifier, punctuation
//   or literal the Rust layer can rebuild without panicking. Identifiers and
//   literals not copied from the input are checked against the language's
//   rules (ASCII identifiers, well-formed literals); a made name with
//   non-ASCII characters is left to the Rust layer, which asks the compiler.
// - Every span id is the call site or an input span; groups are balanced;
//   the same input gives the same output.
//
// Header-only, and built on the C ABI alone, so that it checks the core as
// the Rust layer sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "abi.h"

namespace tavrin_check {

inline std::string_view text_of(const tvr_token& t) {
    return t.len == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(t.text), t.len);
}

inline bool is_punct_char(char c) { return c != '\0' && std::strchr("=<>!~+-*/%^&|@.,;:#$?'", c) != nullptr; }

inline bool ascii_ident_start(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool ascii_ident_continue(unsigned char c) { return ascii_ident_start(c) || (c >= '0' && c <= '9'); }

// Decodes one UTF-8 code point at s[i]; 0 bytes when invalid.
inline std::size_t utf8_at(std::string_view s, std::size_t i, std::uint32_t* cp) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    std::size_t n;
    std::uint32_t v;
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        v = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        v = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    static const std::uint32_t min_for[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < min_for[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return n;
}

inline bool valid_utf8(std::string_view s) {
    std::uint32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_at(s, i, &cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// An ASCII identifier, or a raw one; `r#crate` and its kin do not exist.
inline bool valid_ascii_ident(std::string_view s) {
    bool raw = s.size() > 2 && s.substr(0, 2) == "r#";
    if (raw) s.remove_prefix(2);
    if (s.empty() || !ascii_ident_start(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!ascii_ident_continue(static_cast<unsigned char>(c))) return false;
    if (raw) {
        for (const char* w : {"crate", "self", "super", "Self", "_"})
            if (s == w) return false;
    }
    return true;
}

// A name with non-ASCII characters: the Rust layer has the compiler check
// it and turns a refusal into a compile error, so it only needs to be UTF-8
// whose ASCII part could belong to an identifier.
inline bool plausible_unicode_ident(std::string_view s) {
    if (s.size() > 2 && s.substr(0, 2) == "r#") s.remove_prefix(2);
    bool unicode = false;
    for (char c : s) unicode |= static_cast<unsigned char>(c) >= 0x80;
    if (!unicode || !valid_utf8(s) || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x80 && !ascii_ident_continue(static_cast<unsigned char>(c))) return false;
    return true;
}

inline bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline unsigned hex_val(char c) {
    return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// The body of a quoted literal (between the quotes) under the rules of its
// kind: `"`-strings (quote '"'), byte strings (bytes), chars (quote '\'').
// `decoded` receives the number of characters.
inline bool valid_quoted_body(std::string_view s, char quote, bool bytes, std::size_t* decoded) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == quote || c == '\r') return false;
        if (quote == '\'' && (c == '\n' || c == '\t')) return false;
        if (c != '\\') {
            std::uint32_t cp;
            std::size_t n = utf8_at(s, i, &cp);
            if (n == 0 || (bytes && n > 1)) return false;
            i += n;
            ++count;
            continue;
        }
        if (i + 1 >= s.size()) return false;
        char e = s[i + 1];
        i += 2;
        switch (e) {
            case 'n': case 'r': case 't': case '\\': case '0': case '\'': case '"': break;
            case 'x':
                if (i + 2 > s.size() || !hex_digit(s[i]) || !hex_digit(s[i + 1])) return false;
                if (!bytes && hex_val(s[i]) > 7) return false;
                i += 2;
                break;
            case 'u': {
                if (bytes || i >= s.size() || s[i] != '{') return false;
                ++i;
                std::uint32_t v = 0;
                int digits = 0;
                while (i < s.size() && s[i] != '}') {
                    if (s[i] == '_' && digits > 0) {
                        ++i;
                        continue;
                    }
                    if (!hex_digit(s[i]) || ++digits > 6) return false;
                    v = v * 16 + hex_val(s[i]);
                    ++i;
                }
                if (i >= s.size() || digits == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
                ++i;
                break;
            }
            case '\n':
                if (quote == '\'') return false;
                while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
                --count;
                break;
            default: return false;
        }
        ++count;
    }
    *decoded = count;
    return true;
}

inline std::size_t suffix_start(std::string_view s, std::size_t i) {
    while (i < s.size() && ascii_ident_continue(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// One literal token as the compiler's lexer accepts it (ASCII suffixes only).
inline bool valid_literal(std::string_view s) {
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);  // a sign only the Rust layer splits off
    if (s.empty()) return false;
    auto valid_suffix = [](std::string_view suf) { return suf.empty() || valid_ascii_ident(suf); };
    std::size_t decoded = 0;
    if (s[0] >= '0' && s[0] <= '9') {
        std::size_t i = 0;
        int radix = 10;
        if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
            radix = s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2;
            i = 2;
        }
        bool digits = false;
        while (i < s.size()) {
            char c = s[i];
            if (c == '_') {
                ++i;
                continue;
            }
            bool digit = radix == 16 ? hex_digit(c) : (c >= '0' && c < static_cast<char>('0' + radix));
            if (!digit) break;
            digits = true;
            ++i;
        }
        if (!digits) return false;
        if (radix == 10 && i < s.size() && s[i] == '.') {
            ++i;
            while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '_')) ++i;
        }
        if (radix == 10 && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            std::size_t j = i + 1;
            if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
            bool exponent_digits = false;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '_')) exponent_digits |= s[j++] != '_';
            if (!exponent_digits) return false;
            i = j;
        }
        return valid_suffix(s.substr(i));
    }
    std::size_t i = 0;
    bool bytes = false;
    if (s[0] == 'b' || s[0] == 'c') {
        bytes = s[0] == 'b';
        i = 1;
    }
    if (i < s.size() && s[i] == 'r') {  // raw string
        ++i;
        std::size_t hashes = 0;
        while (i < s.size() && s[i] == '#') ++hashes, ++i;
        if (i >= s.size() || s[i] != '"') return false;
        std::string closing = "\"" + std::string(hashes, '#');
        std::size_t close = s.find(closing, i + 1);
        if (close == std::string_view::npos) return false;
        std::string_view body = s.substr(i + 1, close - i - 1);
        if (!valid_utf8(body) || body.find('\r') != std::string_view::npos) return false;
        if (bytes)
            for (char c : body)
                if (static_cast<unsigned char>(c) >= 0x80) return false;
        return valid_suffix(s.substr(close + closing.size()));
    }
    if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return false;
    char quote = s[i];
    if (quote == '\'' && s[0] == 'c') return false;
    // The closing quote: the first unescaped one.
    std::size_t j = i + 1;
    while (j < s.size() && s[j] != quote) j += s[j] == '\\' ? 2 : 1;
    if (j >= s.size()) return false;
    if (!valid_quoted_body(s.substr(i + 1, j - i - 1), quote, bytes, &decoded)) return false;
    if (quote == '\'' && decoded != 1) return false;
    return valid_suffix(s.substr(j + 1));
}

// A plain `"..."` string literal, as a compile error's message must be.
inline bool valid_message_literal(std::string_view s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    std::size_t decoded = 0;
    return valid_quoted_body(s.substr(1, s.size() - 2), '"', false, &decoded) && decoded > 0;
}

// Whether the compiler could have produced `input`.
inline bool well_formed_input(const tvr_token* in, std::size_t len) {
    std::vector<std::uint8_t> stack;
    for (std::size_t i = 0; i < len; ++i) {
        const tvr_token& t = in[i];
        std::string_view text = text_of(t);
        switch (t.kind) {
            case TVR_IDENT:
                if (text.empty() || !valid_utf8(text)) return false;
                if (static_cast<unsigned char>(text[0]) < 0x80 && !valid_ascii_ident(text)) {
                    // ASCII start: must be a whole ASCII or raw identifier,
                    // unless Unicode follows, which the compiler checked.
                    bool has_unicode = false;
                    for (char c : text) has_unicode |= static_cast<unsigned char>(c) >= 0x80;
                    if (!has_unicode) return false;
                }
                break;
            case TVR_PUNCT:
                if (text.size() != 1 || !is_punct_char(text[0]) || t.flag > 1) return false;
                break;
            case TVR_LITERAL:
                if (text.empty() || !valid_utf8(text)) return false;
                break;
            case TVR_OPEN:
                if (t.flag > TVR_NONE || !text.empty()) return false;
                stack.push_back(t.flag);
                break;
            case TVR_CLOSE:
                if (stack.empty() || stack.back() != t.flag || !text.empty()) return false;
                stack.pop_back();
                break;
            default: return false;
        }
    }
    return stack.empty();
}

struct Owned {
    std::uint8_t kind, flag;
    std::uint32_t span;
    std::string text;
    bool operator==(const Owned& o) const {
        return kind == o.kind && flag == o.flag && span == o.span && text == o.text;
    }
};

struct CallResult {
    std::int32_t rc = 0;
    std::vector<Owned> tokens;
    std::string message;
};

inline CallResult call(std::uint32_t derive, const tvr_token* in, std::size_t len) {
    tvr_output out;
    CallResult r;
    r.rc = tvr_derive(derive, in, len, &out);
    for (std::size_t i = 0; i < out.len; ++i) {
        const tvr_token& t = out.tokens[i];
        r.tokens.push_back(Owned{t.kind, t.flag, t.span, std::string(text_of(t))});
    }
    if (out.message_len > 0) r.message.assign(reinterpret_cast<const char*>(out.message), out.message_len);
    tvr_output_free(&out);
    return r;
}

inline bool is_punct(const Owned& t, char c) { return t.kind == TVR_PUNCT && t.text.size() == 1 && t.text[0] == c; }
inline bool is_ident(const Owned& t, std::string_view w) { return t.kind == TVR_IDENT && t.text == w; }

// The one-error form: `::core::compile_error! { "message" }`, the path and
// `!` at one span, the braces and literal at another.
inline std::string check_compile_error(const std::vector<Owned>& o) {
    if (o.size() != 10) return "a compile error must be one invocation of 10 tokens, got " + std::to_string(o.size());
    bool shape = is_punct(o[0], ':') && o[0].flag == 1 && is_punct(o[1], ':') && is_ident(o[2], "core") &&
                 is_punct(o[3], ':') && o[3].flag == 1 && is_punct(o[4], ':') && is_ident(o[5], "compile_error") &&
                 is_punct(o[6], '!') && o[7].kind == TVR_OPEN && o[7].flag == TVR_BRACE &&
                 o[8].kind == TVR_LITERAL && o[9].kind == TVR_CLOSE && o[9].flag == TVR_BRACE;
    if (!shape) return "malformed compile_error invocation";
    for (int i = 1; i < 7; ++i)
        if (o[i].span != o[0].span) return "compile_error path tokens have different spans";
    if (o[8].span != o[7].span || o[9].span != o[7].span) return "compile_error group and literal differ in span";
    if (!valid_message_literal(o[8].text)) return "compile_error message is no valid string literal: " + o[8].text;
    return "";
}

// Implementations, `#[...]`* `impl` ... `{ ... }`, and constant checks,
// `const _: () = { ... };`, repeated.
inline std::string check_items(const std::vector<Owned>& o) {
    if (o.empty()) return "empty output without an error";
    std::size_t i = 0;
    while (i < o.size()) {
        while (i < o.size() && is_punct(o[i], '#')) {
            if (i + 1 >= o.size() || o[i + 1].kind != TVR_OPEN || o[i + 1].flag != TVR_BRACKET)
                return "stray `#` at top level";
            int depth = 0;
            for (++i; i < o.size(); ++i) {
                depth += o[i].kind == TVR_OPEN ? 1 : o[i].kind == TVR_CLOSE ? -1 : 0;
                if (depth == 0) break;
            }
            ++i;
        }
        // A constant check beside the implementations: `const _: () = { ... };`.
        if (i < o.size() && is_ident(o[i], "const")) {
            int depth = 0;
            bool ended = false;
            for (; i < o.size(); ++i) {
                if (o[i].kind == TVR_OPEN) ++depth;
                if (o[i].kind == TVR_CLOSE) --depth;
                if (depth == 0 && is_punct(o[i], ';')) {
                    ++i;
                    ended = true;
                    break;
                }
            }
            if (!ended) return "a constant has no `;`";
            continue;
        }
        if (i >= o.size() || !is_ident(o[i], "impl")) return "a top-level item does not start with `impl` or `const`";
        // Up to and including a brace group at depth 0 that the end of the
        // output or the next item follows (const arguments such as `{ N }`
        // are brace groups too).
        int depth = 0;
        bool ended = false;
        for (; i < o.size(); ++i) {
            if (o[i].kind == TVR_OPEN) ++depth;
            if (o[i].kind == TVR_CLOSE && --depth == 0 && o[i].flag == TVR_BRACE &&
                (i + 1 == o.size() || is_ident(o[i + 1], "impl") || is_ident(o[i + 1], "const") ||
                 is_punct(o[i + 1], '#'))) {
                ++i;
                ended = true;
                break;
            }
        }
        if (!ended) return "an item has no body";
    }
    return "";
}

// Checks one output against its input; "" when every property holds.
inline std::string check_output(const tvr_token* in, std::size_t len, const CallResult& r) {
    bool well_formed = well_formed_input(in, len);
    if (r.rc != 0) {
        if (r.message.empty()) return "internal failure without a message";
        if (well_formed) return "internal failure on well-formed input: " + r.message;
        return "";
    }
    std::unordered_set<std::uint32_t> spans{0};
    std::set<std::string_view> idents, literals;
    for (std::size_t i = 0; i < len; ++i) {
        spans.insert(in[i].span);
        if (in[i].kind == TVR_IDENT) idents.insert(text_of(in[i]));
        if (in[i].kind == TVR_LITERAL) literals.insert(text_of(in[i]));
    }
    std::vector<std::uint8_t> stack;
    for (std::size_t i = 0; i < r.tokens.size(); ++i) {
        const Owned& t = r.tokens[i];
        std::string at = " (output token " + std::to_string(i) + ")";
        if (spans.count(t.span) == 0) return "span id " + std::to_string(t.span) + " names no input token" + at;
        // Texts are checked for inputs the compiler could give; of a broken
        // input (say, a literal that is no UTF-8) the core copies what it got.
        switch (well_formed ? t.kind : std::uint8_t(TVR_CLOSE + 1)) {
            case TVR_CLOSE + 1:
                if (t.kind == TVR_OPEN) stack.push_back(t.flag);
                if (t.kind == TVR_CLOSE) {
                    if (stack.empty() || stack.back() != t.flag) return "unbalanced output" + at;
                    stack.pop_back();
                }
                break;
            case TVR_IDENT:
                // Copied identifiers are the compiler's own; made ones must
                // be valid, since rebuilding an invalid one panics.
                if (!valid_ascii_ident(t.text) && !plausible_unicode_ident(t.text) && !idents.count(t.text))
                    return "invalid identifier `" + t.text + "`" + at;
                break;
            case TVR_PUNCT:
                if (t.text.size() != 1 || !is_punct_char(t.text[0]) || t.flag > 1)
                    return "invalid punctuation `" + t.text + "`" + at;
                break;
            case TVR_LITERAL:
                if (!valid_literal(t.text) && !literals.count(t.text))
                    return "invalid literal `" + t.text + "`" + at;
                break;
            case TVR_OPEN:
                if (t.flag > TVR_NONE) return "unknown delimiter" + at;
                stack.push_back(t.flag);
                break;
            case TVR_CLOSE:
                if (stack.empty() || stack.back() != t.flag) return "unbalanced output" + at;
                stack.pop_back();
                break;
            default: return "unknown output token kind" + at;
        }
    }
    if (!stack.empty()) return "unclosed group in output";
    // An error starts the output; a `compile_error` further on is the user's
    // own name (a field called so) inside an implementation.
    bool has_error = r.tokens.size() > 5 && is_punct(r.tokens[0], ':') && is_ident(r.tokens[5], "compile_error");
    return has_error ? check_compile_error(r.tokens) : check_items(r.tokens);
}

// Runs `derive` twice over the input and checks both properties and
// determinism; "" when all hold.
inline std::string check_derive(std::uint32_t derive, const tvr_token* in, std::size_t len) {
    CallResult first = call(derive, in, len);
    std::string fault = check_output(in, len, first);
    if (!fault.empty()) return fault;
    CallResult second = call(derive, in, len);
    if (second.rc != first.rc || !(second.tokens == first.tokens) || second.message != first.message)
        return "the same input gave different output";
    return "";
}

}  // namespace tavrin_check
