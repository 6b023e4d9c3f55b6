/*
 * Checks how `lex` turns Rust source into a flat token stream, or into a message and a byte offset
 * when it fails. In the token tables, a row's source goes through `lexed`, which renders the
 * result with `describe` as one short string to compare with the row's expected text. That string
 * carries no spans, so separate tests check them: `test::Source` for consecutive spans, `lex` with
 * a second argument for one fixed span. Errors have their own table, and very deep nesting has its
 * own test.
 */
#include "syntax/lexer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support.hpp"
#include "syntax/literal.hpp"

namespace tavrin {
namespace {

// One token per word: `I:x` ident, `L:x` literal, `P:x` punct (`P~x` when
// joint), `(` `)` `[` `]` `{` `}` for groups, `<` `>` for invisible ones.
std::string describe(const TokenStream& tokens) {
    // Single spaces join the tokens, so an empty stream gives an empty string; the blank sources
    // in the `Tokens` table rely on that.
    std::string out;
    for (const Token& t : tokens) {
        if (!out.empty()) out += ' ';
        switch (t.kind) {
            case TokenKind::Ident: out += "I:" + t.text; break;
            case TokenKind::Literal: out += "L:" + t.text; break;
            case TokenKind::Punct: out += (t.joint ? "P~" : "P:") + t.text; break;
            // The enum value serves as an index, so `delim` must number parentheses, brackets,
            // braces and invisible groups 0 to 3 in this order, here and for Close below. Value 1,
            // for example, prints `[` here and `]` there.
            case TokenKind::Open: out += "([{<"[static_cast<int>(t.delim)]; break;
            case TokenKind::Close: out += ")]}>"[static_cast<int>(t.delim)]; break;
        }
    }
    return out;
}

std::string lexed(const std::string& src) {
    LexResult r = lex(src);
    // A failure becomes text as well, so a row that unexpectedly fails to lex shows its message
    // and offset in the mismatch.
    if (!r.ok) return "error: " + r.message + " at " + std::to_string(r.offset);
    return describe(r.tokens);
}

// `tokens` is compared as plain text with what `lexed` returns, so spacing and the `P~` marks must
// match exactly.
struct LexCase {
    const char* src;
    const char* tokens;
};

// Joint marks depend on what directly follows: `::` gives `P~: P::`, while `: :` gives two
// separate `P::`. Punctuation in front of a lifetime is not joint, so `&'a` gives `P:& P~' I:a`.
TEST(Lexer, Tokens) {
    const LexCase cases[] = {
        // identifiers, raw identifiers, keywords, Unicode
        {"foo _bar x1 r#type r#match café", "I:foo I:_bar I:x1 I:r#type I:r#match I:café"},
        {"r #type", "I:r P:# I:type"},
        {"br bx rx", "I:br I:bx I:rx"},
        // lifetimes are a joint `'` and an identifier; char literals are one token
        {"'a 'static '_", "P~' I:a P~' I:static P~' I:_"},
        {"&'a str", "P:& P~' I:a I:str"},
        {"'a' '_' 'é' '\\'' '\\n' '\"'", "L:'a' L:'_' L:'é' L:'\\'' L:'\\n' L:'\"'"},
        {"<'a, 'b>", "P:< P~' I:a P:, P~' I:b P:>"},
        // numbers
        {"1..2", "L:1 P~. P:. L:2"},
        {"1..=2", "L:1 P~. P~. P:= L:2"},
        {"1.0 1. 1.5e3 2E-7 1e10", "L:1.0 L:1. L:1.5e3 L:2E-7 L:1e10"},
        {"1.max(2)", "L:1 P:. I:max ( L:2 )"},
        {"x.0", "I:x P:. L:0"},
        {"0x1F 0o17 0b1010 1_000", "L:0x1F L:0o17 L:0b1010 L:1_000"},
        {"1u8 0x1Fu8 2.5f32 1f64 7usize", "L:1u8 L:0x1Fu8 L:2.5f32 L:1f64 L:7usize"},
        // strings with suffixes, raw, byte, C strings
        {R"("a\"b" "x"suffix)", R"(L:"a\"b" L:"x"suffix)"},
        {R"(r"a\b" r#"say "hi""# r##"a"#b"##)", R"(L:r"a\b" L:r#"say "hi""# L:r##"a"#b"##)"},
        {R"(b"\xFF" br"x" br#"y"# b'a' c"z" cr"w")", R"(L:b"\xFF" L:br"x" L:br#"y"# L:b'a' L:c"z" L:cr"w")"},
        {"\"multi\nline\"", "L:\"multi\nline\""},
        // joint punctuation
        {":: >> -> => <= != ..", "P~: P:: P~> P:> P~- P:> P~= P:> P~< P:= P~! P:= P~. P:."},
        {": : > >", "P:: P:: P:> P:>"},
        // as the compiler hands it over: not joint to a comment that follows
        {",// c\n;/* c */", "P:, P:;"},
        {"Vec<Vec<u8>>", "I:Vec P:< I:Vec P:< I:u8 P~> P:>"},
        {"a::<T>()", "I:a P~: P~: P:< I:T P:> ( )"},
        {"#[x]", "P:# [ I:x ]"},
        // groups
        {"(a [b] {c})", "( I:a [ I:b ] { I:c } )"},
        {"()[]{}", "( ) [ ] { }"},
        // comments that are not doc comments disappear
        {"a // line\nb /* block */ c", "I:a I:b I:c"},
        {"a /* outer /* nested */ still comment */ b", "I:a I:b"},
        {"//// four slashes\n/**/ /***/ /* plain */ x", "I:x"},
        {"", ""},
        {"  \t\r\n ", ""},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports each failing row, told apart
    // by its source.
    for (const LexCase& c : cases) EXPECT_EQ(lexed(c.src), c.tokens) << "source: `" << c.src << "`";
}

// An outer doc comment expands to `#` and a bracket group, an inner one puts `!` between them. The
// text keeps its leading space and nested comment markers, but loses the line ending, including
// the `\r` of a CRLF.
TEST(Lexer, DocCommentsBecomeDocAttributes) {
    const LexCase cases[] = {
        {"/// hello\nstruct", R"(P:# [ I:doc P:= L:" hello" ] I:struct)"},
        {"//!inner", R"(P:# P:! [ I:doc P:= L:"inner" ])"},
        {"/** block */", R"(P:# [ I:doc P:= L:" block " ])"},
        {"/*! inner block */", R"(P:# P:! [ I:doc P:= L:" inner block " ])"},
        {"///\n", R"(P:# [ I:doc P:= L:"" ])"},
        {"/// crlf\r\n", R"(P:# [ I:doc P:= L:" crlf" ])"},
        {"/** a /* nested */ b */", R"(P:# [ I:doc P:= L:" a /* nested */ b " ])"},
        // escaped as the compiler escapes it, apostrophes included
        {"/// it's\x01", R"(P:# [ I:doc P:= L:" it\'s\u{1}" ])"},
    };
    for (const LexCase& c : cases) EXPECT_EQ(lexed(c.src), c.tokens) << "source: `" << c.src << "`";
}

TEST(Lexer, DocCommentTextIsEscapedIntoAValidLiteral) {
    LexResult r = lex("/// say \"hi\" \\ \t tab\nstruct");
    ASSERT_TRUE(r.ok) << r.message;
    // The attribute's tokens are `#`, `[`, `doc`, `=`, the literal and `]`, which puts the literal
    // at index 4. The size is asserted first because indexing past the end is undefined.
    ASSERT_GE(r.tokens.size(), 6u);
    std::optional<Literal> lit = parse_literal(r.tokens[4].text);
    ASSERT_TRUE(lit) << r.tokens[4].text;
    EXPECT_EQ(lit->kind, LiteralKind::Str);
    // The lexer's escaping and the parser's decoding must cancel out: quotes, backslash and tab
    // come back as they stood in the comment.
    EXPECT_EQ(lit->value, " say \"hi\" \\ \t tab");
}

TEST(Lexer, SequentialSpansNameByteRanges) {
    test::Source src("/// d\nstruct S<'a> { f: [u8; 2] }");
    ASSERT_TRUE(src.ok()) << src.lexed.message;
    const TokenStream& t = src.tokens();
    // `ranges` runs parallel to the tokens, one byte range for each.
    ASSERT_EQ(t.size(), src.lexed.ranges.size());
    // Spans count up from `kFirstSpan` in token order, so a span minus that base is the token's
    // index.
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].span, test::kFirstSpan + i);
    // Every token of a doc attribute covers the whole comment.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(src.text_of(t[i].span), "/// d");
    // The doc attribute fills indexes 0 to 5, so `struct` is 6, `S` 7, `<` 8, the lifetime 9 and
    // 10, `>` 11, `{` 12, `f` 13, `:` 14 and `[` 15. Any change to the source shifts these
    // numbers.
    EXPECT_EQ(src.text_of(t[6].span), "struct");
    EXPECT_EQ(src.text_of(t[9].span), "'");   // the lifetime's apostrophe
    EXPECT_EQ(src.text_of(t[10].span), "a");  // and its identifier
    // An Open token covers its whole group, a Close token its delimiter.
    EXPECT_EQ(src.text_of(t[12].span), "{ f: [u8; 2] }");
    EXPECT_EQ(src.text_of(t[15].span), "[u8; 2]");
    EXPECT_EQ(src.text_of(t.back().span), "}");
    // Covers everything from the start of the first span to the end of the last, blanks between
    // tokens included.
    EXPECT_EQ(src.text_between(t[6].span, t.back().span), "struct S<'a> { f: [u8; 2] }");
}

TEST(Lexer, SameSpanModeGivesEveryTokenTheSpan) {
    // The second argument replaces the counting: group delimiters, tokens inside the group and
    // both halves of the lifetime all carry 42.
    LexResult r = lex("a (b) 'c", 42);
    ASSERT_TRUE(r.ok);
    for (const Token& t : r.tokens) EXPECT_EQ(t.span, 42u);
}

struct LexErrorCase {
    const char* src;
    const char* message;
    std::size_t offset;
};

// Offsets count bytes from zero. A wrong closer is reported at the closer itself, an unclosed
// group at its innermost open delimiter (`x { (a` gives 4, not 2), and an unterminated literal at
// its first byte, prefix included, so `x b"abc` gives 2.
TEST(Lexer, ErrorsNameTheFaultAndItsOffset) {
    const LexErrorCase cases[] = {
        {"(a]", "mismatched closing delimiter", 2},
        {"{ (a) ]", "mismatched closing delimiter", 6},
        {"a )", "unexpected closing delimiter", 2},
        {"x { (a", "this file contains an unclosed delimiter", 4},
        {"x { a", "this file contains an unclosed delimiter", 2},
        {"x \"abc", "unterminated double quote string", 2},
        {"x \"abc\\\"", "unterminated double quote string", 2},
        {"x b\"abc", "unterminated double quote string", 2},
        {"x r#\"abc\"", "unterminated double quote string", 2},
        {"x r##\"abc\"#", "unterminated double quote string", 2},
        {"x '\\n", "unterminated character literal", 2},
        {"x '", "unterminated character literal", 2},
        {"x /* a /* b */", "unterminated block comment", 2},
        {"a ` b", "unknown start of token", 2},
        {"a \\ b", "unknown start of token", 2},
    };
    for (const LexErrorCase& c : cases) {
        LexResult r = lex(c.src);
        EXPECT_FALSE(r.ok) << "source: `" << c.src << "`";
        EXPECT_EQ(r.message, c.message) << "source: `" << c.src << "`";
        EXPECT_EQ(r.offset, c.offset) << "source: `" << c.src << "`";
    }
}

// With 100000 levels, one call frame per level could exhaust the stack. The token count is 100000
// opens, one identifier and 100000 closes, 200001 in all.
TEST(Lexer, DeepNestingDoesNotRecurse) {
    const std::size_t depth = 100000;
    std::string src(depth, '(');
    src += "x";
    src += std::string(depth, ')');
    LexResult r = lex(src);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.tokens.size(), 2 * depth + 1);
    EXPECT_TRUE(balanced(TokenRange(r.tokens)));
    // The first Open's range must reach the end of its matching Close, which is the last byte of
    // the source.
    EXPECT_EQ(r.ranges[0].end, src.size());

    LexResult open = lex(std::string(depth, '['));
    EXPECT_FALSE(open.ok);
    // The innermost bracket is the last one, at offset 99999.
    EXPECT_EQ(open.offset, depth - 1);
}

}  // namespace
}  // namespace tavrin
