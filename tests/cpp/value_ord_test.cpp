/*
 * Pins the tokens that the ValueOrd derive emits for structs and enums, and the errors it reports
 * for declarations it refuses. The helpers build the expected Rust text from the inside out: a
 * field's comparison statement or a variant's match arm, then the method body around them, then
 * the impl header. A test parses a declaration into a Derived, checks whether its model exists,
 * and compares the model's tokens with that text or its error with a message and the source it
 * covers. The last test goes through the entry point instead, with tokens in and tokens out.
 */
#include "value_ord.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lib.hpp"
#include "support.hpp"

namespace tavrin {
namespace {

using test::is_error;
using test::same_tokens;
using test::Source;
using test::tokens_of;

using Derived = test::Derived<DeriveValueOrd>;

// The implementation as the derive writes it, for the type `S` with
// `lifetimes` in both angle brackets.
std::string impl(const std::string& lifetimes, const std::string& body) {
    // The angle brackets are written even when there is nothing to put in them: an empty
    // `lifetimes` gives `impl<> ... for S<>`, and `'a` gives `impl<'a> ... for S<'a>`. Items whose
    // header has other parameters or bounds need their header spelled out by the test.
    return "#[automatically_derived] impl<" + lifetimes + "> ::tavrin::ValueOrd for S<" + lifetimes +
           "> { fn value_cmp(&self, other: &Self) -> ::tavrin::Result<::core::cmp::Ordering> { " + body + " } }";
}

std::string struct_body(const std::string& comparisons) {
    // The final `Ok(Equal)` is reached only when no comparison returned early, so with empty
    // `comparisons` two values of the struct are equal at once.
    return "#[allow(unused_imports)] use ::tavrin::{DerOrd, ValueOrd}; " + comparisons +
           " Ok(::core::cmp::Ordering::Equal)";
}

std::string enum_body(const std::string& arms) {
    // The arms handle pairs of the same variant. The `_` arm takes the remaining pairs, such as
    // two different variants, and leaves their order to `der_cmp` on the whole values. That call
    // is written as a full path, so only `ValueOrd` has to be imported here, while the struct body
    // imports both traits.
    return "#[allow(unused_imports)] use ::tavrin::ValueOrd; match (self, other) { " + arms +
           " _ => ::tavrin::DerOrd::der_cmp(self, other), }";
}

// The comparison statement of a field whose operands are `lhs` and `rhs`.
std::string compare(const std::string& lhs, const std::string& rhs) {
    // `Equal` falls through to the next field's statement, and another ordering returns at once,
    // so the first differing field decides the result. The `?` passes on a failed comparison. The
    // `&` is added here, so `rhs` must be given without one.
    return "match " + lhs + ".der_cmp(&" + rhs +
           ")? { ::core::cmp::Ordering::Equal => (), other => return Ok(other), }";
}

std::string plain(const std::string& field) { return compare("self." + field, "other." + field); }

std::string arm(const std::string& variant) {
    // Inside the arm `other` is the payload bound by the pattern and hides the method's parameter
    // of the same name, so `this.value_cmp(other)` compares the two payloads and not the enums.
    return "(Self::" + variant + "(this), Self::" + variant + "(other)) => this.value_cmp(other),";
}

// Derives `decl` and returns the emitted tokens. A refused declaration is recorded with
// ADD_FAILURE because the fatal ASSERT macros cannot be used in a function that returns a value;
// the caller then goes on with an empty stream.
TokenStream expand(const std::string& decl) {
    Derived d(decl);
    if (!d.model) {
        ADD_FAILURE() << decl << ": " << d.model.error().message << " at `" << d.src.covered(d.model.error()) << "`";
        return {};
    }
    return d.model->to_tokens();
}

// ---- structs -----------------------------------------------------------

TEST(DeriveValueOrd, StructComparesFieldsInDeclarationOrder) {
    // `pub` on the second field must leave no trace in the output. The order of the statements
    // matters because an earlier field outranks a later one.
    Derived d("struct S { a: u8, pub b: Vec<u8> }");
    ASSERT_TRUE(d.model) << d.model.error().message;
    EXPECT_EQ(d.model->input_type, ValueOrdInput::Struct);
    EXPECT_TRUE(same_tokens(d.model->to_tokens(), impl("", struct_body(plain("a") + plain("b")))));
}

TEST(DeriveValueOrd, StructsWithoutFields) {
    // The unit form, empty braces and an empty parameter list must all give the same tokens, with
    // `S<>` in the header.
    for (const char* decl : {"struct S;", "struct S {}", "pub(crate) struct S<> {}"}) {
        SCOPED_TRACE(decl);
        Derived d(decl);
        ASSERT_TRUE(d.model) << d.model.error().message;
        EXPECT_TRUE(same_tokens(d.model->to_tokens(), impl("", struct_body(""))));
    }
}

TEST(DeriveValueOrd, HeaderNamesTheFirstLifetimeAlone) {
    struct Case {
        const char* decl;
        const char* lifetimes;
    };
    const Case cases[] = {
        {"struct S<'a> { x: u8 }", "'a"},
        // Its bounds and a trailing comma are dropped.
        {"struct S<'a: 'static,> { x: u8 }", "'a"},
        {"struct S<#[cfg(all())] 'a> { x: u8 }", "'a"},
    };
    // The same text goes into both brackets, so `'a: 'static,` must become a plain `'a` in the
    // impl's parameter list as well as in the type's arguments.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        EXPECT_TRUE(same_tokens(expand(c.decl), impl(c.lifetimes, struct_body(plain("x")))));
    }
}

// A header that named only the first lifetime of an item with more
// parameters could not name the type; such an item takes all of them, as the
// other derives' headers do.
TEST(DeriveValueOrd, HeaderNamesEveryParameterOfAnItemWithMore) {
    struct Case {
        const char* decl;
        const char* header;
    };
    // Lifetimes move to the front, so `T, 'b, const N` becomes `'b, T, const N`. Defaults are
    // dropped, bounds stay in the impl's list but not in the type's arguments, and the where
    // clause is carried over. The last row has a single lifetime, yet its where clause is enough
    // to select this full header, which then keeps the bound and the trailing comma.
    const Case cases[] = {
        {"struct S<'a, 'b: 'a> { x: u8 }", "#[automatically_derived] impl<'a, 'b: 'a> ::tavrin::ValueOrd for S<'a, 'b>"},
        {"struct S<T: Clone = u8> { x: u8 }", "#[automatically_derived] impl<T: Clone> ::tavrin::ValueOrd for S<T>"},
        {"struct S<T, 'b, const N: usize = 3> where T: Copy, { x: u8 }",
         "#[automatically_derived] impl<'b, T, const N: usize> ::tavrin::ValueOrd for S<'b, T, N> where T: Copy,"},
        {"enum S<T: Ord> where T: Copy { A(T) }", "#[automatically_derived] impl<T: Ord> ::tavrin::ValueOrd for S<T> where T: Copy"},
        {"struct S<'a: 'static,> where 'a: 'a { x: u8 }",
         "#[automatically_derived] impl<'a: 'static,> ::tavrin::ValueOrd for S<'a,> where 'a: 'a"},
    };
    const std::string body = " { fn value_cmp(&self, other: &Self) -> ::tavrin::Result<::core::cmp::Ordering> { ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        // rfind with position 0 can match only at the start of the string, so this tests for the
        // prefix `enum` and picks the body to expect.
        bool is_enum = std::string(c.decl).rfind("enum", 0) == 0;
        EXPECT_TRUE(same_tokens(expand(c.decl), c.header + body +
                                                    (is_enum ? enum_body(arm("A")) : struct_body(plain("x"))) +
                                                    " } }"));
    }
}

TEST(DeriveValueOrd, FieldWithTypeComparesItsEncodedForm) {
    // Converted from a borrow, so that owned field types work; an OPTIONAL
    // field as an `Option` of the runtime type.
    struct Case {
        const char* attr;
        const char* lhs;
        const char* rhs;
    };
    // Each operand is converted before the comparison, and the conversion's own `?` returns its
    // error first. For UTF8String the statement begins `match
    // ::tavrin::asn1::Utf8StringRef::new(&self.x)?.der_cmp(&::tavrin::asn1::Utf8StringRef::new(&other.x)?)?`.
    // In the optional row `as_ref()` lends the content of the `Option` without moving it out of
    // `self`, and the tag number 3 appears nowhere in the result.
    const Case cases[] = {
        {R"~(type = "UTF8String")~", "::tavrin::asn1::Utf8StringRef::new(&self.x)?",
         "::tavrin::asn1::Utf8StringRef::new(&other.x)?"},
        {R"~(type = "OCTET STRING")~", "::tavrin::asn1::OctetStringRef::new(&self.x)?",
         "::tavrin::asn1::OctetStringRef::new(&other.x)?"},
        {R"~(type = "UTCTime")~", "::tavrin::asn1::UtcTime::try_from(&self.x)?",
         "::tavrin::asn1::UtcTime::try_from(&other.x)?"},
        {R"~(type = "BIT STRING", context_specific = "3", optional = "true")~",
         "::tavrin::field::convert_optional(self.x.as_ref(), ::tavrin::asn1::BitStringRef::try_from)?",
         "::tavrin::field::convert_optional(other.x.as_ref(), ::tavrin::asn1::BitStringRef::try_from)?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr);
        std::string decl = std::string("struct S { a: u8, #[asn1(") + c.attr + ")] x: T }";
        // The untyped field `a` comes first to show that `type` on `x` changes the statement for
        // `x` alone.
        std::string expected = impl("", struct_body(plain("a") + compare(c.lhs, c.rhs)));
        EXPECT_TRUE(same_tokens(expand(decl), expected));
    }
}

TEST(DeriveValueOrd, OtherFieldSettingsDoNotChangeTheComparison) {
    // One expected text serves all the declarations: without `type`, even an optional field is
    // compared directly as `self.x` with `other.x`.
    const std::string expected = impl("", struct_body(plain("x")));
    for (const char* decl : {
             R"~(struct S { #[asn1(context_specific = "0")] x: u8 })~",
             R"~(struct S { #[asn1(optional = "true")] x: Option<u8> })~",
             R"~(struct S { #[asn1(default = "Default::default")] x: u8 })~",
             R"~(struct S { #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true")] x: u8 })~",
             R"~(struct S { #[asn1(context_specific = "2", extensible = "true")] #[asn1()] x: u8 })~",
             // IMPLICIT without a tag number is only an error where the tag is
             // asked for, which this derive never does.
             R"~(struct S { #[asn1(tag_mode = "IMPLICIT")] x: u8 })~",
             R"~(#[asn1(tag_mode = "IMPLICIT")] struct S { x: u8 })~",
             // `type` and `default` together are a SEQUENCE rule only.
             R"~(struct S { #[asn1(default = "f", optional = "true")] x: u8 })~",
         }) {
        SCOPED_TRACE(decl);
        EXPECT_TRUE(same_tokens(expand(decl), expected));
    }
}

// ---- enums -------------------------------------------------------------

TEST(DeriveValueOrd, EnumMatchesPairsOfOneVariant) {
    Derived d(R"~(enum S<'a> {
        #[asn1(type = "UTCTime")] Utc(UtcTime),
        #[asn1(context_specific = "0")] Name(Utf8StringRef<'a>),
        Unit,
        Named { x: u8 } = 4,
    })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    EXPECT_EQ(d.model->input_type, ValueOrdInput::Enum);
    // `type` changes nothing on a variant, and every variant gets the same
    // form of arm whatever its fields.
    EXPECT_TRUE(same_tokens(d.model->to_tokens(),
                            impl("'a", enum_body(arm("Utc") + arm("Name") + arm("Unit") + arm("Named")))));
}

// The `_` arm is emitted whatever the number of variants: it stands alone for an enum with none,
// and still follows the arm of an enum with a single variant.
TEST(DeriveValueOrd, EnumWithoutVariantsHasOnlyTheLastArm) {
    EXPECT_TRUE(same_tokens(expand("enum S {}"), impl("", enum_body(""))));
    EXPECT_TRUE(same_tokens(expand("enum S { A(u8) }"), impl("", enum_body(arm("A")))));
}

TEST(DeriveValueOrd, SplicedTokensKeepTheirSpans) {
    Derived d(R"~(struct S<'r> { first: &'r u8, #[asn1(type = "UTF8String")] second: &'r str })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    std::string from_input;
    for (const Token& t : d.model->to_tokens()) {
        // Tokens the derive makes itself have the call-site span. The rest must come from the
        // declaration, and each must point at the very source text it repeats, so that compiler
        // messages land on the right word.
        if (t.span == kCallSite) continue;
        EXPECT_EQ(d.src.text_of(t.span), t.text);
        from_input += t.text + " ";
    }
    // The name, the lifetime in both places, and each field name twice.
    EXPECT_EQ(from_input, "' r S ' r first first second second ");

    // A variant's name appears twice, once for each side of its pattern, and both copies must keep
    // the span of the declaration. The payload type `u8` is not copied into the output, so it is
    // absent from the list.
    Derived e("enum E { Only(u8) }");
    ASSERT_TRUE(e.model);
    std::string variant_spans;
    for (const Token& t : e.model->to_tokens()) {
        if (t.span != kCallSite) variant_spans += e.src.text_of(t.span) + " ";
    }
    EXPECT_EQ(variant_spans, "E Only Only ");
}

// ---- errors ------------------------------------------------------------

TEST(DeriveValueOrd, Errors) {
    // `covered` is the source text the error must span, and `occurrence` counts its appearances
    // from zero: the duplicate `tag_mode` row uses 1 because the second attribute is the one at
    // fault.
    struct Case {
        const char* decl;
        const char* message;
        const char* covered;
        int occurrence;
    };
    const char* kKind = "can't derive `ValueOrd` on this type: only `enum` and `struct` types are allowed";
    const char* kTuple = "tuple structs are not supported";
    const char* kInvalid = "invalid `asn1` attribute (valid options are `tag_mode`)";
    const char* kUnknown = "unknown field-level `asn1` attribute (valid options are `context_specific`, `type`)";
    const Case cases[] = {
        {"union U { x: u8 }", kKind, "U", 0},
        {"pub union Bits<'a> { byte: u8, word: &'a u16 }", kKind, "Bits", 0},
        // The item's attributes come before its kind.
        {R"~(#[asn1(type = "UTF8String")] union U { x: u8 })~", kInvalid, "type", 0},
        {R"~(#[asn1(tag_mode = "Implicit")] union U { x: u8 })~", "error parsing attribute", "tag_mode", 0},
        {R"~(#[asn1(tag_mode)] union U { x: u8 })~", "expected `=`", "#[asn1(tag_mode)]", 0},
        {R"~(#[asn1(tag_mode = "IMPLICIT")] union U { x: u8 })~", kKind, "U", 0},
        // ... and before any field or variant.
        {R"~(#[asn1(optional = "true")] struct S { #[asn1(bad = "x")] x: u8 })~", kInvalid, "optional", 0},
        {R"~(#[asn1(tag_mode = "EXPLICIT")] #[asn1(tag_mode = "EXPLICIT")] enum E { #[asn1(bad = "x")] A(u8) })~",
         "duplicate ASN.1 `tag_mode` attribute", "tag_mode", 1},
        // A tuple struct fails at its first field, over the whole field,
        // before the field's attributes are read.
        {"struct S(u8);", kTuple, "u8", 0},
        {R"~(struct S(#[asn1(optional = "maybe")] pub Vec<u8>, #[asn1(bad)] u16);)~", kTuple,
         R"~(#[asn1(optional = "maybe")] pub Vec<u8>)~", 0},
        // Field and variant attribute errors pass through unchanged.
        {R"~(struct S { #[asn1(Type = "UTF8String")] x: u8 })~", kUnknown, "Type", 0},
        {R"~(struct S { #[asn1(type = "Utf8String")] x: u8 })~", "error parsing attribute", "type", 0},
        {R"~(struct S { #[asn1(optional = "true")] #[asn1(optional = "false")] x: u8 })~",
         "duplicate ASN.1 `optional` attribute", "optional", 1},
        {R"~(struct S { #[asn1(default = "a b")] x: u8 })~",
         "error parsing ASN.1 `default` attribute: unexpected token", R"~("a b")~", 0},
        {R"~(struct S { #[asn1(context_specific = "31")] x: u8 })~", "error parsing attribute", "context_specific", 0},
        {R"~(enum E { #[asn1(context_specific = "0", asn1_type = "UTF8String")] A(u8) })~", kUnknown, "asn1_type", 0},
        {R"~(enum E { #[asn1(type = "INTEGER")] A(u8) })~", "error parsing attribute", "type", 0},
        {R"~(enum E { #[asn1 = "x"] A(u8) })~", "expected parentheses: #[asn1(...)]", R"~(#[asn1 = "x"])~", 0},
        // Fields and variants in declaration order; the first faulty one is
        // reported.
        {R"~(struct S { a: u8, #[asn1(optional = "maybe")] b: u8, #[asn1(bad = "x")] c: u8 })~",
         "error parsing attribute", "optional", 0},
        {R"~(enum E { A(u8), #[asn1(bad = "x")] B(u8), #[asn1(optional = "maybe")] C(u8) })~", kUnknown, "bad", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Derived d(c.decl);
        // This has to be fatal: error() is read on the next line and is meaningful only when there
        // is no model.
        ASSERT_FALSE(d.model);
        EXPECT_TRUE(is_error(d.src, d.model.error(), c.message, c.covered, c.occurrence));
    }
}

// Through the entry point, a failure is compile-error tokens and nothing else.
TEST(DeriveValueOrd, EntryPointEmitsTheErrorAlone) {
    // The entry point returns tokens for failure as well as success, so the caller has no separate
    // error to check. The message becomes the string inside `compile_error!`, with no impl beside
    // it.
    TokenStream out = derive_value_ord(tokens_of("union U { x: u8 }"));
    EXPECT_TRUE(same_tokens(out,
                            "::core::compile_error! { \"can't derive `ValueOrd` on this type: only `enum` and "
                            "`struct` types are allowed\" }"));
    EXPECT_TRUE(same_tokens(derive_value_ord(tokens_of("struct S;")), impl("", struct_body(""))));
}

}  // namespace
}  // namespace tavrin
