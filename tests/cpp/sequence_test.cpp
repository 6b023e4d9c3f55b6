#include "sequence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib.hpp"
#include "sequence/field.hpp"
#include "support.hpp"

namespace tavrin {
namespace {

using test::compact;
using test::same_tokens;
using test::is_error;
using test::offset_of;
using test::Source;

using Derived = test::Derived<DeriveSequence>;


// The three implementations as the derive writes them, with their pieces
// filled in as text.
// Each field's decode statement follows the naming of the field it reads
// (the first one's is where the runtime starts), for the path of an error.
struct FieldDecoder {
    std::string name, statement;
};

std::string impls(const std::string& impl_generics, const std::string& lifetime, const std::string& type,
                  const std::string& where_clause, const std::vector<FieldDecoder>& decoders, const std::string& names,
                  const std::string& encodings) {
    const std::string type_name = "\"" + type.substr(0, type.find('<')) + "\"";
    std::string body;
    if (decoders.empty()) {
        body = " reader.read_fields(header.length, " + type_name + ", \"\", |reader, _| { Ok(Self { }) })";
    } else {
        body = " reader.read_fields(header.length, " + type_name + ", \"" + decoders.front().name +
               "\", |reader, field_name| { ";
        for (std::size_t i = 0; i < decoders.size(); ++i) {
            if (i > 0) body += " *field_name = \"" + decoders[i].name + "\"; ";
            body += decoders[i].statement;
        }
        body += " *field_name = \"\"; Ok(Self { " + names + " }) })";
    }
    return "#[automatically_derived] impl" + impl_generics + " ::tavrin::DecodeValue<" + lifetime + "> for " + type + " " + where_clause +
           " { fn decode_value<R: ::tavrin::Reader<" + lifetime +
           ">>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {"
           " use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};" +
           body + " } }"
           " #[automatically_derived] impl" +
           impl_generics + " ::tavrin::EncodeValue for " + type + " " + where_clause +
           " { fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {"
           " use ::tavrin::Encode as _; " +
           encodings +
           " Ok(()) } }"
           " #[automatically_derived] impl" +
           impl_generics + " ::tavrin::Sequence<" + lifetime + "> for " + type + " " + where_clause + " {}";
}

const char* kDefaultLifetime = "'__tavrin_lifetime";

// ---- the derive --------------------------------------------------------

TEST(DeriveSequence, StructsWithoutFields) {
    const std::string expected = impls("<'__tavrin_lifetime>", kDefaultLifetime, "S", "", {}, "", "");
    for (const char* decl : {"struct S;", "struct S {}", "struct S();", "pub(crate) struct S<> {}"}) {
        SCOPED_TRACE(decl);
        Derived d(decl);
        ASSERT_TRUE(d.model) << d.model.error().message;
        EXPECT_TRUE(d.model->fields.empty());
        EXPECT_TRUE(same_tokens(d.model->to_tokens(), expected));
    }
}

TEST(DeriveSequence, TwoPlainFields) {
    Derived d("struct S { a: u8, pub b: Vec<u8> }");
    ASSERT_TRUE(d.model) << d.model.error().message;
    EXPECT_TRUE(same_tokens(
        d.model->to_tokens(),
        impls("<'__tavrin_lifetime>", kDefaultLifetime, "S", "",
              {{"a", "let a = reader.decode()?;"}, {"b", "let b = reader.decode()?;"}},
              "a, b",
              "self.a.encode(writer)?; self.b.encode(writer)?;")));
}

TEST(DeriveSequence, FieldsInDeclarationOrderWithTheirPieces) {
    Derived d(R"~(struct S<'a> {
        #[asn1(type = "UTF8String")] name: &'a str,
        #[asn1(context_specific = "0", optional = "true")] ext: Option<u8>,
    })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    const char* ext_encoder =
        "::tavrin::field::tag_optional(self.ext.as_ref(), ::tavrin::TagNumber::N0, ::tavrin::TagMode::Explicit)";
    EXPECT_TRUE(same_tokens(
        d.model->to_tokens(),
        impls("<'a>", "'a", "S<'a>", "",
              {{"name", "let name = ::tavrin::asn1::Utf8StringRef::decode(reader)?.try_into()?;"},
               {"ext", "let ext = ::tavrin::field::explicit_optional::<>(reader, ::tavrin::TagNumber::N0)?;"}},
              "name, ext",
              std::string("::tavrin::asn1::Utf8StringRef::new(&self.name)?.encode(writer)?; ") + ext_encoder +
                  ".encode(writer)?;")));
}

TEST(DeriveSequence, GenericHeaders) {
    struct Case {
        const char* decl;
        const char* impl_generics;
        const char* lifetime;
        const char* type;
        const char* where_clause;
    };
    const Case cases[] = {
        // The default lifetime joins the implementation's parameters only.
        {"struct S<T> {}", "<'__tavrin_lifetime, T>", kDefaultLifetime, "S<T>", ""},
        {"struct S<T: Clone = u8> {}", "<'__tavrin_lifetime, T: Clone>", kDefaultLifetime, "S<T>", ""},
        {"struct S<const N: usize = 3> {}", "<'__tavrin_lifetime, const N: usize>", kDefaultLifetime, "S<N>", ""},
        {"struct S<T> where T: Clone {}", "<'__tavrin_lifetime, T>", kDefaultLifetime, "S<T>", "where T: Clone"},
        {"struct S<>;", "<'__tavrin_lifetime>", kDefaultLifetime, "S", ""},
        {"struct S where {}", "<'__tavrin_lifetime>", kDefaultLifetime, "S", ""},
        // The first declared lifetime is the traits' lifetime.
        {"struct S<'a> {}", "<'a>", "'a", "S<'a>", ""},
        {"struct S<'a, 'b> {}", "<'a, 'b>", "'a", "S<'a, 'b>", ""},
        {"struct S<'a,> {}", "<'a,>", "'a", "S<'a,>", ""},
        // Lifetimes move to the front; each parameter keeps the comma written
        // after it, and one is inserted after the last lifetime.
        {"struct S<T, 'x: 'static> {}", "<'x: 'static, T,>", "'x", "S<'x, T,>", ""},
        {"struct S<'a, 'b: 'a, const N: usize> where [u8; N]: Copy {}", "<'a, 'b: 'a, const N: usize>", "'a",
         "S<'a, 'b, N>", "where [u8; N]: Copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Derived d(c.decl);
        ASSERT_TRUE(d.model) << d.model.error().message;
        EXPECT_TRUE(same_tokens(d.model->to_tokens(),
                                impls(c.impl_generics, c.lifetime, c.type, c.where_clause, {}, "", "")));
    }
}

TEST(DeriveSequence, TwoLifetimesUseTheFirstEvenIfOnlyTheSecondIsUsed) {
    Derived d("struct S<'a, 'b> { x: &'b [u8], y: ::core::marker::PhantomData<&'a ()> }");
    ASSERT_TRUE(d.model) << d.model.error().message;
    TokenStream out = d.model->to_tokens();
    std::string text = compact(out);
    EXPECT_NE(text.find("impl<'a,'b>::tavrin::DecodeValue<'a>forS<'a,'b>"), std::string::npos) << text;
    EXPECT_NE(text.find("impl<'a,'b>::tavrin::Sequence<'a>forS<'a,'b>"), std::string::npos) << text;
    EXPECT_EQ(text.find("__tavrin_lifetime"), std::string::npos) << text;
}

// The decoder's own names stay as written unless the item would shadow them
// or be shadowed by them; then only the name concerned changes.
TEST(DeriveSequence, WrittenNamesStepAsideForTheItems) {
    struct Case {
        const char* decl;
        std::vector<const char*> present;  // compact text
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        // A field named `reader` ahead of others, a parameter named `R`.
        {"struct S<R> { reader: u8, x: R }",
         {"fndecode_value<R_:::tavrin::Reader<'__tavrin_lifetime>>(reader_:&mutR_,header:",
          "reader_.read_fields(header.length,\"S\",\"reader\",|reader_,field_name|{letreader=reader_.decode()?;"
          "*field_name=\"x\";letx=reader_.decode()?;"},
         {}},
        // As the last field it shadows nothing.
        {"struct S { x: u8, reader: u8 }",
         {"|reader,field_name|{letx=reader.decode()?;*field_name=\"reader\";letreader=reader.decode()?;"},
         {"reader_"}},
        // A type named `R` in a field's default, or a const parameter.
        {R"~(struct S { #[asn1(default = "f")] x: R })~", {"fndecode_value<R_:", "Option::<R>::decode(reader)"}, {}},
        {"struct S<const R: usize> { x: [u8; R] }", {"fndecode_value<R_:"}, {}},
        // A field named like a later field's DEFAULT function is bound under
        // another name; the function keeps its own.
        {R"~(struct S { seven: bool, #[asn1(default = "seven")] count: u8 })~",
         {"letseven_=reader.decode()?;", "reader,||seven())?;", "Ok(Self{seven:seven_,count})"},
         {}},
        // DEFAULT functions named like the decoder's locals.
        {R"~(struct S { #[asn1(default = "reader")] x: u8 })~",
         {"(reader_:&mutR,header:", "reader_.read_fields(header.length,", "Option::<u8>::decode(reader_)?,reader_,||reader())?;"},
         {}},
        {R"~(struct S { #[asn1(default = "header")] x: u8 })~",
         {"header_:::tavrin::Header,", "reader.read_fields(header_.length,", "reader,||header())?;"},
         {}},
        // Nor does a binding of the default's check shadow one.
        {R"~(struct S { #[asn1(default = "value")] x: u8 })~",
         {"::tavrin::reject_default(Option::<u8>::decode(reader)?,reader,||value())?;"}, {}},
        {R"~(struct S { #[asn1(context_specific = "0", default = "cs")] x: u8 })~",
         {"reader,||cs())?;"}, {}},
        {R"~(struct S { #[asn1(default = "writer")] x: u8 })~",
         {"writer_:&mutimpl::tavrin::Writer", ".encode(writer_)?;", "unless_default::<u8>(&self.x,writer())"},
         {}},
        // The local that names the field being read, for a field of its name
        // or a DEFAULT function of its name.
        {"struct S { a: u8, field_name: bool }",
         {"\"S\",\"a\",|reader,field_name_|{",
          "*field_name_=\"field_name\";letfield_name=reader.decode()?;*field_name_=\"\";"},
         {}},
        {R"~(struct S { #[asn1(default = "field_name")] x: u8 })~",
         {"\"S\",\"x\",|reader,field_name_|{", "reader,||field_name())?;"},
         {}},
        // A raw identifier's name without its `r#`.
        {"struct r#S { r#type: u8 }", {"read_fields(header.length,\"S\",\"type\",|reader,field_name|{"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Derived d(c.decl);
        ASSERT_TRUE(d.model) << d.model.error().message;
        std::string text = compact(d.model->to_tokens());
        for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    }
}

TEST(DeriveSequence, ReaderBoundEndsInOneJoinedPair) {
    for (const char* decl : {"struct S;", "struct S<'a> { x: &'a [u8] }"}) {
        SCOPED_TRACE(decl);
        Derived d(decl);
        ASSERT_TRUE(d.model);
        TokenStream out = d.model->to_tokens();
        std::size_t i = 0;
        while (i < out.size() && !out[i].is_ident("Reader")) ++i;
        ASSERT_LT(i + 5, out.size());
        // `Reader` `<` `'` lifetime `>` `>`
        EXPECT_TRUE(out[i + 1].is_punct('<'));
        EXPECT_TRUE(out[i + 2].is_punct('\''));
        EXPECT_TRUE(out[i + 2].joint);
        EXPECT_TRUE(out[i + 4].is_punct('>'));
        EXPECT_TRUE(out[i + 4].joint) << "`>>` after the lifetime must be one joined pair";
        EXPECT_TRUE(out[i + 5].is_punct('>'));
    }
}

TEST(DeriveSequence, SplicedTokensKeepTheirSpans) {
    Derived d(R"~(struct Rec<'r, T: Clone> where T: Copy {
        first: &'r T,
        #[asn1(default = "make")] second: Vec<T>,
    })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    TokenStream out = d.model->to_tokens();
    std::size_t from_input = 0;
    for (const Token& t : out) {
        if (t.span == kCallSite || t.kind == TokenKind::Open || t.kind == TokenKind::Close) continue;
        ++from_input;
        std::string source = d.src.text_of(t.span);
        // The `default` path's tokens have the literal's span; every other
        // spliced token has its own.
        if (source == R"~("make")~") {
            EXPECT_EQ(t.text, "make");
        } else {
            EXPECT_EQ(source, t.text);
        }
    }
    EXPECT_GT(from_input, 0u);
    // The struct's name, its field names and types came from the input.
    for (const char* name : {"Rec", "first", "second", "Vec", "Clone", "Copy", "r"}) {
        bool found = false;
        for (const Token& t : out) found = found || (t.span != kCallSite && d.src.text_of(t.span) == name);
        EXPECT_TRUE(found) << name;
    }
    // The default lifetime, when inserted, is at the call site.
    Derived e("struct S;");
    ASSERT_TRUE(e.model);
    for (const Token& t : e.model->to_tokens()) {
        if (t.is_ident("__tavrin_lifetime")) {
            EXPECT_EQ(t.span, kCallSite);
        }
    }
}

TEST(DeriveSequence, Errors) {
    struct Case {
        const char* decl;
        const char* message;
        const char* covered;
        int occurrence;
    };
    const char* kKind = "can't derive `Sequence` on this type: only `struct` types are allowed";
    const char* kTuple = "no name on struct field i.e. tuple structs unsupported";
    const char* kTypeDefault = "ASN.1 `type` and `default` options cannot be combined";
    const char* kOptionalDefault = "`optional` and `default` field qualifiers are mutually exclusive";
    const Case cases[] = {
        {"enum E { A }", kKind, "E", 0},
        {"union U { x: u8 }", kKind, "U", 0},
        // The kind is checked before the item's attributes.
        {R"~(#[asn1(tag_mode = "bogus")] enum E { A })~", kKind, "E", 0},
        {R"~(#[asn1(type = "UTF8String")] union U { x: u8 })~", kKind, "U", 1},  // after the `U` of `UTF8String`
        // Item attributes before any field.
        {R"~(#[asn1(optional = "true")] struct S { #[asn1(bad = "x")] x: u8 })~",
         "invalid `asn1` attribute (valid options are `tag_mode`)", "optional", 0},
        // A tuple struct fails on its first field, over the whole field.
        {"struct S(u8);", kTuple, "u8", 0},
        {R"~(struct S(#[asn1(optional = "true")] pub Vec<u8>, #[asn1(bad)] u16);)~", kTuple,
         R"~(#[asn1(optional = "true")] pub Vec<u8>)~", 0},
        {R"~(struct S(#[asn1(optional = "maybe")] u8);)~", kTuple, R"~(#[asn1(optional = "maybe")] u8)~", 0},
        // Field-level attribute errors pass through unchanged.
        {R"~(struct S { #[asn1(optional = "maybe")] x: u8 })~", "error parsing attribute", "optional", 0},
        {R"~(struct S { #[asn1(default = "")] x: u8 })~",
         "error parsing ASN.1 `default` attribute: unexpected end of input, expected identifier", R"~("")~", 0},
        {R"~(struct S { #[asn1(optional)] x: u8 })~", "expected `=`", R"~(#[asn1(optional)])~", 0},
        // Cross-key checks, at the field's name.
        {R"~(struct S { #[asn1(type = "UTF8String", default = "f")] field: u8 })~", kTypeDefault, "field", 0},
        {R"~(struct S { #[asn1(type = "UTF8String", default = "f", optional = "true")] field: u8 })~", kTypeDefault,
         "field", 0},
        {R"~(struct S { #[asn1(default = "f", optional = "true")] field: u8 })~", kOptionalDefault, "field", 0},
        {R"~(struct S { #[asn1(context_specific = "1", optional = "true", default = "f")] field: u8 })~",
         kOptionalDefault, "field", 0},
        // Fields in declaration order; the first faulty one is reported.
        {R"~(struct S { a: u8, #[asn1(optional = "maybe")] b: u8, #[asn1(bad = "x")] c: u8 })~",
         "error parsing attribute", "optional", 0},
        {R"~(struct S { #[asn1(type = "UTF8String", default = "f")] first: u8, #[asn1(bad)] second: u8 })~",
         kTypeDefault, "first", 0},
        {R"~(struct S { first: u8, #[asn1(default = "f", optional = "true")] second: u8, #[asn1(bad)] third: u8 })~",
         kOptionalDefault, "second", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Derived d(c.decl);
        ASSERT_FALSE(d.model);
        EXPECT_TRUE(is_error(d.src, d.model.error(), c.message, c.covered, c.occurrence));
    }
}

TEST(DeriveSequence, ImplicitWithoutTagNumberIsAcceptedForFields) {
    // Only the CHOICE derive asks a field for its tag; a SEQUENCE field with
    // IMPLICIT and no tag number is lowered as if it had no mode.
    Derived d(R"~(#[asn1(tag_mode = "IMPLICIT")] struct S { #[asn1(tag_mode = "IMPLICIT")] x: u8, y: u8 })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
}

// A `default` string that tries to carry more than a path yields a compile
// error and nothing else: none of its tokens reach the output.
TEST(DeriveSequence, HostileDefaultStringYieldsOnlyTheError) {
    const char* decls[] = {
        R"~(struct S { #[asn1(default = "f; std::process::exit(1)")] x: u8 })~",
        R"~(struct S { #[asn1(context_specific = "0", default = "f }{ std::process::exit(1)")] x: u8 })~",
        R"~(struct S { #[asn1(default = "Vec::<{ std::process::exit(1) }>::new")] x: Vec<u8> })~",
    };
    for (const char* decl : decls) {
        SCOPED_TRACE(decl);
        Source src(decl);
        TokenStream out = derive_sequence(src.tokens());
        ASSERT_EQ(out.size(), 10u) << to_string(out);
        TokenStream shape = out;
        shape[8] = make_literal("\"\"");
        EXPECT_TRUE(same_tokens(shape, "::core::compile_error! { \"\" }"));
        for (const Token& t : out) EXPECT_FALSE(t.is_ident("exit") || t.is_ident("process"));
        // The error spans the literal.
        std::string literal = src.text_of(out[8].span);
        EXPECT_EQ(literal.front(), '"');
        EXPECT_NE(literal.find("exit"), std::string::npos);
        EXPECT_EQ(out[0].span, out[8].span);
    }
}

// ---- field lowering ----------------------------------------------------

TEST(SequenceField, DecodeStatementAndEncodeExpression) {
    struct Case {
        const char* item_attrs;
        const char* field_attrs;
        const char* field_type;
        const char* decode;
        const char* encode;
    };
    const char* kImplicitItem = R"~(#[asn1(tag_mode = "IMPLICIT")])~";
    const Case cases[] = {
        {"", "", "T", "let x = reader.decode()?;", "self.x"},
        {"", R"~(#[asn1(optional = "true")])~", "T", "let x = reader.decode()?;", "self.x"},
        {"", R"~(#[asn1(optional = "false")])~", "T", "let x = reader.decode()?;", "self.x"},
        {"", R"~(#[asn1(type = "UTF8String")])~", "T",
         "let x = ::tavrin::asn1::Utf8StringRef::decode(reader)?.try_into()?;",
         "::tavrin::asn1::Utf8StringRef::new(&self.x)?"},
        // OPTIONAL typed field: the decoder reads an `Option` of the runtime
        // type (see FieldAttrs::decoder), so that the conversion can map it.
        {"", R"~(#[asn1(type = "UTF8String", optional = "true")])~", "T",
         "let x = Option::<::tavrin::asn1::Utf8StringRef>::decode(reader)?.map(TryInto::try_into).transpose()?;",
         "::tavrin::field::convert_optional(self.x.as_ref(), ::tavrin::asn1::Utf8StringRef::new)?"},
        {"", R"~(#[asn1(type = "BIT STRING", optional = "true")])~", "T",
         "let x = Option::<::tavrin::asn1::BitStringRef>::decode(reader)?.map(TryInto::try_into).transpose()?;",
         "::tavrin::field::convert_optional(self.x.as_ref(), ::tavrin::asn1::BitStringRef::try_from)?"},
        // DEFAULT without a tag number: a present value equal to the default
        // is rejected by the runtime, which gives the default when the field
        // is absent, calling it inside a closure. The bare
        // field is encoded in place
        // through a borrow (`Some(::tavrin::EncodeRef(&self.x))`), never
        // moved out of `&self` as `Some(self.x)` would be, so that types that
        // are not `Copy` compile.
        {"", R"~(#[asn1(default = "f")])~", "T",
         "let x = ::tavrin::reject_default(Option::<T>::decode(reader)?, reader, || f())?;",
         "::tavrin::field::unless_default::<T>(&self.x, f())"},
        {"", R"~(#[asn1(default = "Vec::new")])~", "Vec<u8>",
         "let x = ::tavrin::reject_default(Option::<Vec<u8>>::decode(reader)?, reader, || Vec::new())?;",
         "::tavrin::field::unless_default::<Vec<u8>>(&self.x, Vec::new())"},
        {"", R"~(#[asn1(context_specific = "0")])~", "T",
         "let x = ::tavrin::field::explicit::<>(reader, ::tavrin::TagNumber::N0)?;",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N0,"
         " tag_mode: ::tavrin::TagMode::Explicit, value: &self.x, }"},
        {"", R"~(#[asn1(context_specific = "1", optional = "true")])~", "T",
         "let x = ::tavrin::field::explicit_optional::<>(reader, ::tavrin::TagNumber::N1)?;",
         "::tavrin::field::tag_optional(self.x.as_ref(), ::tavrin::TagNumber::N1, ::tavrin::TagMode::Explicit)"},
        // With a tag number the decoder applies the default itself, with the
        // same check: no `Option::<...>` replacement, no second semicolon.
        {"", R"~(#[asn1(context_specific = "2", default = "f")])~", "T",
         "let x = ::tavrin::reject_default_tagged(::tavrin::asn1::ContextSpecific::<>::decode_explicit(reader,"
         " ::tavrin::TagNumber::N2)?, reader, || f())?;",
         "::tavrin::field::tagged_unless_default::<T, _>(&self.x, f(), ::tavrin::asn1::ContextSpecificRef {"
         " tag_number: ::tavrin::TagNumber::N2, tag_mode: ::tavrin::TagMode::Explicit, value: &self.x, })"},
        // Tag number, type and OPTIONAL: the tag wraps the whole converted value.
        {"", R"~(#[asn1(context_specific = "3", type = "UTF8String", optional = "true")])~", "T",
         "let x = ::tavrin::field::explicit_optional::<::tavrin::asn1::Utf8StringRef>(reader, ::tavrin::TagNumber::N3)?.map(TryInto::try_into).transpose()?;",
         "::tavrin::field::tag_optional(::tavrin::field::convert_optional(self.x.as_ref(),"
         " ::tavrin::asn1::Utf8StringRef::new)?.as_ref(), ::tavrin::TagNumber::N3, ::tavrin::TagMode::Explicit)"},
        {"", R"~(#[asn1(context_specific = "4", type = "OCTET STRING")])~", "T",
         "let x = ::tavrin::field::explicit::<::tavrin::asn1::OctetStringRef>(reader, ::tavrin::TagNumber::N4)?.try_into()?;",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N4,"
         " tag_mode: ::tavrin::TagMode::Explicit, value: &::tavrin::asn1::OctetStringRef::new(&self.x)?, }"},
        // The mode: inherited from the item, or the field's own.
        {kImplicitItem, R"~(#[asn1(context_specific = "5")])~", "T",
         "let x = ::tavrin::field::implicit::<>(reader, ::tavrin::TagNumber::N5, false)?;",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N5,"
         " tag_mode: ::tavrin::TagMode::Implicit, value: &self.x, }"},
        {"", R"~(#[asn1(context_specific = "6", tag_mode = "IMPLICIT", constructed = "true", extensible = "true")])~",
         "T",
         "let x = ::tavrin::field::implicit::<>(reader, ::tavrin::TagNumber::N6, true)?;",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N6,"
         " tag_mode: ::tavrin::TagMode::Implicit, value: &self.x, }"},
        // A mode without a tag number changes nothing.
        {"", R"~(#[asn1(tag_mode = "IMPLICIT")])~", "T", "let x = reader.decode()?;", "self.x"},
        {kImplicitItem, R"~(#[asn1(type = "UTF8String")])~", "T",
         "let x = ::tavrin::asn1::Utf8StringRef::decode(reader)?.try_into()?;",
         "::tavrin::asn1::Utf8StringRef::new(&self.x)?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item_attrs) + " / " + c.field_attrs);
        Derived d(std::string(c.item_attrs) + " struct S { " + c.field_attrs + " x: " + c.field_type + " }");
        ASSERT_TRUE(d.model) << d.model.error().message;
        ASSERT_EQ(d.model->fields.size(), 1u);
        const SequenceField& field = d.model->fields[0];
        EXPECT_TRUE(same_tokens(field.to_decode_tokens(), c.decode));
        EXPECT_TRUE(same_tokens(field.to_encode_tokens(), c.encode));
    }
}

// A field written `Option<..>` with a tag or a type keyword but neither
// `optional` nor `default` gets the check that explains, at its name, why it
// cannot compile with the prelude's `Option`; no other field does.
TEST(SequenceField, OptionWithoutOptionalIsChecked) {
    struct Case {
        const char* field;
        bool checked;
    };
    const Case cases[] = {
        {R"~(#[asn1(context_specific = "0")] x: Option<u8>)~", true},
        {R"~(#[asn1(type = "UTF8String")] x: core::option::Option<&'a str>)~", true},
        {R"~(#[asn1(context_specific = "1", tag_mode = "IMPLICIT")] x: ::std::option::Option<u8>)~", true},
        {R"~(#[asn1(context_specific = "0", optional = "true")] x: Option<u8>)~", false},
        {R"~(#[asn1(context_specific = "0", default = "f")] x: Option<u8>)~", false},
        {"x: Option<u8>", false},
        {R"~(#[asn1(context_specific = "0")] x: Vec<Option<u8>>)~", false},
        {R"~(#[asn1(context_specific = "0")] x: OptionSet<u8>)~", false},
        {R"~(#[asn1(context_specific = "0")] x: Option)~", false},
        {R"~(#[asn1(context_specific = "0")] x: <T as Tr>::Option<u8>)~", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Derived d(std::string("struct S<'a> { ") + c.field + " }");
        ASSERT_TRUE(d.model) << d.model.error().message;
        EXPECT_EQ(d.model->fields[0].needs_option_check(), c.checked);
        std::string text = compact(d.model->to_tokens());
        EXPECT_EQ(text.find("::tavrin::RequiredField::<") != std::string::npos, c.checked) << text;
    }
    // Its written tokens carry the field's name's span, where the error shows.
    Derived d(R"~(struct S { #[asn1(context_specific = "0")] x: Option<u8> })~");
    ASSERT_TRUE(d.model);
    TokenStream check;
    d.model->fields[0].check_into(check);
    ASSERT_FALSE(check.empty());
    for (const Token& t : check) EXPECT_NE(t.span, kCallSite) << t.text;
}

TEST(SequenceField, BuildersApplyStepsInPlace) {
    Source src(R"~(struct S { #[asn1(context_specific = "1")] x: T })~");
    Result<DeriveItem> item = test::parse(src);
    ASSERT_TRUE(item);
    Result<FieldAttrs> attrs = FieldAttrs::parse(item->fields.fields[0].attrs, TypeAttrs{});
    ASSERT_TRUE(attrs);
    const Token& ident = *item->fields.fields[0].ident;
    TokenStream ty = test::tokens_of("T");
    TokenStream f = test::tokens_of("f");

    LowerFieldDecoder dec(*attrs);
    dec.apply_asn1_type(false);
    dec.apply_default(f, TokenRange(ty));  // replaces whatever was built
    EXPECT_TRUE(same_tokens(std::move(dec).into_tokens(ident),
                            "let x = ::tavrin::reject_default(Option::<T>::decode(reader)?, reader, || f())?;"));

    LowerFieldEncoder enc(ident);
    enc.apply_asn1_type(Asn1Type::UtcTime, false);
    enc.apply_context_specific(TagNumber::from_str("1").value(), TagMode::Implicit, false);
    enc.apply_default(ident, f, TokenRange(ty));
    EXPECT_TRUE(same_tokens(std::move(enc).into_tokens(),
                            "{ let default_value: T = f(); if &self.x == &default_value { None } else {"
                            " Some(::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N1,"
                            " tag_mode: ::tavrin::TagMode::Implicit,"
                            " value: &::tavrin::asn1::UtcTime::try_from(&self.x)?, }) } }"));
}

}  // namespace
}  // namespace tavrin
