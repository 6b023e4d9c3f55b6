/*
 * Checks how `parse_literal` splits a literal's source text into kind, value, suffix and raw flag,
 * and that it returns an empty optional for malformed text. Accepted forms are rows of
 * `LiteralCase` that `check` compares field by field; rejected forms are a plain list of strings.
 * A final test feeds the lexer's own literal tokens to the parser, so that the two cannot drift
 * apart on those samples.
 */
#include "syntax/literal.hpp"

#include <gtest/gtest.h>

#include <string>

#include "syntax/lexer.hpp"

namespace tavrin {
namespace {

// `value` holds decoded bytes for strings and chars, but the unchanged source digits for numbers.
// `suffix` and `raw` have defaults so that plain rows can leave them out.
struct LiteralCase {
    std::string text;
    LiteralKind kind;
    std::string value;
    std::string suffix = "";
    bool raw = false;
};

// Turns the kind into text so that a failed comparison prints `Float` rather than a bare number.
// The `?` is reached just for a value outside the listed kinds.
const char* kind_name(LiteralKind k) {
    switch (k) {
        case LiteralKind::Integer: return "Integer";
        case LiteralKind::Float: return "Float";
        case LiteralKind::Str: return "Str";
        case LiteralKind::ByteStr: return "ByteStr";
        case LiteralKind::CStr: return "CStr";
        case LiteralKind::Char: return "Char";
        case LiteralKind::Byte: return "Byte";
    }
    return "?";
}

// The trace adds the literal's text to failures inside this function, which would otherwise all
// point at the same few lines.
void check(const LiteralCase& c) {
    SCOPED_TRACE("literal: " + c.text);
    std::optional<Literal> lit = parse_literal(c.text);
    // ASSERT returns from `check` alone: it protects the dereferences below, and the caller's loop
    // still goes on to the next row.
    ASSERT_TRUE(lit.has_value());
    EXPECT_STREQ(kind_name(lit->kind), kind_name(c.kind));
    EXPECT_EQ(lit->value, c.value);
    EXPECT_EQ(lit->suffix, c.suffix);
    EXPECT_EQ(lit->raw, c.raw);
}

TEST(Literal, StringEscapes) {
    const LiteralCase cases[] = {
        {R"("plain")", LiteralKind::Str, "plain"},
        {R"("")", LiteralKind::Str, ""},
        {R"("a\nb\tc\rd")", LiteralKind::Str, "a\nb\tc\rd"},
        {R"("\\ \" \' \0")", LiteralKind::Str, std::string("\\ \" ' \0", 7)},
        {R"("\x41\x7f")", LiteralKind::Str, "A\x7f"},
        {R"("\u{41}\u{e9}\u{20AC}\u{1F600}")", LiteralKind::Str, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {R"("\u{1_F600}\u{10FFFF}")", LiteralKind::Str, "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"\"caf\xC3\xA9 \xF0\x9F\xA6\x80\"", LiteralKind::Str, "caf\xC3\xA9 \xF0\x9F\xA6\x80"},
        // a newline written in the literal stays; an escaped one swallows the
        // following whitespace, blank lines included
        {"\"a\nb\"", LiteralKind::Str, "a\nb"},
        {"\"one \\\n      two\"", LiteralKind::Str, "one two"},
        {"\"one \\\r\n\t two\"", LiteralKind::Str, "one two"},
        {"\"a\\\n\n   \n b\"", LiteralKind::Str, "ab"},
        {"\"a\\\n\"", LiteralKind::Str, "a"},
        {"\"crlf\r\nkept\"", LiteralKind::Str, "crlf\r\nkept"},
        {R"("x"suffix)", LiteralKind::Str, "x", "suffix"},
    };
    for (const LiteralCase& c : cases) check(c);
}

// Raw forms keep backslashes, so `br"\xFF"` has a value of four characters, not one byte. A quote
// closes the literal just when enough `#` follow: in `r##"a"#b"##` the inner `"#` has one of the
// two needed and stays in the value.
TEST(Literal, RawStrings) {
    const LiteralCase cases[] = {
        {R"(r"a\nb")", LiteralKind::Str, R"(a\nb)", "", true},
        {R"(r#"say "hi" \u{41}"#)", LiteralKind::Str, R"(say "hi" \u{41})", "", true},
        {R"(r##"a"#b"##)", LiteralKind::Str, R"(a"#b)", "", true},
        {R"(r"")", LiteralKind::Str, "", "", true},
        {"r\"multi\nline\"", LiteralKind::Str, "multi\nline", "", true},
        {R"(r#"x"#sfx)", LiteralKind::Str, "x", "sfx", true},
        {R"(br"\xFF")", LiteralKind::ByteStr, R"(\xFF)", "", true},
        {R"(br#"a"b"#)", LiteralKind::ByteStr, R"(a"b)", "", true},
        {R"(cr"c")", LiteralKind::CStr, "c", "", true},
    };
    for (const LiteralCase& c : cases) check(c);
}

TEST(Literal, BytesAndChars) {
    const LiteralCase cases[] = {
        {R"(b"ab\xFF\x00\n")", LiteralKind::ByteStr, std::string("ab\xFF\0\n", 5)},
        {R"(b'a')", LiteralKind::Byte, "a"},
        {R"(b'\xFF')", LiteralKind::Byte, "\xFF"},
        {R"(b'\'')", LiteralKind::Byte, "'"},
        {R"(c"abc\xFF\u{e9}")", LiteralKind::CStr, "abc\xFF\xC3\xA9"},
        {R"('a')", LiteralKind::Char, "a"},
        {R"('"')", LiteralKind::Char, "\""},
        {R"('\'')", LiteralKind::Char, "'"},
        {R"('\n')", LiteralKind::Char, "\n"},
        {R"('\u{1F600}')", LiteralKind::Char, "\xF0\x9F\x98\x80"},
        {"'\xC3\xA9'", LiteralKind::Char, "\xC3\xA9"},
        {R"('\0')", LiteralKind::Char, std::string(1, '\0')},
    };
    for (const LiteralCase& c : cases) check(c);
}

// The value keeps sign, radix prefix and underscores: `1_i64` splits into `1_` and `i64`. A float
// suffix alone makes a Float, as in `1f32`. Radix prefixes are lower case, so `0XFF` reads as `0`
// with the suffix `XFF`.
TEST(Literal, NumbersWithSuffixes) {
    const LiteralCase cases[] = {
        {"0", LiteralKind::Integer, "0"},
        {"42", LiteralKind::Integer, "42"},
        {"1_000_000", LiteralKind::Integer, "1_000_000"},
        {"1u8", LiteralKind::Integer, "1", "u8"},
        {"1_i64", LiteralKind::Integer, "1_", "i64"},
        {"-5", LiteralKind::Integer, "-5"},
        {"-5i32", LiteralKind::Integer, "-5", "i32"},
        {"0x1F", LiteralKind::Integer, "0x1F"},
        {"0x1Fu8", LiteralKind::Integer, "0x1F", "u8"},
        // every letter of `f32` is a hex digit: one hex integer, no suffix
        {"0x1f32", LiteralKind::Integer, "0x1f32"},
        {"0o17usize", LiteralKind::Integer, "0o17", "usize"},
        {"0b1010_u16", LiteralKind::Integer, "0b1010_", "u16"},
        {"0b_1", LiteralKind::Integer, "0b_1"},
        {"0o777", LiteralKind::Integer, "0o777"},
        {"0XFF", LiteralKind::Integer, "0", "XFF"},
        {"1.0", LiteralKind::Float, "1.0"},
        {"1.", LiteralKind::Float, "1."},
        {"1e10", LiteralKind::Float, "1e10"},
        {"2.5E-3", LiteralKind::Float, "2.5E-3"},
        {"1.5e+3f64", LiteralKind::Float, "1.5e+3", "f64"},
        {"1f32", LiteralKind::Float, "1", "f32"},
        {"-1.5", LiteralKind::Float, "-1.5"},
    };
    for (const LiteralCase& c : cases) check(c);
}

TEST(Literal, MalformedLiteralsAreRejected) {
    const std::string cases[] = {
        // escapes
        R"("\q")", R"("\x4")", R"("\xG0")", R"("\x80")", R"("\u{}")", R"("\u41")", R"("\u{41")",
        R"("\u{_41}")", R"("\u{1234567}")", R"("\u{110000}")", R"("\u{D800}")", R"("\u{zz}")", R"("\)",
        // bare carriage return
        "\"a\rb\"", "r\"a\rb\"",
        // byte strings take ASCII and \x only
        "b\"caf\xC3\xA9\"", R"(b"\u{41}")", "br\"\xC3\xA9\"", "b'\xC3\xA9'",
        // C strings hold no NUL
        R"(c"\0")", R"(c"\x00")", R"(c"\u{0}")",
        // chars hold exactly one char, escaped where it must be
        "''", "'ab'", "'\n'", "'\t'", "'''", R"('\')", "b''", "b'ab'", "'\\\n'",
        // unterminated or with stray text
        R"("abc)", R"(r#"abc")", R"(r#"abc"##)", R"("a" "b")", R"("a"")", "1.0.0", "1 2",
        // numbers with no digits, or digits outside their radix
        "0x", "0b", "0o_", "0x_u8", "0b12", "0o8", "-0x",
        // not literals at all
        "", "x", "true", "r#x", "-", "-x",
    };
    for (const std::string& c : cases) EXPECT_FALSE(parse_literal(c).has_value()) << "accepted: " << c;
}

// The lexer and the literal parser agree on where every lexable literal ends.
TEST(Literal, EveryLexedLiteralParses) {
    // The closing `1..2` must lex as two integers with two dots between them; a lexer that took
    // `1.` as a float would change the tokens tested here.
    const char* src = R"(1 1u8 1.5 0x1F 1e3 "a\n" r#"b"# b"c" b'd' 'e' c"f" "x"sfx '\u{1F600}' 1..2)";
    LexResult r = lex(src);
    ASSERT_TRUE(r.ok) << r.message;
    for (const Token& t : r.tokens) {
        // The dots from `1..2` are punctuation and are skipped.
        if (t.kind == TokenKind::Literal) {
            EXPECT_TRUE(parse_literal(t.text).has_value()) << t.text;
        }
    }
}

}  // namespace
}  // namespace tavrin
