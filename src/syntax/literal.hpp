// Classification and decoding of Rust literal tokens, from their verbatim text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

enum class LiteralKind { Integer, Float, Str, ByteStr, CStr, Char, Byte };

struct Literal {
    LiteralKind kind = LiteralKind::Integer;
    bool raw = false;     // r"..", br"..", cr".."
    // Strings and chars: the value with escapes resolved (UTF-8; bytes as they
    // are for byte strings). Numbers: the digits as written, sign included,
    // prefix and underscores kept, suffix removed.
    std::string value;
    std::string suffix;   // e.g. "u8" of `1u8`, "" when there is none
};

// Parses one literal token's text. Returns nothing when the text is not one
// well-formed literal (bad escape, unterminated, stray characters).
std::optional<Literal> parse_literal(std::string_view text);

// The common case of `parse_literal` for a string, without its copies: a
// `"..."` literal whose body holds no escape and no carriage return, with or
// without a suffix. Its value is then its body: `value` and `suffix` view
// `text`. False for any other text, which `parse_literal` decides.
bool plain_string_literal(std::string_view text, std::string_view* value, std::string_view* suffix);

// The length of the literal that starts at `src[0]`, suffix included, or 0
// when no literal starts there. Only finds the extent; `parse_literal` checks
// the contents. `error` is set when a literal starts but never ends.
std::size_t scan_literal(std::string_view src, const char** error);

// Identifier characters: ASCII letters, digits and `_`, and any non-ASCII
// byte (so that Unicode identifiers pass through whole).
bool is_ident_start(unsigned char c);
bool is_ident_continue(unsigned char c);

}  // namespace tavrin
