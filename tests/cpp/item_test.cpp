/*
 * Checks how a `struct`, `enum` or `union` declaration is read into a DeriveItem, and which
 * message and place a malformed one yields. Source text goes through `parse_ok` when only the
 * result matters, and through a Source and `test::parse` when spans or an error must be traced
 * back to the text. Invisible groups and broken delimiters are put together as token streams by
 * hand and go straight to `parse_item`. Parsed parts are token ranges with an exclusive end, so
 * `end - 1` is the last token; they are compared by tokens or in a compact form without spaces.
 * Counts are asserted before elements are indexed, since a failed ASSERT leaves the test while a
 * failed EXPECT goes on.
 */
#include "syntax/item.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"
#include "syntax/error.hpp"

namespace tavrin {
namespace {

using test::compact;
using test::parse_ok;
using test::same_tokens;
using test::Source;

// The input holds seven attributes on six lines, because the doc comment counts as an attribute
// and the last attribute line carries two. Together they cover the three styles (name-value, list
// and bare path) and the three list delimiters.
TEST(Item, OuterAttributesInOrder) {
    Source src(
        "/// Docs.\n"
        "#[asn1(type = \"UTF8String\")]\n"
        "#[derive(Sequence)]\n"
        "#[a::b = 1 + 2]\n"
        "#[::core::flag]\n"
        "#[list[x]] #[brace{y}]\n"
        "pub struct S;");
    Result<DeriveItem> r = test::parse(src);
    ASSERT_TRUE(r) << r.error().message;
    AttrList a = r->attrs;
    ASSERT_EQ(a.size(), 7u);

    // A doc comment reads as if it were `#[doc = " Docs."]`: the text after the slashes becomes a
    // string literal that keeps its leading space.
    EXPECT_TRUE(a[0].path_is("doc"));
    EXPECT_EQ(a[0].style, AttrStyle::NameValue);
    EXPECT_TRUE(same_tokens(a[0].args, "\" Docs.\""));
    // The tokens made from a doc comment have no text of their own, yet their spans must still
    // lead back to the comment as it was written.
    EXPECT_EQ(src.text_between(a[0].tokens.begin->span, (a[0].tokens.end - 1)->span), "/// Docs.");

    EXPECT_TRUE(a[1].path_is("asn1"));
    EXPECT_EQ(a[1].style, AttrStyle::List);
    EXPECT_EQ(a[1].delim, Delim::Paren);
    EXPECT_TRUE(same_tokens(a[1].args, "type = \"UTF8String\""));
    // `args` leaves out the delimiters, so the closing one is kept separately as a span; it gives
    // an error about missing arguments a place to point at even when the list is empty.
    EXPECT_EQ(src.text_of(a[1].args_end), ")");
    EXPECT_EQ(src.text_between(a[1].range().begin->span, (a[1].range().end - 1)->span),
              "#[asn1(type = \"UTF8String\")]");

    EXPECT_TRUE(a[2].path_is("derive"));
    EXPECT_FALSE(a[2].path_is("asn1"));

    // `path_is` matches a path of one segment as a whole, so the last segment of `a::b` is not
    // enough to match `b`.
    EXPECT_FALSE(a[3].path_is("b"));
    EXPECT_TRUE(same_tokens(a[3].path, "a::b"));
    EXPECT_EQ(a[3].style, AttrStyle::NameValue);
    // The value after `=` is kept as plain tokens and may be an expression; nothing at this level
    // asks for a literal.
    EXPECT_TRUE(same_tokens(a[3].args, "1 + 2"));

    // A leading `::` belongs to the path and is kept.
    EXPECT_TRUE(same_tokens(a[4].path, "::core::flag"));
    EXPECT_EQ(a[4].style, AttrStyle::Path);
    EXPECT_TRUE(a[4].args.empty());

    EXPECT_EQ(a[5].delim, Delim::Bracket);
    EXPECT_TRUE(same_tokens(a[5].args, "x"));
    EXPECT_EQ(a[6].delim, Delim::Brace);
    EXPECT_TRUE(same_tokens(a[6].args, "y"));
}

// Each spelling is used twice, in front of the item and in front of its field, so both places must
// accept the same forms. The empty row shows that no visibility gives an empty range, not an
// error.
TEST(Item, Visibility) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"pub", "pub"},
        {"pub(crate)", "pub(crate)"},
        {"pub(self)", "pub(self)"},
        {"pub(super)", "pub(super)"},
        {"pub(in crate::a::b)", "pub(in crate::a::b)"},
        {"pub(in super)", "pub(in super)"},
        {"crate", "crate"},
    };
    for (const auto& [vis, expected] : cases) {
        std::string src = std::string(vis) + " struct S { " + vis + " f: u8 }";
        DeriveItem item = parse_ok(src);
        EXPECT_TRUE(same_tokens(item.vis, expected)) << src;
        ASSERT_EQ(item.fields.fields.size(), 1u) << src;
        EXPECT_TRUE(same_tokens(item.fields.fields[0].vis, expected)) << src;
    }
}

// In a tuple struct a parenthesised type after `pub` is the type, not a
// restriction, and `crate::` starts a path.
TEST(Item, TupleFieldsThatLookLikeVisibility) {
    // The parentheses after `pub` are a restriction only if their content reads as one: `(crate)`
    // and `(in a)` do, while `(u8, u16)` and `(crate::B)` are types. The second field has both, a
    // restriction followed by the unit type `()`.
    DeriveItem item = parse_ok("struct S(pub (u8, u16), pub(crate) (), crate::A, pub(in a) u8, pub (crate::B));");
    ASSERT_EQ(item.fields.style, FieldsStyle::Unnamed);
    const Vec<Field>& f = item.fields.fields;
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(compact(f[0].vis), "pub");
    EXPECT_EQ(compact(f[0].ty), "(u8,u16)");
    EXPECT_EQ(compact(f[1].vis), "pub(crate)");
    EXPECT_EQ(compact(f[1].ty), "()");
    EXPECT_EQ(compact(f[2].vis), "");
    EXPECT_EQ(compact(f[2].ty), "crate::A");
    // The compact form drops the space between `in` and `a`, hence `pub(ina)`.
    EXPECT_EQ(compact(f[3].vis), "pub(ina)");
    EXPECT_EQ(compact(f[4].vis), "pub");
    EXPECT_EQ(compact(f[4].ty), "(crate::B)");
}

TEST(Item, KindsAndFieldForms) {
    DeriveItem named = parse_ok("struct S { a: u8, pub b: Vec<u8>, }");
    EXPECT_EQ(named.kind, ItemKind::Struct);
    EXPECT_TRUE(named.ident.is_ident("S"));
    EXPECT_EQ(named.fields.style, FieldsStyle::Named);
    ASSERT_EQ(named.fields.fields.size(), 2u);
    EXPECT_TRUE(named.fields.fields[0].ident->is_ident("a"));
    EXPECT_TRUE(named.fields.fields[1].ident->is_ident("b"));
    EXPECT_EQ(compact(named.fields.fields[1].ty), "Vec<u8>");

    // Raw identifiers keep their `r#` prefix, so a lookup by name has to include it.
    DeriveItem raw = parse_ok("struct r#type { r#type: r#u8 }");
    EXPECT_TRUE(raw.ident.is_ident("r#type"));
    EXPECT_TRUE(raw.fields.fields[0].ident->is_ident("r#type"));

    DeriveItem tuple = parse_ok("struct S(u8, Vec<u8>);");
    EXPECT_EQ(tuple.fields.style, FieldsStyle::Unnamed);
    ASSERT_EQ(tuple.fields.fields.size(), 2u);
    EXPECT_FALSE(tuple.fields.fields[0].ident.has_value());

    // These forms all have no fields but differ in style: `S;` is Unit, `S {}` is Named and `S()`
    // is Unnamed. The style therefore comes from the delimiter and can't be worked out from an
    // empty field list.
    EXPECT_EQ(parse_ok("struct S;").fields.style, FieldsStyle::Unit);
    EXPECT_EQ(parse_ok("struct S {}").fields.style, FieldsStyle::Named);
    EXPECT_TRUE(parse_ok("struct S {}").fields.fields.empty());
    EXPECT_EQ(parse_ok("struct S();").fields.style, FieldsStyle::Unnamed);

    // A union keeps its fields in the same place as a struct; only `kind` tells them apart.
    DeriveItem un = parse_ok("pub union U { a: u8, b: u16 }");
    EXPECT_EQ(un.kind, ItemKind::Union);
    EXPECT_EQ(un.fields.fields.size(), 2u);

    DeriveItem e = parse_ok("enum E {}");
    EXPECT_EQ(e.kind, ItemKind::Enum);
    EXPECT_TRUE(e.variants.empty());
}

// Another field follows the type under test, so a type that ends too early or too late shows up as
// a wrong field count or a wrong second type.
TEST(Item, FieldTypesAreWholeTokenRuns) {
    // A comma ends a type only outside angle brackets: in `HashMap<K, Vec<V>>` the first comma is
    // at depth 1 and belongs to the type. The `>` of `->` must not count as a closing bracket, or
    // `fn() -> Vec<u8>` would drop below depth 0. In `Vec<Vec<Vec<u8>>>` the three joined `>` each
    // close one level.
    const std::pair<const char*, const char*> cases[] = {
        {"u8", "u8"},
        {"Vec<Vec<u8>>", "Vec<Vec<u8>>"},
        {"Vec<Vec<Vec<u8>>>", "Vec<Vec<Vec<u8>>>"},
        {"HashMap<K, Vec<V>>", "HashMap<K,Vec<V>>"},
        {"fn(u8, u16) -> u8", "fn(u8,u16)->u8"},
        {"fn() -> Vec<u8>", "fn()->Vec<u8>"},
        {"Box<dyn Fn(u8) -> Vec<u8>>", "Box<dynFn(u8)->Vec<u8>>"},
        {"Box<dyn Fn(A, B) -> C + Send>", "Box<dynFn(A,B)->C+Send>"},
        {"Option<<T as Trait>::Assoc>", "Option<<TasTrait>::Assoc>"},
        {"<T as Trait<U, V>>::Assoc", "<TasTrait<U,V>>::Assoc"},
        {"core::option::Option::<u8>", "core::option::Option::<u8>"},
        {"::tavrin::Any<'a>", "::tavrin::Any<'a>"},
        {"&'a [u8]", "&'a[u8]"},
        {"[u8; N]", "[u8;N]"},
        {"(u8, u16)", "(u8,u16)"},
        {"Foo<{ N + 1 }, 3>", "Foo<{N+1},3>"},
        {"Foo<-1>", "Foo<-1>"},
        {"for<'x> fn(&'x u8)", "for<'x>fn(&'xu8)"},
        {"impl Iterator<Item = u8>", "implIterator<Item=u8>"},
    };
    for (const auto& [ty, expected] : cases) {
        std::string src = std::string("struct S<'a> { f: ") + ty + ", g: u8 }";
        DeriveItem item = parse_ok(src);
        ASSERT_EQ(item.fields.fields.size(), 2u) << src;
        EXPECT_EQ(compact(item.fields.fields[0].ty), expected) << src;
        EXPECT_EQ(compact(item.fields.fields[1].ty), "u8") << src;

        // The same types are tried without a name and colon before them, where the parser must
        // first decide whether a visibility is present. `(u8, u16)` and `::tavrin::Any<'a>` must
        // not be mistaken for one.
        std::string tuple = std::string("struct S<'a>(") + ty + ", u8);";
        DeriveItem t = parse_ok(tuple);
        ASSERT_EQ(t.fields.fields.size(), 2u) << tuple;
        EXPECT_EQ(compact(t.fields.fields[0].ty), expected) << tuple;
    }
}

TEST(Item, FieldKeepsItsTokensAndSpans) {
    Source src("struct S { #[asn1(optional = \"true\")] pub field: Option<Vec<u8>>, next: u8 }");
    Result<DeriveItem> r = test::parse(src);
    ASSERT_TRUE(r) << r.error().message;
    const Field& f = r->fields.fields[0];
    ASSERT_EQ(f.attrs.size(), 1u);
    EXPECT_TRUE(f.attrs[0].path_is("asn1"));
    EXPECT_EQ(src.text_of(f.ident->span), "field");
    EXPECT_EQ(src.text_between(f.ty.begin->span, (f.ty.end - 1)->span), "Option<Vec<u8>>");
    // The field's own range starts at the `#` of its attribute and stops before the separating
    // comma, so it is wider than attributes, name or type taken alone.
    EXPECT_EQ(src.text_between(f.tokens.begin->span, (f.tokens.end - 1)->span),
              "#[asn1(optional = \"true\")] pub field: Option<Vec<u8>>");
}

// Parameters in the compact form `kind|attrs|name|:bounds|=default|,`.
std::string describe(const GenericParam& p) {
    // For example, `T: ?Sized + Clone = u8,` becomes `ty||T|:?Sized+Clone|=u8|,`, with an empty
    // slot where the attributes would be. Empty parts keep their bars, so a part stored in the
    // wrong member changes the string.
    const char* kind = p.kind == GenericKind::Lifetime ? "lt" : p.kind == GenericKind::Type ? "ty" : "const";
    std::string out = std::string(kind) + "|" + compact(p.attrs) + "|" + compact(p.const_kw) + compact(p.name);
    // The colon is printed from its own member, which keeps `T:` (`ty||T|:||`) distinct from `T`
    // (`ty||T|||`) although neither has bounds.
    out += "|" + compact(p.colon) + compact(p.bounds);
    // `default_value` holds only what follows the `=`, so the sign is added here and left out when
    // there is no default.
    out += "|" + (p.default_value.empty() ? std::string() : "=" + compact(p.default_value));
    out += p.comma ? "|," : "|";
    return out;
}

TEST(Item, GenericParameters) {
    struct Case {
        const char* generics;
        std::vector<std::string> params;
    };
    // An `=` starts a default only outside nested brackets: in `Iterator<Item = Vec<u8>>` it
    // belongs to the bound, while in `T: Copy=<X as Y>::Z` it ends the bound even though `<`
    // follows at once. Parameters stay in declaration order here, lifetimes after types included.
    const Case cases[] = {
        {"<'a>", {"lt||'a|||"}},
        {"<'a, 'b: 'a + 'c,>", {"lt||'a|||,", "lt||'b|:'a+'c||,"}},
        {"<T>", {"ty||T|||"}},
        {"<T:>", {"ty||T|:||"}},
        {"<T: ?Sized + Clone = u8, U>", {"ty||T|:?Sized+Clone|=u8|,", "ty||U|||"}},
        {"<T: Iterator<Item = Vec<u8>>>", {"ty||T|:Iterator<Item=Vec<u8>>||"}},
        {"<T: for<'a> Fn(&'a u8) -> u8>", {"ty||T|:for<'a>Fn(&'au8)->u8||"}},
        {"<F: Fn() -> Vec<u8>, G>", {"ty||F|:Fn()->Vec<u8>||,", "ty||G|||"}},
        {"<T = Box<dyn Fn() -> u8>>", {"ty||T||=Box<dynFn()->u8>|"}},
        {"<T: 'static + Default = <X as Y>::Z>", {"ty||T|:'static+Default|=<XasY>::Z|"}},
        {"<T: Copy=<X as Y>::Z, U>", {"ty||T|:Copy|=<XasY>::Z|,", "ty||U|||"}},
        {"<const N: usize>", {"const||constN|:usize||"}},
        {"<const N: usize = 3, const M: [u8; 2] = { [1, 2] }>",
         {"const||constN|:usize|=3|,", "const||constM|:[u8;2]|={[1,2]}|"}},
        {"<#[cfg(a)] 'a, #[cfg(b)] #[x] T, #[y] const N: u8>",
         {"lt|#[cfg(a)]|'a|||,", "ty|#[cfg(b)]#[x]|T|||,", "const|#[y]|constN|:u8||"}},
        {"<T, 'a, const N: u8, 'b>", {"ty||T|||,", "lt||'a|||,", "const||constN|:u8||,", "lt||'b|||"}},
    };
    for (const Case& c : cases) {
        std::string src = std::string("struct S") + c.generics + " {}";
        DeriveItem item = parse_ok(src);
        std::vector<std::string> got;
        for (const GenericParam& p : item.generics.params) got.push_back(describe(p));
        EXPECT_EQ(got, c.params) << src;
        EXPECT_TRUE(item.generics.lt.has_value()) << src;
        EXPECT_TRUE(item.generics.gt.has_value()) << src;
    }

    // `<>` and no list at all both give zero parameters; only the stored brackets tell them apart.
    DeriveItem empty = parse_ok("struct S<> {}");
    EXPECT_TRUE(empty.generics.params.empty());
    EXPECT_TRUE(empty.generics.lt && empty.generics.gt);

    DeriveItem none = parse_ok("struct S {}");
    EXPECT_FALSE(none.generics.lt || none.generics.gt);
    EXPECT_EQ(none.generics.first_lifetime(), nullptr);

    // First means first in declaration order among the lifetimes: `T` is passed over, and `'b`
    // wins over the later `'a`.
    DeriveItem two = parse_ok("struct S<T, 'b, 'a> {}");
    ASSERT_NE(two.generics.first_lifetime(), nullptr);
    EXPECT_EQ(compact(two.generics.first_lifetime()->name), "'b");
}

TEST(Item, WhereClauses) {
    struct Case {
        const char* src;
        bool has_where;
        const char* predicates;
        FieldsStyle style;
    };
    // The clause sits before a braced body but after a tuple's parentheses, and both orders must
    // fill the same members. In `T: Tr<{ 1 }> { a: T }` the first brace is a const argument inside
    // angle brackets, so only the second one opens the body. A bare `where` sets the keyword and
    // leaves the predicates empty.
    const Case cases[] = {
        {"struct S<T> where T: Copy { a: T }", true, "T:Copy", FieldsStyle::Named},
        {"struct S<T> where T: Copy, for<'a> &'a T: Into<u8>, { a: T }", true, "T:Copy,for<'a>&'aT:Into<u8>,",
         FieldsStyle::Named},
        {"struct S<F> where F: Fn() -> u8 { f: F }", true, "F:Fn()->u8", FieldsStyle::Named},
        {"struct S<T> where T: Tr<{ 1 }> { a: T }", true, "T:Tr<{1}>", FieldsStyle::Named},
        {"struct S<T>(T) where T: Copy;", true, "T:Copy", FieldsStyle::Unnamed},
        {"struct S<T> where T: Copy;", true, "T:Copy", FieldsStyle::Unit},
        {"struct S where {}", true, "", FieldsStyle::Named},
        {"struct S(u8) where;", true, "", FieldsStyle::Unnamed},
        {"enum E<T> where T: Copy { A(T) }", true, "T:Copy", FieldsStyle::Unit},
        {"union U<T> where T: Copy { a: T }", true, "T:Copy", FieldsStyle::Named},
        {"struct S<T> { a: T }", false, "", FieldsStyle::Named},
    };
    for (const Case& c : cases) {
        DeriveItem item = parse_ok(c.src);
        EXPECT_EQ(item.generics.where_kw.has_value(), c.has_where) << c.src;
        EXPECT_EQ(compact(item.generics.where_predicates), c.predicates) << c.src;
        // An enum keeps its fields in its variants, so the style in its row only fills the slot
        // and is not compared.
        if (item.kind != ItemKind::Enum) {
            EXPECT_EQ(item.fields.style, c.style) << c.src;
        }
    }
}

TEST(Item, Variants) {
    // If the `<` in `1 < 2` were taken as an opening bracket, the comma after it would no longer
    // separate variants and `G` would be swallowed by `F`. The variant count below would then be
    // wrong.
    Source src(
        "enum E {\n"
        "    A,\n"
        "    #[asn1(context_specific = \"0\")] B = 2,\n"
        "    C(u8, Vec<u8>),\n"
        "    D { x: u8, y: Option<u8> } = 4,\n"
        "    F = 1 < 2,\n"
        "    G = if a > b { 1 } else { 2 },\n"
        "    H = -(1 << 3),\n"
        "}");
    Result<DeriveItem> r = test::parse(src);
    ASSERT_TRUE(r) << r.error().message;
    const Vec<Variant>& v = r->variants;
    ASSERT_EQ(v.size(), 7u);
    const char* names[] = {"A", "B", "C", "D", "F", "G", "H"};
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_TRUE(v[i].ident.is_ident(names[i])) << i;

    EXPECT_EQ(v[0].fields.style, FieldsStyle::Unit);
    // A variant without `= value` keeps an empty discriminant; no implied number is filled in.
    EXPECT_FALSE(v[0].discriminant.has_value());

    ASSERT_EQ(v[1].attrs.size(), 1u);
    EXPECT_TRUE(v[1].attrs[0].path_is("asn1"));
    ASSERT_TRUE(v[1].discriminant.has_value());
    EXPECT_EQ(src.text_of(v[1].discriminant->begin->span), "2");

    EXPECT_EQ(v[2].fields.style, FieldsStyle::Unnamed);
    ASSERT_EQ(v[2].fields.fields.size(), 2u);
    EXPECT_EQ(compact(v[2].fields.fields[1].ty), "Vec<u8>");

    EXPECT_EQ(v[3].fields.style, FieldsStyle::Named);
    ASSERT_EQ(v[3].fields.fields.size(), 2u);
    EXPECT_TRUE(v[3].fields.fields[1].ident->is_ident("y"));
    EXPECT_EQ(compact(*v[3].discriminant), "4");

    // Discriminants are expressions: `<` and `>` there are no brackets.
    EXPECT_EQ(compact(*v[4].discriminant), "1<2");
    EXPECT_EQ(compact(*v[5].discriminant), "ifa>b{1}else{2}");
    EXPECT_EQ(compact(*v[6].discriminant), "-(1<<3)");
}

// A `macro_rules!` fragment such as `$t:ty` or `$v:vis` arrives as an
// invisible group.
TEST(Item, InvisibleGroups) {
    // Groups with Delim::None have no spelling in source text, so they are wrapped around lexed
    // tokens and the input is joined piece by piece.
    TokenStream ty = test::invisible_group(test::tokens_of("Vec<u8>"));
    TokenStream vis = test::invisible_group(test::tokens_of("pub(crate)"));
    // An empty `$v:vis` still arrives as a group, with an opening and a closing token and nothing
    // between them.
    TokenStream empty_vis = test::invisible_group({});
    TokenStream meta = test::invisible_group(test::tokens_of("asn1(optional = \"true\")"));

    TokenStream input = test::tokens_of("struct S");
    TokenStream body;
    append(body, vis);
    append(body, test::tokens_of("a:"));
    append(body, ty);
    append(body, test::tokens_of(","));
    append(body, empty_vis);
    append(body, test::tokens_of("b: u8,"));
    append(body, test::tokens_of("#"));
    Token open_bracket;
    open_bracket.kind = TokenKind::Open;
    open_bracket.delim = Delim::Bracket;
    // Copying the opening token keeps the delimiter equal on both sides; only the kind has to
    // change for the pair to balance.
    Token close_bracket = open_bracket;
    close_bracket.kind = TokenKind::Close;
    body.push_back(open_bracket);
    append(body, meta);
    body.push_back(close_bracket);
    append(body, test::tokens_of("c: u8"));
    Token open_brace;
    open_brace.kind = TokenKind::Open;
    open_brace.delim = Delim::Brace;
    Token close_brace = open_brace;
    close_brace.kind = TokenKind::Close;
    input.push_back(open_brace);
    append(input, body);
    input.push_back(close_brace);

    Result<DeriveItem> r = parse_item(input);
    ASSERT_TRUE(r) << r.error().message << " in " << to_string(input);
    const Vec<Field>& f = r->fields.fields;
    ASSERT_EQ(f.size(), 3u);
    // The range keeps the group's own delimiters, so its size equals that of the wrapped stream
    // and it starts with the invisible opening token.
    EXPECT_EQ(f[0].vis.size(), vis.size());
    EXPECT_TRUE(f[0].vis.begin->is_open(Delim::None));
    EXPECT_TRUE(f[0].ident->is_ident("a"));
    ASSERT_EQ(f[0].ty.size(), ty.size());
    EXPECT_TRUE(f[0].ty.begin->is_open(Delim::None));
    // Two tokens are the empty group's delimiters. The range is not empty, so an empty range is no
    // sure test for private visibility.
    EXPECT_EQ(f[1].vis.size(), 2u);
    EXPECT_TRUE(f[1].ident->is_ident("b"));
    ASSERT_EQ(f[2].attrs.size(), 1u);
    EXPECT_TRUE(f[2].attrs[0].path_is("asn1"));
    // Attributes are read through the group: path, style and arguments come out as if its content
    // had been written directly in the brackets.
    EXPECT_EQ(f[2].attrs[0].style, AttrStyle::List);
    EXPECT_TRUE(same_tokens(f[2].attrs[0].args, "optional = \"true\""));

    // In a tuple struct, an invisible group that holds no visibility is the type.
    TokenStream tuple = test::tokens_of("struct T");
    Token open_paren;
    open_paren.kind = TokenKind::Open;
    open_paren.delim = Delim::Paren;
    Token close_paren = open_paren;
    close_paren.kind = TokenKind::Close;
    tuple.push_back(open_paren);
    // The group could be a visibility fragment in this position, so its content decides. It holds
    // `u8`, which leaves `vis` empty and gives a type of three tokens: opening, `u8` and closing.
    append(tuple, test::invisible_group(test::tokens_of("u8")));
    tuple.push_back(close_paren);
    append(tuple, test::tokens_of(";"));
    Result<DeriveItem> t = parse_item(tuple);
    ASSERT_TRUE(t) << t.error().message;
    ASSERT_EQ(t->fields.fields.size(), 1u);
    EXPECT_TRUE(t->fields.fields[0].vis.empty());
    EXPECT_EQ(t->fields.fields[0].ty.size(), 3u);
}

// `$l:lifetime` arrives as an invisible group holding the lifetime, nested
// when one macro hands it on to another. As a parameter it is read as the
// lifetime alone; in bounds and types it stays as it came.
TEST(Item, LifetimeFragments) {
    auto group = [](const TokenStream& inside) { return test::invisible_group(inside); };
    TokenStream a = group(test::tokens_of("'a"));
    TokenStream input = test::tokens_of("struct S<");
    append(input, a);
    append(input, test::tokens_of(","));
    // The doubled group stands for a fragment passed through two macros; unwrapping a single level
    // would not reach the lifetime.
    append(input, group(group(test::tokens_of("'b"))));
    append(input, test::tokens_of(":"));
    append(input, a);
    append(input, test::tokens_of(", T>"));
    Token open;
    open.kind = TokenKind::Open;
    open.delim = Delim::Brace;
    Token close = open;
    close.kind = TokenKind::Close;
    input.push_back(open);
    append(input, test::tokens_of("x: &"));
    append(input, a);
    append(input, test::tokens_of("str"));
    input.push_back(close);

    Result<DeriveItem> r = parse_item(input);
    ASSERT_TRUE(r) << r.error().message << " in " << to_string(input);
    const Vec<GenericParam>& p = r->generics.params;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].kind, GenericKind::Lifetime);
    EXPECT_TRUE(same_tokens(p[0].name, "'a"));
    EXPECT_EQ(p[1].kind, GenericKind::Lifetime);
    EXPECT_TRUE(same_tokens(p[1].name, "'b"));
    // A lifetime is two tokens, `'` and its name, so with the group's delimiters the bound keeps
    // all four.
    EXPECT_EQ(p[1].bounds.size(), a.size());
    EXPECT_EQ(p[2].kind, GenericKind::Type);
    // The type is `&`, the four tokens of the grouped lifetime, then `str`: 1 + 4 + 1 = 6.
    EXPECT_EQ(r->fields.fields[0].ty.size(), 1 + a.size() + 1);

    // A group that holds more than one lifetime is no lifetime parameter.
    TokenStream two = test::tokens_of("struct S<");
    append(two, group(test::tokens_of("'a 'b")));
    append(two, test::tokens_of("> {}"));
    Result<DeriveItem> bad = parse_item(two);
    ASSERT_FALSE(bad);
    // The group is not taken as a lifetime, so the parser goes on to look for a type parameter's
    // name and fails there.
    EXPECT_EQ(bad.error().message, "expected identifier");
}

struct ErrorCase {
    const char* src;
    const char* message;
    const char* at;  // the source text the error covers
};

TEST(Item, NonItemsAreErrorsAtTheOffendingToken) {
    // The place depends on where the tokens run out. At the end of the whole input there is no
    // token left, so the error goes to the call site; inside a delimited group it goes to the
    // closing delimiter, as with `}` for `b }`. An error at an opening delimiter covers the group
    // up to its partner, which is why `struct {}` reports `{}`.
    const ErrorCase cases[] = {
        {"fn f() {}", "expected `struct`, `enum` or `union`", "fn"},
        {"pub(crate) trait T {}", "expected `struct`, `enum` or `union`", "trait"},
        {"#[a] impl S {}", "expected `struct`, `enum` or `union`", "impl"},
        {"", "unexpected end of input, expected `struct`, `enum` or `union`", "<call site>"},
        {"#[a]", "unexpected end of input, expected `struct`, `enum` or `union`", "<call site>"},
        {"struct {}", "expected identifier", "{}"},
        {"struct 1 {}", "expected identifier", "1"},
        {"struct S", "unexpected end of input, expected `{`, `(` or `;`", "<call site>"},
        {"struct S = 1;", "expected `{`, `(` or `;`", "="},
        {"struct S(u8) {}", "expected `;`", "{}"},
        {"struct S {} extra", "unexpected token after the item", "extra"},
        {"struct S; struct T;", "unexpected token after the item", "struct"},
        {"enum E;", "expected `{`", ";"},
        {"enum E { A B }", "expected `,`", "B"},
        {"enum E { A = , B }", "expected expression", ","},
        {"enum E { 1 }", "expected identifier", "1"},
        {"union U(u8);", "expected `{`", "(u8)"},
        {"struct S { 1: u8 }", "expected identifier", "1"},
        {"struct S { a u8 }", "expected `:`", "u8"},
        {"struct S { a: , }", "expected type", ","},
        {"struct S<T U> {}", "expected `,` or `>`", "U"},
        {"struct S<1> {}", "expected identifier", "1"},
        {"struct S<const N> {}", "expected `:`", ">"},
        {"struct S<const N: > {}", "expected type", ">"},
        {"struct S<T", "unexpected end of input, expected `,` or `>`", "<call site>"},
        {"#![inner] struct S;", "inner attributes are not allowed here", "!"},
        {"# struct S;", "expected `[`", "struct"},
        {"#[1] struct S;", "expected identifier", "1"},
        {"#[a b] struct S;", "unexpected token in attribute", "b"},
        {"#[a(x) y] struct S;", "unexpected token in attribute", "y"},
        {"#[a::] struct S;", "unexpected end of input, expected identifier", "]"},
        {"struct S { a: u8, b }", "unexpected end of input, expected `:`", "}"},
    };
    for (const ErrorCase& c : cases) {
        Source src(c.src);
        Result<DeriveItem> r = test::parse(src);
        ASSERT_FALSE(r) << "parsed: `" << c.src << "`";
        EXPECT_EQ(r.error().message, c.message) << "source: `" << c.src << "`";
        EXPECT_EQ(src.covered(r.error()), c.at) << "source: `" << c.src << "`";
    }
}

TEST(Item, UnbalancedTokensAreAnErrorNotACrash) {
    TokenStream input = test::tokens_of("struct S { a: u8 }");
    input.pop_back();  // drop the closing brace
    Result<DeriveItem> r = parse_item(input);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "unbalanced delimiters in derive input");

    // Here the number of opening and closing tokens still agrees, but `{` is closed by a
    // parenthesis. Counting alone would accept this input, so the kinds must be compared as well.
    TokenStream mismatched = test::tokens_of("struct S { a: u8 }");
    mismatched.back().delim = Delim::Paren;
    EXPECT_FALSE(parse_item(mismatched));
}

TEST(Item, DeeplyNestedFieldTypes) {
    // The depth is chosen to overflow the call stack of a parser that recurses once per nested
    // parenthesis.
    const std::size_t depth = 100000;
    std::string src = "struct S { f: " + std::string(depth, '(') + "u8" + std::string(depth, ')') + ", g: [u8; 1] }";
    DeriveItem item = parse_ok(src);
    ASSERT_EQ(item.fields.fields.size(), 2u);
    // Each level adds an opening and a closing token around the single `u8`, giving 200001 tokens.
    // The field after it shows that parsing resumed at the right comma.
    EXPECT_EQ(item.fields.fields[0].ty.size(), 2 * depth + 1);
}

}  // namespace
}  // namespace tavrin
