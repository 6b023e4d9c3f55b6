#include "syntax/error.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support.hpp"
#include "syntax/literal.hpp"

namespace tavrin {
namespace {

using test::same_tokens;
using test::Source;

TEST(CompileError, TokensAndSpans) {
    Error e{"bad \"thing\"", 3, 7};
    TokenStream t = to_compile_error(e);
    EXPECT_TRUE(same_tokens(t, R"(::core::compile_error! { "bad \"thing\"" })"));
    ASSERT_EQ(t.size(), 10u);
    // The path and `!` carry the start span, the braces and the literal the end span.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(t[i].span, 3u) << "token " << i << " " << t[i].text;
    for (std::size_t i = 7; i < 10; ++i) EXPECT_EQ(t[i].span, 7u) << "token " << i;
    // `::` is a joint pair; `!` is glued to nothing.
    EXPECT_TRUE(t[0].joint);
    EXPECT_FALSE(t[1].joint);
    EXPECT_TRUE(t[3].joint);
    EXPECT_FALSE(t[4].joint);
    EXPECT_FALSE(t[6].joint);
    EXPECT_TRUE(t[7].is_open(Delim::Brace));
    EXPECT_TRUE(t[9].is_close());
    std::optional<Literal> lit = parse_literal(t[8].text);
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->value, "bad \"thing\"");
}

TEST(CompileError, SingleTokenErrorHasEqualSpans) {
    Source src("enum Name { A }");
    Error e = error_at(src.tokens()[1], "msg");
    EXPECT_EQ(e.start, e.end);
    EXPECT_EQ(src.covered(e), "Name");
    EXPECT_EQ(error_over(TokenRange(), "m").start, kCallSite);
}

// An error over a whole field runs from its first token (an attribute's `#`)
// to the last token of its type.
TEST(CompileError, WholeFieldRange) {
    Source src("struct S {\n    #[asn1(optional = \"true\")]\n    pub field: Option<Vec<u8>>,\n}");
    Result<DeriveItem> item = test::parse(src);
    ASSERT_TRUE(item) << item.error().message;
    const Field& f = item->fields.fields[0];
    Error e = error_over(TokenRange(f.tokens), "a field error");
    EXPECT_EQ(src.covered(e), "#[asn1(optional = \"true\")]\n    pub field: Option<Vec<u8>>");
    EXPECT_EQ(src.text_of(e.start), "#");
    EXPECT_EQ(src.text_of(e.end), ">");
    // ...and the last `>`, not the first of the joint pair.
    EXPECT_EQ(e.end, (f.ty.end - 1)->span);
    EXPECT_NE(e.end, (f.ty.end - 2)->span);

    TokenStream t = to_compile_error(e);
    EXPECT_EQ(src.text_of(t.front().span), "#");
    EXPECT_EQ(src.text_between(t.front().span, t.back().span), src.covered(e));

    // A field without attributes starts at its visibility, or at its type.
    Source tuple("struct T(pub Vec<u8>, [u8; 4]);");
    Result<DeriveItem> t_item = test::parse(tuple);
    ASSERT_TRUE(t_item) << t_item.error().message;
    EXPECT_EQ(tuple.covered(error_over(TokenRange(t_item->fields.fields[0].tokens), "m")), "pub Vec<u8>");
    EXPECT_EQ(tuple.covered(error_over(TokenRange(t_item->fields.fields[1].tokens), "m")), "[u8; 4]");
}

TEST(CompileError, StringLiteralEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", R"("plain text")"},
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"a\nb\r\tc", R"("a\nb\r\tc")"},
        {"\"#", R"("\"#")"},
        {"\"##end", R"("\"##end")"},
        {std::string("nul\0", 4), R"("nul\0")"},
        {"\x01\x1b\x7f", R"("\u{01}\u{1b}\u{7f}")"},
        {"'single'", R"("'single'")"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // invalid UTF-8, one replacement per byte that starts no valid sequence
        {"a\xFF" "b", R"("a\u{fffd}b")"},
        {"\xE2\x82", R"("\u{fffd}\u{fffd}")"},
        {"\xC0\x80", R"("\u{fffd}\u{fffd}")"},
        {"\xED\xA0\x80", R"("\u{fffd}\u{fffd}\u{fffd}")"},
        {"\xF4\x90\x80\x80", R"("\u{fffd}\u{fffd}\u{fffd}\u{fffd}")"},
        {"\x80x", R"("\u{fffd}x")"},
    };
    for (const auto& [value, expected] : cases) {
        std::string lit = string_literal(value);
        EXPECT_EQ(lit, expected);
        // Whatever it holds, the result lexes as one token and reads back as
        // the value (with U+FFFD for invalid bytes).
        LexResult lexed = lex(lit);
        ASSERT_TRUE(lexed.ok) << lit;
        ASSERT_EQ(lexed.tokens.size(), 1u) << lit;
        std::optional<Literal> back = parse_literal(lit);
        ASSERT_TRUE(back) << lit;
        EXPECT_EQ(back->kind, LiteralKind::Str);
        if (expected.find("fffd") == std::string::npos) {
            EXPECT_EQ(back->value, value) << lit;
        }
    }
}

TEST(CompileError, EveryByteRoundTrips) {
    std::string all;
    for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
    std::optional<Literal> back = parse_literal(string_literal(all));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value, all);
}

}  // namespace
}  // namespace tavrin
