// The properties that the fuzz targets check on every input (see
// tests/fuzz/output_check.hpp), checked here over hand-written items that
// reach every kind of output, and the fuzz cases that once broke them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fuzz/output_check.hpp"
#include "support.hpp"
#include "syntax/quote.hpp"

namespace tavrin {
namespace {

std::vector<tvr_token> flatten(const TokenStream& tokens) {
    std::vector<tvr_token> out;
    for (const Token& t : tokens) {
        tvr_token f{};
        f.kind = static_cast<std::uint8_t>(t.kind);
        f.flag = t.kind == TokenKind::Punct ? (t.joint ? 1 : 0) : static_cast<std::uint8_t>(t.delim);
        f.span = t.span;
        f.text = t.text.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(t.text.data());
        f.len = t.text.size();
        out.push_back(f);
    }
    return out;
}

// Every derive over `src`: the properties hold.
void expect_properties(const std::string& src) {
    test::Source s(src);
    ASSERT_TRUE(s.ok()) << s.lexed.message;
    std::vector<tvr_token> flat = flatten(s.tokens());
    for (std::uint32_t derive = TVR_CHOICE; derive <= TVR_VALUE_ORD; ++derive) {
        EXPECT_EQ(tavrin_check::check_derive(derive, flat.data(), flat.size()), "") << "derive " << derive;
    }
}

TEST(Robustness, OutputPropertiesHoldForEveryKindOfItem) {
    const char* items[] = {
        "struct S { a: u8 }",
        "struct S<'a, T: Clone + 'a, const N: usize = 3> where T: Default { #[asn1(context_specific = \"0\", "
        "optional = \"true\")] a: Option<&'a [T; N]>, #[asn1(type = \"UTF8String\")] b: &'a str }",
        "#[asn1(tag_mode = \"IMPLICIT\")] struct S<'a> { #[asn1(context_specific = \"1\", default = \"d::<'a, "
        "u8>\")] a: u8, #[asn1(type = \"OCTET STRING\", optional = \"true\")] b: Option<&'a [u8]> }",
        "enum E<'a> { #[asn1(type = \"IA5String\")] A(&'a str), #[asn1(context_specific = \"2\")] B(u8), C(Vec<u8>) }",
        "#[repr(u32)] #[asn1(type = \"INTEGER\")] enum E { A = 0, B = 0x10, C = 1_000u32 }",
        "enum E { A, B(u8), C { x: u8 } }",
        "union U { a: u8 }",
        "struct S(u8);",
        "struct S;",
        "pub(crate) struct compile_error { compile_error: u8 }",
        // Messages that carry the user's text, which must stay one valid literal.
        "#[asn1(type = \"\\\"#\\n\\\\\\u{e9}\\0\")] #[repr(u8)] enum E { A = 1 }",
        "#[asn1(type = r##\"\"#\r\n\"##)] #[repr(u8)] enum E { A = 1 }",
        "struct S { #[asn1(default = \"\\u{1F980}::\\t\")] a: u8 }",
        "struct S { #[asn1(r#bogus = \"\\x22\")] a: u8 }",
        "struct S { #[asn1(type = \"\\x7f\\x01\")] a: u8 }",
        // Broken items: parse errors at every stage.
        "struct",
        "struct S<",
        "struct S<T: Fn() -> u8 { }",
        "enum E { A = }",
        "#[asn1] struct S;",
        "#![asn1()] struct S;",
        "fn f() {}",
    };
    for (const char* item : items) {
        SCOPED_TRACE(item);
        expect_properties(item);
    }
}

// Names and numbers from a `default` string are lexed by the core, not the
// compiler: those the compiler would refuse must be compile errors at the
// literal, since rebuilding them in the Rust layer panics.
TEST(Robustness, DefaultPathTokensTheCompilerRefuses) {
    struct Case {
        const char* literal;
        const char* reason;
    };
    const Case cases[] = {
        {R"~("r#crate::f")~", "`crate` cannot be a raw identifier"},
        {R"~("r#self::f")~", "`self` cannot be a raw identifier"},
        {R"~("r#super::f")~", "`super` cannot be a raw identifier"},
        {R"~("r#Self::f")~", "`Self` cannot be a raw identifier"},
        {R"~("r#_")~", "`_` cannot be a raw identifier"},
        {R"~("f::<0x>")~", "invalid literal `0x`"},
        {R"~("f::<0b2>")~", "invalid literal `0b2`"},
        {R"~("f::<1e>")~", "invalid literal `1e`"},
        {R"~("f::<1E_u8>")~", "invalid literal `1E_u8`"},
        {R"~("f::<1\u{e9}>")~", "invalid literal `1\xc3\xa9`"},
        {R"~("f::<'ab'>")~", "invalid literal `'ab'`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        std::string src = std::string("struct S { #[asn1(default = ") + c.literal + ")] a: u8 }";
        test::Source s(src);
        ASSERT_TRUE(s.ok()) << s.lexed.message;
        std::vector<tvr_token> flat = flatten(s.tokens());
        EXPECT_EQ(tavrin_check::check_derive(TVR_SEQUENCE, flat.data(), flat.size()), "");
        tavrin_check::CallResult r = tavrin_check::call(TVR_SEQUENCE, flat.data(), flat.size());
        ASSERT_EQ(r.tokens.size(), 10u);
        EXPECT_EQ(r.tokens[8].text,
                  string_literal(std::string("error parsing ASN.1 `default` attribute: ") + c.reason));
        EXPECT_EQ(s.text_of(r.tokens[0].span), c.literal);
    }
    // What the compiler takes stays accepted.
    for (const char* ok : {"r#type::f", "f::<1e3>", "f::<0x1e>", "f::<'a'>", "f::<1u8>", "d\xc3\xa9""faut"}) {
        SCOPED_TRACE(ok);
        expect_properties(std::string("struct S { #[asn1(default = \"") + ok + "\")] a: u8 }");
        test::Source s(std::string("struct S { #[asn1(default = \"") + ok + "\")] a: u8 }");
        std::vector<tvr_token> flat = flatten(s.tokens());
        tavrin_check::CallResult r = tavrin_check::call(TVR_SEQUENCE, flat.data(), flat.size());
        bool error = false;
        for (const auto& t : r.tokens) error = error || tavrin_check::is_ident(t, "compile_error");
        EXPECT_FALSE(error) << r.tokens.at(8).text;
    }
}

// Emitters quote into one stream once per field; if each call reserved just
// what it needs, every call would copy the whole stream (10,000 fields took
// seconds). The stream must grow geometrically.
TEST(Robustness, QuotingIntoOneStreamGrowsItGeometrically) {
    TokenStream out;
    TokenStream hole{make_ident("x")};
    int growths = 0;
    std::size_t capacity = out.capacity();
    for (int i = 0; i < 10000; ++i) {
        quote_into(out, "$x.encode(writer)?;", {{"x", hole}});
        if (out.capacity() != capacity) ++growths;
        capacity = out.capacity();
    }
    EXPECT_EQ(out.size(), 10000u * 8u);
    EXPECT_LE(growths, 40);
}

// The checker itself: the literal forms it must tell apart.
TEST(Robustness, LiteralChecks) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {R"("a\"b")", true},  {R"("\u{10FFFF}")", true}, {R"("\x7f")", true},   {"\"a\\\n  b\"", true},
        {"r#\"\"\"#", true},  {"b\"\\xff\"", true},      {"'\\''", true},       {"1_000u8", true},
        {"0x1F", true},       {"1.5e-3", true},          {"-1", true},          {R"("a"b")", false},
        {R"("\x80")", false}, {R"("\u{D800}")", false},  {R"("\q")", false},    {"\"\r\"", false},
        {"\"\xff\"", false},  {"'ab'", false},           {"0x", false},         {"1e", false},
        {"0b2", false}, {"1e_u8", false},       {"b\"\xc3\xa9\"", false},  {"r#\"\"#\"#", false}, {"\"a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tavrin_check::valid_literal(c.text), c.valid) << c.text;
    EXPECT_FALSE(tavrin_check::valid_message_literal("\"\""));
    EXPECT_FALSE(tavrin_check::valid_message_literal("r\"x\""));
    EXPECT_TRUE(tavrin_check::valid_message_literal(string_literal("\"#\n\\\r\t\0\x01\x7f\xc3\xa9\xff")));
}

}  // namespace
}  // namespace tavrin
