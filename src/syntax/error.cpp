/*
 * Builds errors that carry source spans and renders one as the tokens of a
 * `::core::compile_error!` call. The error constructors only store the message and its two end
 * spans; `to_compile_error` lays out the tokens later and passes the message through
 * `string_literal`. That function walks the bytes, using `utf8_sequence` to tell whole characters
 * from bad bytes.
 */
#include "syntax/error.hpp"

namespace tavrin {

void result_misread() { throw InvariantError("Result read as what it does not hold"); }

Error error_at(SpanId span, std::string message) { return Error{std::move(message), span, span}; }

Error error_at(const Token& token, std::string message) { return error_at(token.span, std::move(message)); }

Error error_over(TokenRange range, std::string message) {
    // Must come first: an empty range has no first or last token to read a span from.
    if (range.empty()) return error_at(kCallSite, std::move(message));
    return Error{std::move(message), range.begin->span, (range.end - 1)->span};
}

// Length of the valid UTF-8 sequence at s[i], or 0 if it is not one.
static std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    // Plain `char` may be signed, which would make bytes from 0x80 up negative and pass the ASCII
    // test below.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is invalid, and the loop below would read past
    // the end.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by `n`. It rejects overlong forms: C0 80
    // decodes to 0, below 0x80.
    static const std::uint32_t min_for_length[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_for_length[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

std::string string_literal(std::string_view value) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < value.size();) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        std::size_t n = utf8_sequence(value, i);
        if (n == 0) {
            out += "\\u{fffd}";
            // Skips one byte only, so a valid character after a bad lead byte survives: E2 41
            // gives U+FFFD, then `A`.
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(value.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u{";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                    out += '}';
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

TokenStream to_compile_error(const Error& error) {
    TokenStream out;
    // The first colon of each pair is joint, so that the two read as one `::`.
    out.push_back(make_punct(':', true, error.start));
    out.push_back(make_punct(':', false, error.start));
    out.push_back(make_ident("core", error.start));
    out.push_back(make_punct(':', true, error.start));
    out.push_back(make_punct(':', false, error.start));
    out.push_back(make_ident("compile_error", error.start));
    out.push_back(make_punct('!', false, error.start));
    Token open;
    open.kind = TokenKind::Open;
    open.delim = Delim::Brace;
    open.span = error.end;
    out.push_back(open);
    out.push_back(make_literal(string_literal(error.message), error.end));
    Token close = open;
    close.kind = TokenKind::Close;
    out.push_back(close);
    return out;
}

}  // namespace tavrin
