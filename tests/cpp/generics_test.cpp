#include "syntax/generics.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "lib.hpp"
#include "support.hpp"

namespace tavrin {
namespace {

using test::same_tokens;
using test::Source;

SequenceGenerics sequence_headers(const Generics& generics) { return sequence_generics(generics, default_lifetime()); }

struct SplitCase {
    const char* decl;  // between `struct S` and `{}`
    const char* lifetime;
    const char* impl_generics;
    const char* type_generics;
    const char* where_clause;
};

TEST(Generics, SequenceHeaders) {
    const SplitCase cases[] = {
        // the worked examples
        {"", "'__tavrin_lifetime", "<'__tavrin_lifetime>", "", ""},
        {"<'a>", "'a", "<'a>", "<'a>", ""},
        {"<T: Clone = u8>", "'__tavrin_lifetime", "<'__tavrin_lifetime, T: Clone>", "<T>", ""},
        {"<'a, 'b: 'a, const N: usize> where [u8; N]: Copy", "'a", "<'a, 'b: 'a, const N: usize>", "<'a, 'b, N>",
         "where [u8; N]: Copy"},
        // the first lifetime is the one taken, whatever the fields use
        {"<'a, 'b>", "'a", "<'a, 'b>", "<'a, 'b>", ""},
        {"<T>", "'__tavrin_lifetime", "<'__tavrin_lifetime, T>", "<T>", ""},
        // trailing commas are kept; `<>` is no parameters at all
        {"<'a,>", "'a", "<'a,>", "<'a,>", ""},
        {"<T,>", "'__tavrin_lifetime", "<'__tavrin_lifetime, T,>", "<T,>", ""},
        {"<>", "'__tavrin_lifetime", "<'__tavrin_lifetime>", "", ""},
        // lifetimes move to the front; a "," goes in where the last lifetime had none
        {"<T, 'a>", "'a", "<'a, T,>", "<'a, T,>", ""},
        {"<T, 'a, U>", "'a", "<'a, T, U>", "<'a, T, U>", ""},
        {"<T, U, 'a>", "'a", "<'a, T, U,>", "<'a, T, U,>", ""},
        {"<T: Copy, 'b: 'a, const N: u8, 'a>", "'b", "<'b: 'a, 'a, T: Copy, const N: u8,>", "<'b, 'a, T, N,>", ""},
        {"<'a, T>", "'a", "<'a, T>", "<'a, T>", ""},
        // defaults go, bounds stay in the implementation's list only
        {"<const N: usize = 3, T = u8>", "'__tavrin_lifetime", "<'__tavrin_lifetime, const N: usize, T>", "<N, T>",
         ""},
        {"<T: ?Sized + for<'x> Fn(&'x u8)>", "'__tavrin_lifetime", "<'__tavrin_lifetime, T: ?Sized + for<'x> Fn(&'x u8)>",
         "<T>", ""},
        {"<T: Iterator<Item = Vec<u8>>>", "'__tavrin_lifetime", "<'__tavrin_lifetime, T: Iterator<Item = Vec<u8>>>",
         "<T>", ""},
        {"<T:>", "'__tavrin_lifetime", "<'__tavrin_lifetime, T>", "<T>", ""},
        {"<'a: 'static + 'b>", "'a", "<'a: 'static + 'b>", "<'a>", ""},
        // attributes stay on the implementation's parameters only
        {"<#[cfg(x)] 'a, #[cfg(y)] T>", "'a", "<#[cfg(x)] 'a, #[cfg(y)] T>", "<'a, T>", ""},
        // where clauses as written, and nothing when empty
        {"<T> where T: Copy, for<'a> &'a T: Into<u8>,", "'__tavrin_lifetime", "<'__tavrin_lifetime, T>", "<T>",
         "where T: Copy, for<'a> &'a T: Into<u8>,"},
        {"<T> where", "'__tavrin_lifetime", "<'__tavrin_lifetime, T>", "<T>", ""},
        {"where", "'__tavrin_lifetime", "<'__tavrin_lifetime>", "", ""},
    };
    for (const SplitCase& c : cases) {
        std::string src = std::string("struct S") + c.decl + " {}";
        SCOPED_TRACE(src);
        DeriveItem item = test::parse_ok(src);
        SequenceGenerics h = sequence_headers(item.generics);
        EXPECT_TRUE(same_tokens(h.lifetime, c.lifetime));
        EXPECT_TRUE(same_tokens(h.split.impl_generics, c.impl_generics));
        EXPECT_TRUE(same_tokens(h.split.type_generics, c.type_generics));
        EXPECT_TRUE(same_tokens(h.split.where_clause, c.where_clause));
    }
}

// Choice and ValueOrd keep the first lifetime alone; Choice stands the
// default lifetime in for the implementation when there is none. Enumerated
// reads no generics at all, so it has no case here.
TEST(Generics, FirstLifetimeOnlyHeaders) {
    struct Case {
        const char* decl;
        bool suffices;
        const char* choice_lifetime;
        const char* value_ord_lifetime;
    };
    const Case cases[] = {
        {"", true, "'__tavrin_lifetime", ""},
        {"<>", true, "'__tavrin_lifetime", ""},
        {"<'a>", true, "'a", "'a"},
        {"<'a: 'static,>", true, "'a", "'a"},
        {"<'a> where 'a: 'a", false, "'a", "'a"},
        {"<'a, 'b: 'a>", false, "'a", "'a"},
        {"<T: Clone, 'b: 'static, const N: usize> where T: Copy", false, "'b", "'b"},
        {"<T>", false, "'__tavrin_lifetime", ""},
    };
    for (const Case& c : cases) {
        std::string src = std::string("enum E") + c.decl + " { A(u8) }";
        SCOPED_TRACE(src);
        DeriveItem item = test::parse_ok(src);
        EXPECT_EQ(first_lifetime_suffices(item.generics), c.suffices);
        EXPECT_TRUE(same_tokens(choice_generics(item.generics, default_lifetime()).lifetime, c.choice_lifetime));
        EXPECT_TRUE(same_tokens(value_ord_lifetimes(item.generics), c.value_ord_lifetime));
    }
}

// Every lifetime that comes out is a joint `'` and its identifier, or the
// compiler would read a bare quote.
TEST(Generics, LifetimesStayJoint) {
    DeriveItem item = test::parse_ok("struct S<T, 'a: 'b, 'b> where T: 'a {}");
    SplitGenerics s = split_generics(item.generics);
    SplitGenerics extended = split_generics(with_leading_lifetime(item.generics, default_lifetime()));
    for (const TokenStream* out : {&s.impl_generics, &s.type_generics, &s.where_clause, &extended.impl_generics}) {
        for (std::size_t i = 0; i < out->size(); ++i) {
            if (!(*out)[i].is_punct('\'')) continue;
            EXPECT_TRUE((*out)[i].joint) << to_string(*out);
            ASSERT_LT(i + 1, out->size());
            EXPECT_EQ((*out)[i + 1].kind, TokenKind::Ident) << to_string(*out);
        }
    }
    // The brackets are never glued to what follows them.
    EXPECT_FALSE(s.impl_generics.front().joint);
    EXPECT_FALSE(s.impl_generics.back().joint);
    EXPECT_FALSE(s.type_generics.back().joint);
}

TEST(Generics, SpansComeFromTheDeclaration) {
    Source src("struct S<T: Clone, 'a> where T: Copy {}");
    Result<DeriveItem> r = test::parse(src);
    ASSERT_TRUE(r) << r.error().message;
    SplitGenerics s = split_generics(r->generics);
    ASSERT_TRUE(same_tokens(s.impl_generics, "<'a, T: Clone,>"));
    // `<`, `'a`, then the inserted "," at the call site, then `T: Clone`,
    // its comma and `>`, each with its own span.
    const char* texts[] = {"<", "'", "a", "<call site>", "T", ":", "Clone", ",", ">"};
    ASSERT_EQ(s.impl_generics.size(), std::size(texts));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(src.text_of(s.impl_generics[i].span), texts[i]) << "token " << i;
    }
    EXPECT_EQ(src.text_between(s.where_clause.front().span, s.where_clause.back().span), "where T: Copy");

    // With the default lifetime in front of no declared list, brackets, the
    // lifetime and its comma are all at the call site.
    Source plain("struct S<T> {}");
    DeriveItem item = test::parse_ok(plain.text);
    SplitGenerics ext = split_generics(with_leading_lifetime(item.generics, default_lifetime()));
    ASSERT_TRUE(same_tokens(ext.impl_generics, "<'__tavrin_lifetime, T>"));
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(ext.impl_generics[i].span, kCallSite) << i;

    Generics none;
    SplitGenerics bare = split_generics(with_leading_lifetime(none, default_lifetime()));
    ASSERT_TRUE(same_tokens(bare.impl_generics, "<'__tavrin_lifetime>"));
    for (const Token& t : bare.impl_generics) EXPECT_EQ(t.span, kCallSite);
    EXPECT_TRUE(split_generics(none).impl_generics.empty());
}

TEST(Generics, WithLeadingLifetimeKeepsTheRest) {
    DeriveItem item = test::parse_ok("struct S<T: Copy = u8, const N: usize> {}");
    TokenStream lt = test::tokens_of("'x");
    Generics g = with_leading_lifetime(item.generics, lt);
    ASSERT_EQ(g.params.size(), 3u);
    EXPECT_EQ(g.params[0].kind, GenericKind::Lifetime);
    EXPECT_TRUE(same_tokens(g.params[0].name, "'x"));
    EXPECT_TRUE(g.params[0].bounds.empty());
    EXPECT_TRUE(g.params[0].attrs.empty());
    ASSERT_TRUE(g.params[0].comma.has_value());
    EXPECT_EQ(test::compact(g.params[1].default_value), "u8");
    EXPECT_EQ(g.params[1].comma.has_value(), item.generics.params[0].comma.has_value());
    EXPECT_EQ(g.params[2].kind, GenericKind::Const);
    EXPECT_FALSE(g.params[2].comma.has_value());

    Generics empty_list = test::parse_ok("struct S<> {}").generics;
    Generics one = with_leading_lifetime(empty_list, lt);
    ASSERT_EQ(one.params.size(), 1u);
    EXPECT_FALSE(one.params[0].comma.has_value());
}

TEST(Generics, DefaultLifetime) {
    TokenStream lt = default_lifetime();
    ASSERT_EQ(lt.size(), 2u);
    EXPECT_TRUE(lt[0].is_punct('\''));
    EXPECT_TRUE(lt[0].joint);
    EXPECT_TRUE(lt[1].is_ident("__tavrin_lifetime"));
    for (const Token& t : lt) EXPECT_EQ(t.span, kCallSite);
}

}  // namespace
}  // namespace tavrin
