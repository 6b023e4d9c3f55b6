#include "syntax/quote.hpp"

#include <gtest/gtest.h>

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
    std::vector<TokenStream> pieces = {test::tokens_of("a"), test::tokens_of("b::c"), test::tokens_of("(d)")};
    EXPECT_TRUE(same_tokens(join(pieces, ','), "a, b::c, (d)"));
    EXPECT_TRUE(join({}, ',').empty());
    EXPECT_TRUE(same_tokens(join({test::tokens_of("x")}, '+'), "x"));
}

}  // namespace
}  // namespace tavrin
