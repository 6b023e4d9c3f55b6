#include "syntax/quote.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support.hpp"
#include "syntax/error.hpp"

namespace tavrin {
namespace {

using test::same_tokens;
using test::Source;

TEST(Quote, HolesKeepTheirSpansAndTemplatesTakeTheCallSite) {
    Source src("Vec<u8> value");
    TokenStream ty(src.tokens().begin(), src.tokens().begin() + 4);
    TokenStream name(src.tokens().begin() + 4, src.tokens().end());
    TokenStream out = quote("let $name: $ty = @Decode::decode(reader)?;", {{"ty", ty}, {"name", name}});
    EXPECT_TRUE(same_tokens(out, "let value: Vec<u8> = ::tavrin::Decode::decode(reader)?;"));
    for (const Token& t : out) {
        bool from_input = t.is_ident("value") || t.is_ident("Vec") || t.is_ident("u8") ||
                          (t.kind == TokenKind::Punct && (t.text == "<" || t.text == ">"));
        if (from_input) {
            EXPECT_NE(t.span, kCallSite) << t.text;
        } else {
            EXPECT_EQ(t.span, kCallSite) << t.text;
        }
    }

    EXPECT_TRUE(same_tokens(quote("@rt::x @rt_unrooted::y"), "::tavrin::x tavrin::y"));
    EXPECT_TRUE(same_tokens(quote("$a $a", {{"a", test::tokens_of("(x)")}}), "(x) (x)"));
    EXPECT_TRUE(same_tokens(quote("f($empty)", {{"empty", TokenStream{}}}), "f()"));
}

// Punctuation written next to a hole in the template must not be glued to
// the spliced tokens, nor the spliced tokens to the template's punctuation:
// the compiler would read `>` and `=` as one `>=` token.
TEST(Quote, SplicedPiecesAreNotGluedToTheTemplate) {
    // As the compiler hands over `Option<u8>` in `f: Option<u8>,`: the last
    // `>` is joint, since a `,` follows it.
    TokenStream ty = test::tokens_of("Option<u8>,");
    ty.pop_back();
    ASSERT_TRUE(ty.back().joint);

    TokenStream out = quote("let x: $ty = None;", {{"ty", ty}});
    ASSERT_TRUE(same_tokens(out, "let x: Option<u8> = None;"));
    EXPECT_FALSE(out[6].joint) << to_string(out);

    TokenStream lt = test::tokens_of("'a");
    TokenStream path = quote("::$name", {{"name", test::tokens_of("x")}});
    EXPECT_FALSE(path[1].joint);
    TokenStream lifetimes = quote("Reader<$lt>>", {{"lt", lt}});
    ASSERT_TRUE(same_tokens(lifetimes, "Reader<'a>>"));
    EXPECT_TRUE(lifetimes[2].joint) << "a lifetime's quote stays joint";
    EXPECT_TRUE(lifetimes[4].joint) << "`>>` written in the template stays one pair";
}

TEST(Quote, TemplateFaultsAreInvariantErrors) {
    EXPECT_THROW(quote("$missing"), InvariantError);
    EXPECT_THROW(quote("@NotARuntimeName"), InvariantError);
    EXPECT_THROW(quote("f(]"), InvariantError);
}

TEST(Quote, Join) {
    Vec<TokenStream> pieces = {test::tokens_of("a"), test::tokens_of("b::c"), test::tokens_of("(d)")};
    EXPECT_TRUE(same_tokens(join(pieces, ','), "a, b::c, (d)"));
    EXPECT_TRUE(join({}, ',').empty());
    EXPECT_TRUE(same_tokens(join({test::tokens_of("x")}, '+'), "x"));
}

// Everything a token carries: kind, delimiter, spacing, span and text.
bool identical(const TokenStream& a, const TokenStream& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Token& x = a[i];
        const Token& y = b[i];
        if (x.kind != y.kind || x.delim != y.delim || x.joint != y.joint || x.span != y.span || x.text != y.text) {
            return false;
        }
    }
    return true;
}

// Writing a hole in place, or wrapping an expression in place, gives the
// tokens that splicing a built copy gives: spans, and the spacing at both
// ends of the spliced piece (here a joint `>`), included.
TEST(Quote, LazyHolesAndWrappingInPlaceMatchSplicing) {
    Source src("Option<u8>,");
    TokenStream ty(src.tokens().begin(), src.tokens().end() - 1);
    ASSERT_TRUE(ty.back().joint);
    auto write_ty = [&](TokenStream& out) { append(out, ty); };
    const char* text = "let x: $ty = $ty::default(); >$ty>";
    EXPECT_TRUE(identical(quote(text, {Hole::lazy("ty", write_ty)}), quote(text, {{"ty", ty}})));

    // In place, and (the last two) by building a new stream.
    const char* const wrappers[] = {"$e.map(|v| v.into())>", "$e", "$e == $f", "Some($e)", "$e.or($e)"};
    TokenStream f = test::tokens_of("f");
    for (const char* wrapper : wrappers) {
        SCOPED_TRACE(wrapper);
        TokenStream expr = ty;
        wrap(expr, "e", wrapper, {{"f", f}});
        EXPECT_TRUE(identical(expr, quote(wrapper, {{"e", ty}, {"f", f}}))) << to_string(expr);
    }
}

// Wrapping the end of a stream in place gives what wrapping a copy of it and
// appending gives; what comes before it (here a joint `+`) is left as it is,
// and a long expression (past the short buffer) is moved as a short one is.
TEST(Quote, WrappingTheTailOfAStreamMatchesAppending) {
    Source src("a +=");
    TokenStream prefix(src.tokens().begin(), src.tokens().end() - 1);
    ASSERT_TRUE(prefix.back().joint);
    Source ty_src("Option<u8>,");
    TokenStream ty(ty_src.tokens().begin(), ty_src.tokens().end() - 1);
    TokenStream long_expr;
    for (int i = 0; i < 20; ++i) append(long_expr, ty);
    TokenStream f = test::tokens_of("f");
    const TemplateText wrappers[] = {"$e.map(|v| v.into())>"_tpl, "$e"_tpl, "$e == $f"_tpl, "Some($e)"_tpl,
                                     "@Tag $e"_tpl, "$f$e"_tpl, "$e.or($e)"_tpl};
    for (const TokenStream* expr : {&ty, &long_expr, &f}) {
        for (TemplateText wrapper : wrappers) {
            SCOPED_TRACE(std::string(wrapper.text()) + " of " + to_string(*expr));
            TokenStream out = prefix;
            append(out, *expr);
            wrap_tail(out, prefix.size(), "e", wrapper, {{"f", f}});
            TokenStream expected = prefix;
            append(expected, quote(wrapper, {{"e", *expr}, {"f", f}}));
            EXPECT_TRUE(identical(out, expected)) << to_string(out);
        }
    }
}

// A literal's template is found by the literal's address and length; a text
// that only shares its address is no hit, whichever of the two came first.
TEST(Quote, LiteralTemplatesAreKnownByAddressAndLength) {
    std::thread([] {
        constexpr TemplateText literal = "a + b"_tpl;
        std::string_view head = literal.text().substr(0, 1);
        EXPECT_TRUE(same_tokens(quote(head), "a"));
        EXPECT_TRUE(same_tokens(quote(literal), "a + b"));
        EXPECT_TRUE(same_tokens(quote(head), "a"));
        EXPECT_TRUE(same_tokens(quote(literal.text()), "a + b"));
    }).join();
    // A view of no storage at all matches no empty slot of the cache, and
    // is never kept in one: each use compiles it anew.
    std::thread([] {
        EXPECT_TRUE(quote(std::string_view()).empty());
        EXPECT_TRUE(quote(std::string_view()).empty());
        EXPECT_TRUE(same_tokens(quote(std::string_view("a")), "a"));
    }).join();
}

// Once the cache of templates is full, a template is used once and dropped:
// the tokens made from it must not view its text.
TEST(Quote, TokensOfAnUncachedTemplateOutliveIt) {
    // A thread of its own, so that its cache starts empty and is thrown away.
    std::thread([] {
        std::vector<std::string> texts;
        for (int i = 0; i < 5000; ++i) texts.push_back("let value_number_" + std::to_string(i) + " = 1;");
        TokenStream last;
        for (const std::string& t : texts) last = quote(t);
        texts.clear();
        texts.shrink_to_fit();
        std::vector<std::string> reuse(5000, std::string(40, 'x'));
        EXPECT_TRUE(same_tokens(last, "let value_number_4999 = 1;"));
    }).join();
}

}  // namespace
}  // namespace tavrin
