#include "enumerated.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lib.hpp"
#include "support.hpp"
#include "syntax/literal.hpp"

namespace tavrin {
namespace {

using test::is_error;
using test::same_tokens;
using test::Source;

using Derived = test::Derived<DeriveEnumerated>;

// The four implementations as the derive writes them, with their pieces
// filled in as text.
std::string impls(const std::string& ident, const std::string& repr, const std::string& tag,
                  const std::string& arms) {
    return "#[automatically_derived] impl<'__tavrin_lifetime> ::tavrin::DecodeValue<'__tavrin_lifetime> for " + ident +
           " { fn decode_value<R: ::tavrin::Reader<'__tavrin_lifetime>>(reader: &mut R, header: ::tavrin::Header)"
           " -> ::tavrin::Result<Self> { <" +
           repr +
           " as ::tavrin::DecodeValue>::decode_value(reader, header)?.try_into() } }"
           " #[automatically_derived] impl ::tavrin::EncodeValue for " +
           ident +
           " { fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {"
           " ::tavrin::EncodeValue::value_len(&(*self as " +
           repr +
           ")) }"
           " fn encode_value(&self, encoder: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {"
           " ::tavrin::EncodeValue::encode_value(&(*self as " +
           repr +
           "), encoder) } }"
           " #[automatically_derived] impl ::tavrin::FixedTag for " +
           ident + " { const TAG: ::tavrin::Tag = " + tag +
           "; }"
           " #[automatically_derived] impl TryFrom<" +
           repr + "> for " + ident +
           " { type Error = ::tavrin::Error; fn try_from(n: " + repr + ") -> ::tavrin::Result<Self> { match n { " +
           arms + " _ => Err(" + tag + ".value_error()) } } }";
}

const char* kEnumerated = "::tavrin::Tag::Enumerated";
const char* kInteger = "::tavrin::Tag::Integer";

// ---- the derive --------------------------------------------------------

TEST(DeriveEnumerated, TwoVariants) {
    Derived d("#[repr(u8)] enum E { A = 0, B = 5 }");
    ASSERT_TRUE(d.model) << d.model.error().message;
    EXPECT_FALSE(d.model->integer);
    EXPECT_TRUE(same_tokens(d.model->to_tokens(),
                            impls("E", "u8", kEnumerated, "0 => Ok(Self::A), 5 => Ok(Self::B),")));
}

TEST(DeriveEnumerated, TypeKeyChoosesTheTag) {
    struct Case {
        const char* attrs;
        const char* tag;
    };
    const Case cases[] = {
        {"", kEnumerated},
        {R"~(#[asn1(type = "ENUMERATED")])~", kEnumerated},
        {R"~(#[asn1(type = "INTEGER")])~", kInteger},
        {R"~(#[asn1(type = r"INTEGER")])~", kInteger},
        {R"~(#[asn1(type = "\x49NTEGER")])~", kInteger},
        // The last `type` wins, within one attribute and across several.
        {R"~(#[asn1(type = "INTEGER")] #[asn1(type = "ENUMERATED")])~", kEnumerated},
        {R"~(#[asn1(type = "ENUMERATED", type = "INTEGER")])~", kInteger},
        // Other keys, and attributes that are neither `asn1` nor `repr`, are
        // not looked at.
        {R"~(#[asn1(tag_mode = "IMPLICIT")])~", kEnumerated},
        {R"~(#[asn1(a::b = "x", type = "INTEGER", Type = "bogus")])~", kInteger},
        {R"~(#[asn1()] #[doc = "x"] #[derive(Clone, Copy)] #[other::repr(i64)] #[allow(unused)])~", kEnumerated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        for (const char* repr : {"u8", "u16", "u32"}) {
            Derived d(std::string(c.attrs) + " #[repr(" + repr + ")] pub enum Kind { X = 1 }");
            ASSERT_TRUE(d.model) << d.model.error().message;
            EXPECT_TRUE(same_tokens(d.model->to_tokens(), impls("Kind", repr, c.tag, "1 => Ok(Self::X),")));
        }
    }
}

TEST(DeriveEnumerated, ReprMayFollowOrPrecedeTheAsn1Attribute) {
    Derived d(R"~(#[asn1(type = "INTEGER")] #[repr(u16)] #[asn1(tag_mode = "EXPLICIT")] enum E { A = 1 })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    EXPECT_TRUE(same_tokens(d.model->to_tokens(), impls("E", "u16", kInteger, "1 => Ok(Self::A),")));
}

TEST(DeriveEnumerated, NoVariantsLeavesOnlyTheFallbackArm) {
    Derived d("#[repr(u32)] enum Never {}");
    ASSERT_TRUE(d.model) << d.model.error().message;
    EXPECT_TRUE(same_tokens(d.model->to_tokens(), impls("Never", "u32", kEnumerated, "")));
}

TEST(DeriveEnumerated, GenericsAreNeitherReadNorEmitted) {
    for (const char* decl : {"#[repr(u8)] enum E<const N: usize> where [u8; N]: Copy { A = 1 }",
                             "#[repr(u8)] enum E<'a, T: Clone = u8> { A = 1 }", "#[repr(u8)] enum E<> { A = 1 }"}) {
        SCOPED_TRACE(decl);
        Derived d(decl);
        ASSERT_TRUE(d.model) << d.model.error().message;
        EXPECT_TRUE(same_tokens(d.model->to_tokens(), impls("E", "u8", kEnumerated, "1 => Ok(Self::A),")));
    }
}

TEST(DeriveEnumerated, SplicedTokensKeepTheirSpans) {
    Derived d("#[repr(u16)] enum Reason { Unspecified = 0x00, Other = 65_535u16 }");
    ASSERT_TRUE(d.model) << d.model.error().message;
    TokenStream out = d.model->to_tokens();
    std::size_t from_input = 0;
    for (const Token& t : out) {
        if (t.span == kCallSite) continue;
        ++from_input;
        EXPECT_EQ(d.src.text_of(t.span), t.text);
    }
    // The name in the 4 headers, `u16` in 5 places, and each arm's literal
    // and variant name.
    EXPECT_EQ(from_input, 4u + 5u + 2u + 2u);
    // The default lifetime and every template token are at the call site.
    for (const Token& t : out) {
        if (t.is_ident("__tavrin_lifetime") || t.is_ident("tavrin") || t.is_ident("TryFrom")) {
            EXPECT_EQ(t.span, kCallSite);
        }
    }
}

TEST(DeriveEnumerated, ReaderBoundEndsInOneJoinedPair) {
    Derived d("#[repr(u8)] enum E { A = 1 }");
    ASSERT_TRUE(d.model);
    TokenStream out = d.model->to_tokens();
    std::size_t i = 0;
    while (i < out.size() && !out[i].is_ident("Reader")) ++i;
    ASSERT_LT(i + 5, out.size());
    EXPECT_TRUE(out[i + 4].is_punct('>'));
    EXPECT_TRUE(out[i + 4].joint) << "`>>` after the lifetime must be one joined pair";
    EXPECT_TRUE(out[i + 5].is_punct('>'));
    EXPECT_FALSE(out[i + 5].joint);
}

TEST(DeriveEnumerated, Errors) {
    struct Case {
        const char* decl;
        const char* message;
        const char* covered;
        int occurrence;
    };
    const char* kKind = "can't derive `Enumerated` on this type: only `enum` types are allowed";
    const char* kMultiple = "multiple `#[repr]` attributes encountered on `Enumerated`";
    const char* kParse = "error parsing `#[repr]` attribute";
    const char* kInvalid = "invalid `#[repr]` type: allowed types are [\"u8\", \"u16\", \"u32\"]";
    const char* kNoRepr = "no `#[repr]` attribute on enum: must be one of [\"u8\", \"u16\", \"u32\"]";
    const char* kVariantAsn1 = "`asn1` attribute is not allowed on fields of `Enumerated` types";
    const char* kNoDiscriminant = "`Enumerated` variant has no discriminant";
    const char* kDiscriminant = "invalid discriminant for `Enumerated`";
    const Case cases[] = {
        // The item kind comes first, whatever the attributes hold.
        {"#[repr(u8)] struct S { x: u8 }", kKind, "S", 0},
        {R"~(#[repr(i64)] #[asn1(type = "bogus")] struct Bad;)~", kKind, "Bad", 0},
        {"#[repr(u8)] union U { x: u8 }", kKind, "U", 0},
        // `asn1` attributes: syntax errors over the whole attribute, a bad
        // `type` at its literal.
        {R"~(#[repr(u8)] #[asn1(type = "integer")] enum E { A = 1 })~", "`type = \"integer\"` is unsupported",
         R"~("integer")~", 0},
        {R"~(#[asn1(type = "BIT STRING")] enum E { A = 1 })~", "`type = \"BIT STRING\"` is unsupported",
         R"~("BIT STRING")~", 0},
        {R"~(#[asn1(type = " INTEGER")] enum E { A = 1 })~", "`type = \" INTEGER\"` is unsupported", R"~(" INTEGER")~",
         0},
        {R"~(#[asn1(type = "INTEGER", type = "")] enum E { A = 1 })~", "`type = \"\"` is unsupported", R"~("")~", 0},
        {"#[asn1] enum E { A = 1 }", "expected attribute arguments in parentheses: #[asn1(...)]", "#[asn1]", 0},
        {R"~(#[asn1 = "x"] enum E { A = 1 })~", "expected parentheses: #[asn1(...)]", R"~(#[asn1 = "x"])~", 0},
        {"#[asn1(type)] enum E { A = 1 }", "expected `=`", "#[asn1(type)]", 0},
        {"#[asn1(type = INTEGER)] enum E { A = 1 }", "expected string literal", "#[asn1(type = INTEGER)]", 0},
        {R"~(#[asn1(type = "INTEGER" tag_mode = "IMPLICIT")] enum E { A = 1 })~", "expected `,`",
         R"~(#[asn1(type = "INTEGER" tag_mode = "IMPLICIT")])~", 0},
        // `repr` attributes.
        {"#[repr(u8)] #[repr(u8)] enum E { A = 1 }", kMultiple, "#[repr(u8)]", 1},
        {"#[repr(u8)] #[repr(C)] enum E { A = 1 }", kMultiple, "#[repr(C)]", 0},
        {"#[repr(i32)] enum E { A = 1 }", kInvalid, "#[repr(i32)]", 0},
        {"#[repr(C)] enum E { A = 1 }", kInvalid, "#[repr(C)]", 0},
        {"#[repr(u64)] enum E { A = 1 }", kInvalid, "#[repr(u64)]", 0},
        {"#[repr(usize)] enum E { A = 1 }", kInvalid, "#[repr(usize)]", 0},
        {"#[repr(U8)] enum E { A = 1 }", kInvalid, "#[repr(U8)]", 0},
        {"#[repr(r#u8)] enum E { A = 1 }", kInvalid, "#[repr(r#u8)]", 0},
        {"#[repr(C, u8)] enum E { A = 1 }", kParse, "#[repr(C, u8)]", 0},
        {"#[repr(u8,)] enum E { A = 1 }", kParse, "#[repr(u8,)]", 0},
        {"#[repr] enum E { A = 1 }", kParse, "#[repr]", 0},
        {"#[repr()] enum E { A = 1 }", kParse, "#[repr()]", 0},
        {R"~(#[repr = "u8"] enum E { A = 1 })~", kParse, R"~(#[repr = "u8"])~", 0},
        {R"~(#[repr("u8")] enum E { A = 1 })~", kParse, R"~(#[repr("u8")])~", 0},
        {"#[repr(::u8)] enum E { A = 1 }", kParse, "#[repr(::u8)]", 0},
        {"#[repr(core::u8)] enum E { A = 1 }", kParse, "#[repr(core::u8)]", 0},
        {"#[repr(align(4))] enum E { A = 1 }", kParse, "#[repr(align(4))]", 0},
        {"#[repr(crate)] enum E { A = 1 }", kParse, "#[repr(crate)]", 0},
        {"#[repr(fn)] enum E { A = 1 }", kParse, "#[repr(fn)]", 0},
        {"#[repr(_)] enum E { A = 1 }", kParse, "#[repr(_)]", 0},
        // Attributes in source order: the first faulty one is reported.
        {"#[repr(i32)] #[repr(u8)] enum E { A = 1 }", kInvalid, "#[repr(i32)]", 0},
        {R"~(#[asn1(type = "x")] #[repr(i32)] enum E { A = 1 })~", "`type = \"x\"` is unsupported", R"~("x")~", 0},
        {R"~(#[repr(i32)] #[asn1(type = "x")] enum E { A = 1 })~", kInvalid, "#[repr(i32)]", 0},
        // Attributes before variants.
        {R"~(#[repr(C)] enum E { A })~", kInvalid, "#[repr(C)]", 0},
        // Variants.
        {R"~(#[repr(u8)] enum E { #[asn1(type = "INTEGER")] A = 1 })~", kVariantAsn1,
         R"~(#[asn1(type = "INTEGER")])~", 0},
        {"#[repr(u8)] enum E { #[doc = \"x\"] #[asn1] #[asn1(bad)] A }", kVariantAsn1, "#[asn1]", 0},
        {"#[repr(u8)] enum E { A }", kNoDiscriminant, "A", 0},
        {"#[repr(u8)] enum E { #[doc = \"d\"] Bad(u8, u16) }", kNoDiscriminant, "#[doc = \"d\"] Bad(u8, u16)", 0},
        {"#[repr(u8)] enum E { A = 1, Bad { x: u8 }, C }", kNoDiscriminant, "Bad { x: u8 }", 0},
        {"#[repr(u8)] enum E { A = -1 }", kDiscriminant, "-1", 0},
        {"#[repr(u8)] enum E { A = (1) }", kDiscriminant, "(1)", 0},
        {"#[repr(u8)] enum E { A = 1 + 1 }", kDiscriminant, "1 + 1", 0},
        {"#[repr(u8)] enum E { A = ONE }", kDiscriminant, "ONE", 0},
        {"#[repr(u8)] enum E { A = Self::B as u8 }", kDiscriminant, "Self::B as u8", 0},
        {"#[repr(u8)] enum E { A = m!(1) }", kDiscriminant, "m!(1)", 0},
        {"#[repr(u8)] enum E { A = { 1 } }", kDiscriminant, "{ 1 }", 0},
        {"#[repr(u8)] enum E { A = \"1\" }", kDiscriminant, "\"1\"", 0},
        {"#[repr(u8)] enum E { A = 'a' }", kDiscriminant, "'a'", 0},
        {"#[repr(u8)] enum E { A = b'a' }", kDiscriminant, "b'a'", 0},
        {"#[repr(u8)] enum E { A = b\"a\" }", kDiscriminant, "b\"a\"", 0},
        {"#[repr(u8)] enum E { A = true }", kDiscriminant, "true", 0},
        {"#[repr(u8)] enum E { A = 1.0 }", kDiscriminant, "1.0", 0},
        {"#[repr(u8)] enum E { A = 1e3 }", kDiscriminant, "1e3", 0},
        {"#[repr(u8)] enum E { A = 1f32 }", kDiscriminant, "1f32", 0},
        // Variants in declaration order; the first faulty one is reported.
        {"#[repr(u8)] enum E { A = 1, B = X, C, #[asn1()] D = 4 }", kDiscriminant, "X", 0},
        // A missing `repr` is reported last: after every variant is checked.
        {"enum Kind { A = 1 }", kNoRepr, "Kind", 0},
        {"#[derive(Clone)] #[asn1(type = \"INTEGER\")] enum Kind { A = 1 }", kNoRepr, "Kind", 0},
        {"enum Kind { A }", kNoDiscriminant, "A", 0},
        {"enum Kind { A = 1, B = -2 }", kDiscriminant, "-2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Derived d(c.decl);
        ASSERT_FALSE(d.model);
        EXPECT_TRUE(is_error(d.src, d.model.error(), c.message, c.covered, c.occurrence));
    }
}

// The unsupported-type message repeats the user's string: it must reach the
// compiler as one literal whose value is exactly the message, whatever the
// string holds, and nothing of it may escape as tokens.
TEST(DeriveEnumerated, UnsupportedTypeMessageIsOneLiteralWhateverTheValue) {
    struct Case {
        const char* literal;  // as written in the source
        std::string value;    // its value
    };
    const Case cases[] = {
        {R"~("q\"uote")~", "q\"uote"},
        {R"~("back\\slash\\")~", "back\\slash\\"},
        {R"~("line\nbreak\r\ttab")~", "line\nbreak\r\ttab"},
        {"\"raw\nnewline\"", "raw\nnewline"},
        {R"~(r#"a"#)~", "a"},
        {R"~(r##"x"# } compile_error!("y"); "##)~", "x\"# } compile_error!(\"y\"); "},
        {R"~("\"#]")~", "\"#]"},
        {R"~("ünï\u{1F600}✓")~", "ünï\xF0\x9F\x98\x80✓"},
        {R"~("\0\x01\x7f")~", std::string("\0\x01\x7f", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        Source src(std::string("#[repr(u8)] #[asn1(type = ") + c.literal + ")] enum E { A = 1 }");
        ASSERT_TRUE(src.ok());
        Result<DeriveItem> item = test::parse(src);
        ASSERT_TRUE(item);
        Result<DeriveEnumerated> model = DeriveEnumerated::new_(std::move(item).value());
        ASSERT_FALSE(model);
        EXPECT_EQ(model.error().message, "`type = \"" + c.value + "\"` is unsupported");
        EXPECT_EQ(src.covered(model.error()), c.literal);

        TokenStream out = derive_enumerated(src.tokens());
        ASSERT_EQ(out.size(), 10u) << to_string(out);
        ASSERT_EQ(out[8].kind, TokenKind::Literal);
        std::optional<Literal> lit = parse_literal(out[8].text);
        ASSERT_TRUE(lit) << out[8].text;
        EXPECT_EQ(lit->kind, LiteralKind::Str);
        EXPECT_FALSE(lit->raw);
        EXPECT_EQ(lit->value, model.error().message);
        TokenStream shape = out;
        shape[8] = make_literal("\"\"");
        EXPECT_TRUE(same_tokens(shape, "::core::compile_error! { \"\" }"));
        // Re-lexing the emitted text gives back the same single literal.
        test::Source again(to_string(out));
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again.tokens().size(), 10u);
    }
}

// ---- variants ----------------------------------------------------------

TEST(EnumeratedVariant, ArmKeepsTheLiteralAsWritten) {
    struct Case {
        const char* variant;
        const char* arm;
    };
    const Case cases[] = {
        {"B = 4", "4 => Ok(Self::B),"},
        {"A = 0x10", "0x10 => Ok(Self::A),"},
        {"A = 1_0", "1_0 => Ok(Self::A),"},
        {"A = 7u8", "7u8 => Ok(Self::A),"},
        {"A = 0o17", "0o17 => Ok(Self::A),"},
        {"A = 0b1000_0000", "0b1000_0000 => Ok(Self::A),"},
        {"Max = 4294967295", "4294967295 => Ok(Self::Max),"},
        {"Max = 0xFFFF_FFFFu32", "0xFFFF_FFFFu32 => Ok(Self::Max),"},
        {"r#type = 3", "3 => Ok(Self::r#type),"},
        // Fields and other attributes are not looked at.
        {"A(u8) = 1", "1 => Ok(Self::A),"},
        {"A { x: u8 } = 2", "2 => Ok(Self::A),"},
        {"#[doc = \"x\"] #[other::asn1(x)] #[asn1::x] A = 1", "1 => Ok(Self::A),"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        DeriveItem item = test::parse_ok(std::string("enum E { ") + c.variant + " }");
        ASSERT_EQ(item.variants.size(), 1u);
        Result<EnumeratedVariant> v = EnumeratedVariant::new_(item.variants[0]);
        ASSERT_TRUE(v) << v.error().message;
        TokenStream arm = v->to_try_from_tokens();
        EXPECT_TRUE(same_tokens(arm, c.arm));
        // `Self::{ident}` is one parenthesised group.
        ASSERT_GE(arm.size(), 4u);
        EXPECT_TRUE(arm[3].is_ident("Ok"));
        EXPECT_TRUE(arm[4].is_open(Delim::Paren));
    }
}

TEST(EnumeratedVariant, DuplicateValuesAreBothEmitted) {
    Derived d("#[repr(u8)] enum E { A = 1, B = 1 }");
    ASSERT_TRUE(d.model) << d.model.error().message;
    EXPECT_TRUE(same_tokens(d.model->to_tokens(), impls("E", "u8", kEnumerated, "1 => Ok(Self::A), 1 => Ok(Self::B),")));
}

// A discriminant handed over from a `macro_rules!` fragment arrives in an
// invisible group; a lone integer literal in it is still a literal, and only
// the literal is spliced. Anything more in the group is rejected.
TEST(EnumeratedVariant, InvisibleGroupAroundOneLiteral) {
    DeriveItem item = test::parse_ok("enum E { A = 0 }");
    Variant variant = item.variants.at(0);
    TokenStream discriminant = test::invisible_group(test::tokens_of("0x2a"));
    variant.discriminant = TokenRange(discriminant);
    Result<EnumeratedVariant> v = EnumeratedVariant::new_(variant);
    ASSERT_TRUE(v) << v.error().message;
    EXPECT_TRUE(same_tokens(v->to_try_from_tokens(), "0x2a => Ok(Self::A),"));
    for (const char* inner : {"1 + 1", "-1", "X", "\"1\"", "(1)"}) {
        SCOPED_TRACE(inner);
        discriminant = test::invisible_group(test::tokens_of(inner));
        variant.discriminant = TokenRange(discriminant);
        Result<EnumeratedVariant> bad = EnumeratedVariant::new_(variant);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().message, "invalid discriminant for `Enumerated`");
    }
    // Nested invisible groups are not looked through.
    discriminant = test::invisible_group(test::invisible_group(test::tokens_of("1")));
    variant.discriminant = TokenRange(discriminant);
    EXPECT_FALSE(EnumeratedVariant::new_(variant));
}

// A literal token with a sign (which another macro can make) is no literal
// expression: rejected like `-1` written in source.
TEST(EnumeratedVariant, SignedLiteralTokenIsRejected) {
    DeriveItem item = test::parse_ok("enum E { A = 0 }");
    Variant variant = item.variants.at(0);
    TokenStream discriminant{make_literal("-1")};
    variant.discriminant = TokenRange(discriminant);
    Result<EnumeratedVariant> v = EnumeratedVariant::new_(variant);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().message, "invalid discriminant for `Enumerated`");
}

}  // namespace
}  // namespace tavrin
