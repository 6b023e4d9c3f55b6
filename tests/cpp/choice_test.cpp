/*
 * Checks the Rust code that the `Choice` derive emits for an enum, and the errors it reports
 * instead. A test hands Rust source text to `Derived`, asserts that `d.model` holds a value, and
 * then reads the tokens from `to_tokens()`. Where the whole output matters, the expected text is
 * built by `impls`, `decode_tags` and `boxed`, joined in that order because the derive emits its
 * implementations in that order. Narrower tests search the `compact` text, walk the token stream
 * for spans and spacing, or ask a single variant for its pieces. The last tests call
 * `TagOrPath::try_from` and `path_type` directly, below the level of the derive.
 */
#include "choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "choice/variant.hpp"
#include "lib.hpp"
#include "support.hpp"

namespace tavrin {
namespace {

using test::compact;
using test::is_error;
using test::same_tokens;
using test::Source;

using Derived = test::Derived<DeriveChoice>;

// The headers' generic pieces: `impl{lifetime_generics} ::tavrin::Choice<{lifetime}>
// for {ident}{type_generics} {where_clause}`, and `impl{impl_generics}` for
// the encoder and the tag accessor.
struct Headers {
    // Filled by position from five strings, so swapped pieces would still compile. The three
    // generics strings carry their own angle brackets, `lifetime` is bare, and `where_clause`
    // includes the word `where`. For `enum E<T> where T: Copy` they are `<'__tavrin_lifetime, T>`,
    // `'__tavrin_lifetime`, `<T>`, `<T>` and `where T: Copy`.
    std::string lifetime_generics, lifetime, impl_generics, type_generics, where_clause;
};

// The four implementations as the derive writes them, with their pieces
// filled in as text.
std::string impls(const Headers& h, const std::string& ident, const std::string& tags,
                  const std::string& decode_arms, const std::string& encode_arms, const std::string& tag_arms) {
    // In an impl header Rust wants the where clause after the type and before the opening brace,
    // so gluing it to the type puts it in the right place in each header below.
    const std::string type = ident + h.type_generics + " " + h.where_clause;
    // An or-pattern of tags is not for clippy to nest.
    const std::string allow = tags.find('|') != std::string::npos ? "#[allow(clippy::unnested_or_patterns)] " : "";
    // Only `can_decode` holds an or-pattern, so `allow` goes in front of the first impl alone.
    // `decode_arms` must end in a comma, since the `actual =>` arm follows it directly, and that
    // arm must stay last because it binds whatever tag is left. The names `R`, `reader` and
    // `variant_name` are fixed here, so an enum that makes the derive rename one of them cannot be
    // compared with this text.
    return allow + "#[automatically_derived] impl" + h.lifetime_generics + " ::tavrin::Choice<" + h.lifetime + "> for " +
           type + " { fn can_decode(tag: ::tavrin::Tag) -> bool { matches!(tag, " + tags + ") } }" +
           " #[automatically_derived] impl" + h.lifetime_generics + " ::tavrin::Decode<" + h.lifetime + "> for " +
           type + " { fn decode<R: ::tavrin::Reader<" + h.lifetime + ">>(reader: &mut R) -> ::tavrin::Result<Self> {"
           " use tavrin::Reader as _; ::tavrin::decode_choice(\"" + ident + "\", |variant_name|"
           " match reader.peek_tag()? { " + decode_arms +
           " actual => Err(tavrin::ErrorKind::TagUnexpected { expected: None, actual }.into()), }) } }"
           " #[automatically_derived] impl" + h.impl_generics + " ::tavrin::EncodeValue for " + type +
           " { fn encode_value(&self, encoder: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {"
           " match self { " + encode_arms + " } } }"
           " #[automatically_derived] impl" + h.impl_generics + " ::tavrin::Tagged for " + type +
           " { fn tag(&self) -> ::tavrin::Tag { match self { " + tag_arms + " } } }";
}

// The written headers of an enum with no parameter or one lifetime.
std::string impls(const std::string& lifetime, const std::string& type_lifetime, const std::string& ident,
                  const std::string& tags, const std::string& decode_arms, const std::string& encode_arms,
                  const std::string& tag_arms) {
    // An empty `type_lifetime` gives `<>` and `'a` gives `<'a>`. The derive writes the empty
    // brackets too for a plain enum, as in `impl<>` and `Time<>`, so they have to be in the
    // expected text.
    const std::string own = "<" + type_lifetime + ">";
    // A single lifetime without bounds reads the same where it is declared and where it is used,
    // so `own` serves as both `impl_generics` and `type_generics`. `lifetime` differs from
    // `type_lifetime` when the enum has no lifetime: the decoding impls then still need the
    // default one.
    return impls(Headers{"<" + lifetime + ">", lifetime, own, own, ""}, ident, tags, decode_arms, encode_arms,
                 tag_arms);
}

// The CHOICE's tags as a constant, beside the four implementations: the
// union of `tags`, under the header of the value encoder.
std::string decode_tags(const Headers& h, const std::string& ident, const std::vector<std::string>& tags) {
    std::string set = "::tavrin::TagSet::of_all(&[";
    // The comma goes between elements only, since a trailing one would be an extra token in the
    // comparison. Two tags `a` and `b` give `&[a,b]`, and an empty list gives `&[]`, which is what
    // an enum without variants is expected to have.
    for (std::size_t i = 0; i < tags.size(); ++i) set += (i > 0 ? "," : "") + tags[i];
    set += "])";
    // The leading space lets the result be appended straight after the text of `impls`. Of the
    // header pieces only `impl_generics`, `type_generics` and `where_clause` are used, as this
    // trait has no decoding lifetime.
    return " #[automatically_derived] impl" + h.impl_generics + " ::tavrin::DecodeTags for " + ident +
           h.type_generics + " " + h.where_clause + " { const TAGS: ::tavrin::TagSet = " + set + "; }";
}

// The same for an enum with no parameter or one lifetime.
std::string decode_tags(const std::string& type_lifetime, const std::string& ident,
                        const std::vector<std::string>& tags) {
    const std::string own = "<" + type_lifetime + ">";
    // The first two pieces can stay empty because the overload above does not read them.
    return decode_tags(Headers{"", "", own, own, ""}, ident, tags);
}

// The implementations for `Box<Self>`, after the enum's own: they hand
// over to the enum's (its tags as a constant too, unless it is generic).
std::string boxed(const Headers& h, const std::string& ident, bool generic) {
    // Kept apart from `type` because it is used inside `<E as Trait>`, where a where clause cannot
    // stand. The clause belongs to the impl header and so follows `Box<...>` instead.
    const std::string self = ident + h.type_generics;
    const std::string type = "::std::boxed::Box<" + self + "> " + h.where_clause;
    // The expected order is `Choice`, `Decode`, `Tagged` and then perhaps `DecodeTags`. In `tag`,
    // `self` is a reference to the box, so `**self` is the enum itself. Handing over plain `self`
    // would select the box's own `Tagged` again and recurse without end.
    std::string out =
        " #[automatically_derived] impl" + h.lifetime_generics + " ::tavrin::Choice<" + h.lifetime + "> for " + type +
        " { fn can_decode(tag: ::tavrin::Tag) -> bool { <" + self + " as ::tavrin::Choice<" + h.lifetime +
        ">>::can_decode(tag) } }"
        " #[automatically_derived] impl" + h.lifetime_generics + " ::tavrin::Decode<" + h.lifetime + "> for " + type +
        " { fn decode<R: ::tavrin::Reader<" + h.lifetime + ">>(reader: &mut R) -> ::tavrin::Result<Self> { <" + self +
        " as ::tavrin::Decode<" + h.lifetime + ">>::decode(reader).map(::std::boxed::Box::new) } }"
        " #[automatically_derived] impl" + h.impl_generics + " ::tavrin::Tagged for " + type +
        " { fn tag(&self) -> ::tavrin::Tag { ::tavrin::Tagged::tag(&**self) } }";
    // Type and const parameters make an enum generic in this sense, lifetimes do not: `E<'a, 'b:
    // 'a>` still gets the constant, `E<T>` does not. The flag has to agree with whether the caller
    // also adds `decode_tags`, since this constant refers to the enum's own.
    if (!generic) {
        out += " #[automatically_derived] impl" + h.impl_generics + " ::tavrin::DecodeTags for " + type +
               " { const TAGS: ::tavrin::TagSet = <" + self + " as ::tavrin::DecodeTags>::TAGS; }";
    }
    return out;
}

// The same for an enum with no parameter or one lifetime.
std::string boxed(const std::string& lifetime, const std::string& type_lifetime, const std::string& ident) {
    const std::string own = "<" + type_lifetime + ">";
    // With one lifetime at most, no tag can depend on a type or const parameter, so `generic` is
    // false and the tags constant is expected for the box too.
    return boxed(Headers{"<" + lifetime + ">", lifetime, own, own, ""}, ident, false);
}

// ---- the derive --------------------------------------------------------

TEST(DeriveChoice, TimeOfUniversalAlternatives) {
    // The `type` keyword decides the tag, so both arms match a plain `Tag` constant and not the
    // `FixedTag` of the field's type. The value is decoded as the `asn1` type and then converted
    // with `try_into`. The name stored in `variant_name` is the variant's, `GeneralTime`, although
    // the type is `GeneralizedTime`.
    Derived d(R"~(pub enum Time {
        #[asn1(type = "UTCTime")] UtcTime(UtcTime),
        #[asn1(type = "GeneralizedTime")] GeneralTime(GeneralizedTime),
    })~");
    // An ASSERT and not an EXPECT, because the following lines use `d.model->`, which needs a
    // value. The other tests guard the model in the same way before they read it.
    ASSERT_TRUE(d.model) << d.model.error().message;
    EXPECT_TRUE(same_tokens(
        d.model->to_tokens(),
        impls("'__tavrin_lifetime", "", "Time", "::tavrin::Tag::UtcTime | ::tavrin::Tag::GeneralizedTime",
              "::tavrin::Tag::UtcTime => { *variant_name = \"UtcTime\";"
              " Ok(Self::UtcTime(::tavrin::asn1::UtcTime::decode(reader)?.try_into()?)) },"
              "::tavrin::Tag::GeneralizedTime => { *variant_name = \"GeneralTime\";"
              " Ok(Self::GeneralTime(::tavrin::asn1::GeneralizedTime::decode(reader)?.try_into()?)) },",
              "Self::UtcTime(variant) => ::tavrin::asn1::UtcTime::try_from(variant)?.encode_value(encoder),"
              "Self::GeneralTime(variant) => ::tavrin::asn1::GeneralizedTime::try_from(variant)?.encode_value(encoder),",
              "Self::UtcTime(_) => ::tavrin::Tag::UtcTime, Self::GeneralTime(_) => ::tavrin::Tag::GeneralizedTime,") +
            decode_tags("", "Time", {"::tavrin::Tag::UtcTime", "::tavrin::Tag::GeneralizedTime"}) +
            boxed("'__tavrin_lifetime", "", "Time")));
}

// Keeps the field at `A(u8)` so that only the headers vary from case to case. The full output is
// compared, which means that an implementation too many fails as well as a wrong header.
TEST(DeriveChoice, GenericHeaders) {
    struct Case {
        const char* decl;
        Headers headers;
        bool generic;  // no tags as a constant: they could depend on the parameters
    };
    // The decoding lifetime for an enum that declares none. With `enum E<T>` it must come before
    // `T`, because Rust wants lifetimes ahead of type and const parameters.
    const char* kDefault = "'__tavrin_lifetime";
    // The pieces differ in what they drop. An impl header cannot carry defaults, so `T: Clone =
    // u8` becomes `T: Clone`; the type's own arguments lose bounds, attributes and the `const`
    // keyword too, which leaves `<'x, T, N>`. A lone `'a: 'static` loses its bound even in the
    // impl header, but `'b: 'a` beside a second lifetime keeps it. An enum without parameters is
    // written `E<>`, yet becomes plain `E` once it has a where clause.
    const Case cases[] = {
        // No parameter, or one lifetime: the first lifetime alone.
        {"enum E { A(u8) }", {"<'__tavrin_lifetime>", kDefault, "<>", "<>", ""}, false},
        {"enum E<> { A(u8) }", {"<'__tavrin_lifetime>", kDefault, "<>", "<>", ""}, false},
        {"enum E<'a> { A(u8) }", {"<'a>", "'a", "<'a>", "<'a>", ""}, false},
        {"enum E<'a,> { A(u8) }", {"<'a>", "'a", "<'a>", "<'a>", ""}, false},
        {"enum E<'a: 'static> { A(u8) }", {"<'a>", "'a", "<'a>", "<'a>", ""}, false},
        // Anything else: every parameter, the default lifetime in front of
        // the decoding impls' parameters when the enum has none.
        {"enum E<'a, 'b: 'a> { A(u8) }", {"<'a, 'b: 'a>", "'a", "<'a, 'b: 'a>", "<'a, 'b>", ""}, false},
        {"enum E<#[cfg(all())] 'x: 'static, T: Clone = u8, const N: usize> where T: Copy { A(u8) }",
         {"<#[cfg(all())] 'x: 'static, T: Clone, const N: usize>", "'x",
          "<#[cfg(all())] 'x: 'static, T: Clone, const N: usize>", "<'x, T, N>", "where T: Copy"}, true},
        {"enum E<T> where T: Copy { A(u8) }",
         {"<'__tavrin_lifetime, T>", kDefault, "<T>", "<T>", "where T: Copy"}, true},
        {"enum E<'a> where u8: Copy { A(u8) }", {"<'a>", "'a", "<'a>", "<'a>", "where u8: Copy"}, false},
        {"enum E where u8: Copy { A(u8) }", {"<'__tavrin_lifetime>", kDefault, "", "", "where u8: Copy"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Derived d(c.decl);
        ASSERT_TRUE(d.model) << d.model.error().message;
        // The same `generic` flag leaves out the constant for the enum and for its box. Both must
        // be missing together, or the token comparison fails.
        EXPECT_TRUE(same_tokens(
            d.model->to_tokens(),
            impls(c.headers, "E", "<u8 as ::tavrin::FixedTag>::TAG",
                  "<u8 as ::tavrin::FixedTag>::TAG => { *variant_name = \"A\"; Ok(Self::A(reader.decode()?)) },",
                  "Self::A(variant) => variant.encode_value(encoder),",
                  "Self::A(_) => <u8 as ::tavrin::FixedTag>::TAG,") +
                (c.generic ? "" : decode_tags(c.headers, "E", {"<u8 as ::tavrin::FixedTag>::TAG"})) +
                boxed(c.headers, "E", c.generic)));
    }
}

// No tag starts a value of an enum without variants, and a reference to
// one is matched through the place it points at.
TEST(DeriveChoice, NoVariantsDecodeNothing) {
    // Written out by hand because `impls` has a `matches!` and a named closure parameter, and
    // neither appears here: `can_decode` is plain `false` and the closure takes `_`, as there is
    // no arm to set a name. The decoder still peeks at the tag, so it can report which one it met.
    // The tag set is `of_all(&[])`.
    Derived d("enum Never {}");
    ASSERT_TRUE(d.model) << d.model.error().message;
    EXPECT_TRUE(same_tokens(
        d.model->to_tokens(),
        "#[automatically_derived] impl<'__tavrin_lifetime> ::tavrin::Choice<'__tavrin_lifetime> for Never<>"
        " { fn can_decode(_: ::tavrin::Tag) -> bool { false } }"
        " #[automatically_derived] impl<'__tavrin_lifetime> ::tavrin::Decode<'__tavrin_lifetime> for Never<>"
        " { fn decode<R: ::tavrin::Reader<'__tavrin_lifetime>>(reader: &mut R) -> ::tavrin::Result<Self> {"
        " use tavrin::Reader as _; ::tavrin::decode_choice(\"Never\", |_| match reader.peek_tag()? {"
        " actual => Err(tavrin::ErrorKind::TagUnexpected { expected: None, actual }.into()), }) } }"
        " #[automatically_derived] impl<> ::tavrin::EncodeValue for Never<>"
        " { fn encode_value(&self, encoder: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> { match *self { } } }"
        " #[automatically_derived] impl<> ::tavrin::Tagged for Never<>"
        " { fn tag(&self) -> ::tavrin::Tag { match *self { } } }" +
            decode_tags("", "Never", {}) + boxed("'__tavrin_lifetime", "", "Never")));
}

// A tag that depends on the enum's type or const parameters cannot be a
// pattern: it is compared instead. Other tags stay patterns.
TEST(DeriveChoice, TagsOfParametersAreCompared) {
    // `T` and `Wrapper<N>` depend on parameters and `bool` does not, so one enum shows both forms
    // side by side.
    Derived d("enum E<T, const N: usize> { A(T), B(bool), D(Wrapper<N>) }");
    ASSERT_TRUE(d.model) << d.model.error().message;
    std::string text = compact(d.model->to_tokens());
    // The pattern tags are gathered into one `matches!` and the compared ones follow with `||`.
    // The order here is therefore B, A, D and not the order of declaration.
    EXPECT_NE(text.find("fncan_decode(tag:::tavrin::Tag)->bool{matches!(tag,<boolas::tavrin::FixedTag>::TAG)"
                        "||tag==<Tas::tavrin::FixedTag>::TAG||tag==<Wrapper<N>as::tavrin::FixedTag>::TAG}"),
              std::string::npos)
        << text;
    // The decoder cannot regroup its arms like that, as each one reads a different variant. They
    // stay in declaration order, and the arm for `A` becomes a binding with a guard, `tag if tag
    // == ...`.
    EXPECT_NE(text.find("{tagiftag==<Tas::tavrin::FixedTag>::TAG=>{*variant_name=\"A\";Ok(Self::A(reader.decode()?))},"
                        "<boolas::tavrin::FixedTag>::TAG=>{*variant_name=\"B\";Ok(Self::B(reader.decode()?))},"),
              std::string::npos)
        << text;
}

// The decoder's type parameter and reader stay as written unless the enum
// names them too.
TEST(DeriveChoice, WrittenNamesStepAsideForTheEnums) {
    // One enum with text that must appear in the output and text that must not. Searching for both
    // shows that a name was changed where it clashes and that the unrelated one was left alone.
    struct Case {
        const char* decl;
        const char* present;  // compact text
        const char* absent;   // nowhere, the decoder of `Box<E>` included
    };
    // A clashing name gets a trailing underscore: `R` becomes `R_`, `reader` becomes `reader_`.
    // Using a type called `R` is enough, it need not be a parameter. Each name moves on its own,
    // so `default = "reader"` renames the argument while the type parameter stays `R`. Without the
    // change, a call such as `reader()` or `variant_name()` in the DEFAULT closure would mean the
    // decoder's local and not the user's function.
    const Case cases[] = {
        {R"~(enum E<R> { #[asn1(context_specific = "0")] A(R) })~", "fndecode<R_:::tavrin::Reader<", "fndecode<R:"},
        {"enum E { A(R) }", "fndecode<R_:::tavrin::Reader<'__tavrin_lifetime>>(reader:&mutR_)", "fndecode<R:"},
        {R"~(enum E { #[asn1(default = "reader")] A(u8) })~",
         "(reader_:&mutR)->::tavrin::Result<Self>{usetavrin::Readeras_;"
         "::tavrin::decode_choice(\"E\",|variant_name|matchreader_.peek_tag()?", "fndecode<R_"},
        {"enum E { A(u8) }", "fndecode<R:::tavrin::Reader<'__tavrin_lifetime>>(reader:&mutR)", "fndecode<R_"},
        // The local that names the variant being read, for a DEFAULT function of its name.
        {R"~(enum E { #[asn1(default = "variant_name")] A(u8) })~",
         "::tavrin::decode_choice(\"E\",|variant_name_|matchreader.peek_tag()?{"
         "<u8as::tavrin::FixedTag>::TAG=>{*variant_name_=\"A\";"
         "Ok(Self::A(Option::<>::decode(reader)?.unwrap_or_else(||variant_name())))},", "fndecode<R_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Derived d(c.decl);
        ASSERT_TRUE(d.model) << d.model.error().message;
        std::string text = compact(d.model->to_tokens());
        EXPECT_NE(text.find(c.present), std::string::npos) << text;
        EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
}

// Tags from types are compared only when the user's crate builds (see
// tag_clash_test.cpp), so the derive itself accepts `First` and `Third`.
TEST(DeriveChoice, ArmsInDeclarationOrderAndSameTagsAccepted) {
    // `First` and `Third` are both `bool` and so share a tag, with a tagged variant between them
    // to make the order visible.
    Derived d(R"~(enum E<'a> {
        First(bool),
        #[asn1(context_specific = "3")] Second(Foo<'a>),
        Third(bool),
    })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    ASSERT_EQ(d.model->variants.size(), 3u);
    const std::string out = compact(d.model->to_tokens());
    const std::string bool_tag = "<boolas::tavrin::FixedTag>::TAG";
    // `constructed` is true because a tagged variant is EXPLICIT unless told otherwise. The comma
    // before the closing brace is part of what the derive writes, so the search text needs it.
    const std::string cs3 = "::tavrin::Tag::ContextSpecific{constructed:true,number:::tavrin::TagNumber::N3,}";
    // The shared tag is listed twice, at the first and third place: the derive does not merge
    // equal patterns.
    EXPECT_NE(out.find("matches!(tag," + bool_tag + "|" + cs3 + "|" + bool_tag + ")"), std::string::npos) << out;
    for (const char* arm : {"Self::First(_)", "Self::Second(_)", "Self::Third(_)"}) {
        EXPECT_NE(out.find(arm), std::string::npos) << arm;
    }
    // `Ok(Self::` is found in decode arms only, so these offsets compare the arms of the decoder
    // and not those of the encoder or of `tag`.
    EXPECT_LT(out.find("Ok(Self::First("), out.find("Ok(Self::Second("));
    EXPECT_LT(out.find("Ok(Self::Second("), out.find("Ok(Self::Third("));
}

// Looks at the spacing flag of the tokens, which a comparison of text would not single out. The
// two enums cover the default lifetime and one that the enum declares.
TEST(DeriveChoice, ReaderBoundEndsInOneJoinedPair) {
    for (const char* decl : {"enum E { A(u8) }", "enum E<'a> { A(Foo<'a>) }"}) {
        SCOPED_TRACE(decl);
        Derived d(decl);
        ASSERT_TRUE(d.model);
        TokenStream out = d.model->to_tokens();
        std::size_t i = 0;
        while (i < out.size() && !out[i].is_ident("Reader")) ++i;
        // Fails when no `Reader` was found, since `i` then equals the size, and also makes sure
        // that `i + 5`, the furthest index read below, exists. The first `Reader` is the one in
        // the bound of `decode`; the `use` line comes later, in the body.
        ASSERT_LT(i + 5, out.size());
        // `Reader` `<` `'` lifetime `>` `>`
        EXPECT_TRUE(out[i + 1].is_punct('<'));
        // A lifetime is two tokens, the quote and then its name, which is why the first closing
        // bracket is at `i + 4`.
        EXPECT_TRUE(out[i + 2].is_punct('\''));
        EXPECT_TRUE(out[i + 4].is_punct('>'));
        EXPECT_TRUE(out[i + 4].joint) << "`>>` after the lifetime must be one joined pair";
        EXPECT_TRUE(out[i + 5].is_punct('>'));
    }
}

// Tests spans from both sides: a token that points into the source must point at its own text, and
// names written by the user must point into the source. The spans let the compiler show its errors
// at the user's code.
TEST(DeriveChoice, SplicedTokensKeepTheirSpans) {
    // A tagged variant names no type; a path-form variant its own.
    Derived d(R"~(enum Name<'n, 'm> { #[asn1(context_specific = "1")] Tagged(Inner<'n>), Plain(my::Path) })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    TokenStream out = d.model->to_tokens();
    for (const Token& t : out) {
        if (t.span == kCallSite || t.kind == TokenKind::Open || t.kind == TokenKind::Close) continue;
        // The tag check's call `clash.choice(...)` is spanned at the
        // alternative it would report, so that the compiler points there.
        bool check_token = t.text == "clash" || t.text == "." || t.text == "choice";
        // These tokens point at `Plain` while their own text is `clash`, `.` or `choice`, so the
        // equality below would fail for them. Only that variant needs the exception, as `Tagged`
        // takes its tag from the attribute.
        if (d.src.text_of(t.span) == "Plain" && check_token) continue;
        EXPECT_EQ(d.src.text_of(t.span), t.text);
    }
    // The loop above would also pass if each token were at the call site, so here each name must
    // be found at least once with a real span. `n` and `m` stand without a quote because the quote
    // is a token of its own. `Inner` is not listed, as the decoder leaves the type of a tagged
    // variant to inference with `explicit::<>`.
    for (const char* name : {"Name", "n", "m", "Tagged", "Plain", "my", "Path"}) {
        bool found = false;
        for (const Token& t : out) found = found || (t.span != kCallSite && d.src.text_of(t.span) == name);
        EXPECT_TRUE(found) << name;
    }
    // Template words are at the call site, the default lifetime too.
    Derived e("enum E { A(u8) }");
    ASSERT_TRUE(e.model);
    for (const Token& t : e.model->to_tokens()) {
        if (t.is_ident("__tavrin_lifetime") || t.is_ident("matches") || t.is_ident("tavrin")) {
            EXPECT_EQ(t.span, kCallSite) << t.text;
        }
    }
}

// Pins the message, the place and the precedence of errors. Many rows hold two faults at once, and
// the one expected is the one that must be found first.
TEST(DeriveChoice, Errors) {
    struct Case {
        const char* decl;
        const char* message;
        // The source text that the error's span must cover, or `<call site>` for an error that
        // points at no part of the source.
        const char* covered;
        // Which match of `covered` is meant, counted from 0. In the row with two `type` keys it is
        // 1, because the second key is the duplicate.
        int occurrence;
    };
    const char* kKind = "can't derive `Choice` on this type: only `enum` types are allowed";
    const char* kExtensible = "`extensible` is not allowed on CHOICE";
    const char* kShape = "enum variant must be a 1-element tuple struct";
    const char* kImplicit = "implicit tagging requires a `tag_number`";
    const char* kNoType = "no #[asn1(type=...)] specified for enum variant";
    // Taken together the rows fix an order: the kind of item, the item's attributes, then one
    // variant after another. Within a variant come its attributes, `extensible`, the shape, the
    // missing tag number and last the type. Since variants are finished one by one, `A(u8), B,
    // #[asn1(bad = "x")] C(u8)` reports the shape of `B` and not the bad attribute of `C`.
    const Case cases[] = {
        {"struct S { x: u8 }", kKind, "S", 0},
        {"union U { x: u8 }", kKind, "U", 0},
        // The kind comes before the item's attributes.
        {R"~(#[asn1(tag_mode = "bogus")] struct S;)~", kKind, "S", 0},
        // Item attributes before any variant.
        {R"~(#[asn1(type = "UTF8String")] enum E { A })~", "invalid `asn1` attribute (valid options are `tag_mode`)",
         "type", 0},
        {R"~(#[asn1(tag_mode = "Implicit")] enum E { A })~", "error parsing attribute", "tag_mode", 0},
        // Variant attribute errors pass through unchanged.
        {R"~(enum E { #[asn1(context_specific = "31")] A(u8) })~", "error parsing attribute", "context_specific", 0},
        {R"~(enum E { #[asn1(type = "UTF8String", type = "UTCTime")] A(u8) })~", "duplicate ASN.1 `type` attribute",
         "type", 1},
        {R"~(enum E { #[asn1(tag = "0")] A(u8) })~",
         "unknown field-level `asn1` attribute (valid options are `context_specific`, `type`)", "tag", 0},
        {R"~(enum E { #[asn1] A(u8) })~", "expected attribute arguments in parentheses: #[asn1(...)]", "#[asn1]", 0},
        // `extensible`, at the variant's name, before the shape.
        {R"~(enum E { #[asn1(extensible = "true")] Ext })~", kExtensible, "Ext", 0},
        {R"~(enum E { #[asn1(context_specific = "0", extensible = "true")] Ext(u8) })~", kExtensible, "Ext", 0},
        // The shape, before the tag.
        {"enum E { Unit }", kShape, "Unit", 0},
        {"enum E { Empty() }", kShape, "Empty", 0},
        {"enum E { Named { x: Foo } }", kShape, "Named", 0},
        {"enum E { Two(A, B) }", kShape, "Two", 0},
        {R"~(#[asn1(tag_mode = "IMPLICIT")] enum E { Unit })~", kShape, "Unit", 0},
        // IMPLICIT without a tag number, at the call site, before the type check.
        {R"~(#[asn1(tag_mode = "IMPLICIT")] enum E { A(u8) })~", kImplicit, "<call site>", 0},
        {R"~(#[asn1(tag_mode = "IMPLICIT")] enum E { #[asn1(type = "UTCTime")] A(UtcTime) })~", kImplicit,
         "<call site>", 0},
        {R"~(enum E { #[asn1(tag_mode = "IMPLICIT")] A(&'static [u8]) })~", kImplicit, "<call site>", 0},
        // A type that is no path, without `type` or a tag number.
        {"enum E { Bytes(&'a [u8]) }", kNoType, "Bytes", 0},
        {"enum E { Arr([u8; 4]) }", kNoType, "Arr", 0},
        {"enum E { Tuple((A, B)) }", kNoType, "Tuple", 0},
        {"enum E { Dyn(dyn Trait) }", kNoType, "Dyn", 0},
        // Variants in declaration order; the first faulty one is reported.
        {R"~(enum E { A(u8), B, #[asn1(bad = "x")] C(u8) })~", kShape, "B", 0},
        {R"~(enum E { A(&'a [u8]), #[asn1(extensible = "true")] B(u8) })~", kNoType, "A", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Derived d(c.decl);
        ASSERT_FALSE(d.model);
        EXPECT_TRUE(is_error(d.src, d.model.error(), c.message, c.covered, c.occurrence));
    }
}

// `derive_choice` returns tokens in both outcomes, so a failure has to travel as a
// `compile_error!` call that the user's compiler then reports.
TEST(DeriveChoice, EntryPointReportsTheError) {
    Source src("struct S;");
    TokenStream out = derive_choice(src.tokens());
    EXPECT_TRUE(same_tokens(
        out, R"~(::core::compile_error! { "can't derive `Choice` on this type: only `enum` types are allowed" })~"));
    Source ok("enum E { A(u8) }");
    TokenStream emitted = derive_choice(ok.tokens());
    ASSERT_FALSE(emitted.empty());
    // `rfind` with position 0 can match only at the very start, which makes this a test for a
    // prefix. With one variant there is no or-pattern, so no `allow` attribute comes before
    // `#[automatically_derived]`.
    EXPECT_EQ(compact(emitted).rfind("#[automatically_derived]impl", 0), 0u) << compact(emitted);
}

// ---- variants ----------------------------------------------------------

// One variant in an enum with `enum_attrs`, and its four pieces.
TEST(ChoiceVariant, TagAndArms) {
    // The attributes are split so that a row can set the tag mode on the enum, on the variant or
    // on both. An arm given as `nullptr` is not compared in that row.
    struct Case {
        const char* enum_attrs;
        const char* variant;
        const char* tag;
        const char* decode_arm;
        const char* encode_arm;
    };
    // Some differences are easy to miss. `explicit` takes a reader and a number, while `implicit`
    // takes the `constructed` flag as a third argument. For encoding, UTCTime and BIT STRING
    // convert with `try_from(variant)?`, but PrintableString, OCTET STRING and UTF8String use
    // `new(variant)?`. Under a context-specific tag the converted value is passed by reference, as
    // `value: &...`. A variant's own `tag_mode` wins over the enum's.
    const Case cases[] = {
        {"", "V(UtcTime)", "<UtcTime as ::tavrin::FixedTag>::TAG",
         "<UtcTime as ::tavrin::FixedTag>::TAG => { *variant_name = \"V\"; Ok(Self::V(reader.decode()?)) },",
         "Self::V(variant) => variant.encode_value(encoder),"},
        {"", R"~(#[asn1(type = "UTCTime")] V(UtcTime))~", "::tavrin::Tag::UtcTime",
         "::tavrin::Tag::UtcTime => { *variant_name = \"V\"; Ok(Self::V(::tavrin::asn1::UtcTime::decode(reader)?.try_into()?)) },",
         "Self::V(variant) => ::tavrin::asn1::UtcTime::try_from(variant)?.encode_value(encoder),"},
        // Measured as what is written: BIT STRING content has a leading octet.
        {"", R"~(#[asn1(type = "BIT STRING")] V(&'a [u8]))~", "::tavrin::Tag::BitString",
         "::tavrin::Tag::BitString => { *variant_name = \"V\"; Ok(Self::V(::tavrin::asn1::BitStringRef::decode(reader)?.try_into()?)) },",
         "Self::V(variant) => ::tavrin::asn1::BitStringRef::try_from(variant)?.encode_value(encoder),"},
        // EXPLICIT: the element is constructed, whatever `constructed` says.
        {"", R"~(#[asn1(context_specific = "0")] V(Foo))~",
         "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N0, }",
         "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N0, } => { *variant_name = \"V\"; Ok(Self::V(::tavrin::field::explicit::<>(reader, ::tavrin::TagNumber::N0)?)) },",
         "Self::V(variant) => ::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N0,"
         " tag_mode: ::tavrin::TagMode::Explicit, value: variant, }.encode_value(encoder),"},
        {"", R"~(#[asn1(context_specific = "0", constructed = "true")] V(Foo))~",
         "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N0, }", nullptr, nullptr},
        {R"~(#[asn1(tag_mode = "IMPLICIT")])~", R"~(#[asn1(context_specific = "1", tag_mode = "EXPLICIT")] V(Foo))~",
         "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N1, }", nullptr, nullptr},
        // IMPLICIT: constructed only when written so.
        {"", R"~(#[asn1(context_specific = "0", tag_mode = "IMPLICIT")] V(Foo))~",
         "::tavrin::Tag::ContextSpecific { constructed: false, number: ::tavrin::TagNumber::N0, }",
         "::tavrin::Tag::ContextSpecific { constructed: false, number: ::tavrin::TagNumber::N0, } => { *variant_name = \"V\"; Ok(Self::V(::tavrin::field::implicit::<>(reader, ::tavrin::TagNumber::N0, false)?)) },",
         "Self::V(variant) => ::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N0,"
         " tag_mode: ::tavrin::TagMode::Implicit, value: variant, }.encode_value(encoder),"},
        {R"~(#[asn1(tag_mode = "IMPLICIT")])~", R"~(#[asn1(context_specific = "30", constructed = "true")] V(Seq))~",
         "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N30, }", nullptr,
         "Self::V(variant) => ::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N30,"
         " tag_mode: ::tavrin::TagMode::Implicit, value: variant, }.encode_value(encoder),"},
        // A tagged value with a type keyword is written and measured as that type.
        {"", R"~(#[asn1(context_specific = "2", type = "PrintableString")] V(String))~",
         "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N2, }",
         "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N2, } => { *variant_name = \"V\"; Ok(Self::V(::tavrin::field::explicit::<::tavrin::asn1::PrintableStringRef>(reader, ::tavrin::TagNumber::N2)?.try_into()?)) },",
         "Self::V(variant) => ::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N2,"
         " tag_mode: ::tavrin::TagMode::Explicit, value: &::tavrin::asn1::PrintableStringRef::new(variant)?, }"
         ".encode_value(encoder),"},
        {"", R"~(#[asn1(context_specific = "3", tag_mode = "IMPLICIT", type = "OCTET STRING")] V(&'a [u8]))~",
         "::tavrin::Tag::ContextSpecific { constructed: false, number: ::tavrin::TagNumber::N3, }", nullptr,
         "Self::V(variant) => ::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N3,"
         " tag_mode: ::tavrin::TagMode::Implicit, value: &::tavrin::asn1::OctetStringRef::new(variant)?, }"
         ".encode_value(encoder),"},
        // `optional` and `default` only change the decoder.
        {"", R"~(#[asn1(context_specific = "4", optional = "true")] V(Option<u8>))~",
         "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N4, }",
         "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N4, } => { *variant_name = \"V\"; Ok(Self::V(::tavrin::field::explicit_optional::<>(reader, ::tavrin::TagNumber::N4)?)) },",
         nullptr},
        {"", R"~(#[asn1(default = "Default::default")] V(Foo))~", "<Foo as ::tavrin::FixedTag>::TAG",
         "<Foo as ::tavrin::FixedTag>::TAG => { *variant_name = \"V\"; Ok(Self::V(Option::<>::decode(reader)?.unwrap_or_else(|| Default::default()))) },",
         "Self::V(variant) => variant.encode_value(encoder),"},
        // An EXPLICIT variant of an IMPLICIT enum takes its tag from its type.
        {R"~(#[asn1(tag_mode = "IMPLICIT")])~", R"~(#[asn1(tag_mode = "EXPLICIT", type = "UTF8String")] V(&'a str))~",
         "::tavrin::Tag::Utf8String", nullptr,
         "Self::V(variant) => ::tavrin::asn1::Utf8StringRef::new(variant)?.encode_value(encoder),"},
        // Path forms, copied as written; a discriminant plays no part.
        {"", "V(Option<Foo>) = 3", "<Option<Foo> as ::tavrin::FixedTag>::TAG", nullptr, nullptr},
        {"", "V(asn1::Any<'a>)", "<asn1::Any<'a> as ::tavrin::FixedTag>::TAG", nullptr, nullptr},
        {"", "V(::x::y::Z)", "<::x::y::Z as ::tavrin::FixedTag>::TAG", nullptr, nullptr},
        // A qualified type keeps its `<T as Trait>`: without it the path is
        // an ambiguous associated type.
        {"", "V(<T as Trait>::Assoc)", "<<T as Trait>::Assoc as ::tavrin::FixedTag>::TAG", nullptr, nullptr},
    };
    // The enum's attributes must come before the `enum` keyword. The finished text also serves as
    // the trace, so a failure shows the exact input.
    for (const Case& c : cases) {
        std::string decl = std::string(c.enum_attrs) + " enum E { " + c.variant + " }";
        SCOPED_TRACE(decl);
        Derived d(decl);
        ASSERT_TRUE(d.model) << d.model.error().message;
        ASSERT_EQ(d.model->variants.size(), 1u);
        const ChoiceVariant& v = d.model->variants.front();
        EXPECT_TRUE(same_tokens(v.tag.to_tokens(), c.tag));
        if (c.decode_arm) {
            EXPECT_TRUE(same_tokens(v.to_decode_tokens(), c.decode_arm));
        }
        if (c.encode_arm) {
            EXPECT_TRUE(same_tokens(v.to_encode_value_tokens(), c.encode_arm));
        }
        // Checked for each row, as it needs nothing beyond `tag`. The same text stands as a
        // pattern in the decode arm and as the resulting value here.
        EXPECT_TRUE(same_tokens(v.to_tagged_tokens(), "Self::V(_) => " + std::string(c.tag) + ","));
    }
}

// `tag()` and `path()` return pointers, and for each variant here exactly one of them is set: a
// `type` keyword gives a tag, a bare type gives a path.
TEST(ChoiceVariant, TagFormAndPathForm) {
    Derived d(R"~(enum E { #[asn1(type = "IA5String")] A(String), B(Foo) })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    const TagOrPath& a = d.model->variants.at(0).tag;
    const TagOrPath& b = d.model->variants.at(1).tag;
    // Must stop the test on failure, since `a.tag()` is dereferenced just below.
    ASSERT_NE(a.tag(), nullptr);
    EXPECT_EQ(a.path(), nullptr);
    EXPECT_EQ(a.tag()->kind, Tag::Kind::Universal);
    EXPECT_EQ(a.tag()->universal, Asn1Type::Ia5String);
    ASSERT_NE(b.path(), nullptr);
    EXPECT_EQ(b.tag(), nullptr);
    EXPECT_TRUE(same_tokens(*b.path(), "Foo"));
    // Without a one-field tuple shape there is no path to take.
    DeriveItem unit = test::parse_ok("enum E { U }");
    // Calls the conversion directly, because the derive would refuse `U` earlier with its message
    // about the shape. On its own the conversion reports the missing type instead.
    Result<TagOrPath> none = TagOrPath::try_from(unit.variants.at(0));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "no #[asn1(type=...)] specified for enum variant");
}

// `path_type` returns the range of the path, or an empty range when the type is not a path as a
// whole.
TEST(PathType, WhichTypesArePaths) {
    struct Case {
        const char* type;
        const char* path;  // nullptr: not a path type
    };
    // The path has to use up all the tokens: `m!(u8)` and `Foo + Send` begin like paths but go on,
    // and `Foo<u8`, `a::` and `Fn() ->` stop too soon. In `Box<dyn Fn(u8) -> Vec<u8>>` the `>` of
    // the arrow must not count as a closing bracket, or the path would end too early. `<T as
    // Trait>` needs a further segment to name a type.
    const Case cases[] = {
        {"UtcTime", "UtcTime"},
        {"asn1::Any<'a>", "asn1::Any<'a>"},
        {"::tavrin::asn1::UtcTime", "::tavrin::asn1::UtcTime"},
        {"Option<Vec<u8>>", "Option<Vec<u8>>"},
        {"Vec::<u8>", "Vec::<u8>"},
        {"Box<dyn Fn(u8) -> Vec<u8>>", "Box<dyn Fn(u8) -> Vec<u8>>"},
        {"Fixed<{ N + 1 }, 3>", "Fixed<{ N + 1 }, 3>"},
        {"<T as Trait>::Assoc", "<T as Trait>::Assoc"},
        {"<<T as A>::B as C>::D<'x>", "<<T as A>::B as C>::D<'x>"},
        {"<T>::Assoc", "<T>::Assoc"},
        {"Self", "Self"},
        {"crate::a::B", "crate::a::B"},
        {"r#type", "r#type"},
        {"FnOnce() -> u8", "FnOnce() -> u8"},
        {"&'a [u8]", nullptr},
        {"&mut Foo", nullptr},
        {"[u8; 4]", nullptr},
        {"[u8]", nullptr},
        {"(A, B)", nullptr},
        {"(Foo)", nullptr},
        {"()", nullptr},
        {"dyn Trait", nullptr},
        {"impl Trait", nullptr},
        {"fn(u8) -> u8", nullptr},
        {"unsafe fn()", nullptr},
        {"for<'a> fn(&'a u8)", nullptr},
        {"*const u8", nullptr},
        {"!", nullptr},
        {"_", nullptr},
        {"m!(u8)", nullptr},
        {"Foo + Send", nullptr},
        {"<T as Trait>", nullptr},
        {"Foo<u8", nullptr},
        {"a::", nullptr},
        {"Fn() ->", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TokenStream type = test::tokens_of(c.type);
        TokenRange path = path_type(TokenRange(type));
        if (c.path == nullptr) {
            EXPECT_TRUE(path.empty()) << to_string(path);
        } else {
            EXPECT_TRUE(same_tokens(path, c.path));
        }
        // A `macro_rules!` fragment arrives in invisible groups, seen through.
        TokenStream grouped = test::invisible_group(test::invisible_group(type));
        // Two groups, one inside the other, so that removing a single layer is not enough. The
        // result must be the bare path, with neither group left around it.
        TokenRange inner = path_type(TokenRange(grouped));
        EXPECT_EQ(inner.empty(), c.path == nullptr);
        if (c.path != nullptr) {
            EXPECT_TRUE(same_tokens(inner, c.path));
        }
    }
    // A group that covers only part of the type is not seen through.
    TokenStream partial = test::invisible_group(test::tokens_of("Foo"));
    // The group holds only `Foo` and `+ Send` follows outside it. Opening the group and taking
    // `Foo` would drop the rest of the type, so the expected result is empty, as for the plain
    // `Foo + Send` above.
    append(partial, test::tokens_of("+ Send"));
    EXPECT_TRUE(path_type(TokenRange(partial)).empty());
}

}  // namespace
}  // namespace tavrin
