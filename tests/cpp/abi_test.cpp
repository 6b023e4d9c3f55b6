// The C ABI entry as the Rust layer calls it: flat tokens in, flat tokens or
// a failure message out, never an exception or a crash.
#include "abi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "support.hpp"

namespace tavrin {
namespace {

using test::same_tokens;
using test::Source;

// Turns a delimiter into the number that a group token carries in `flag`. `unflatten` maps these
// numbers back, so both must change together when a delimiter is added.
uint8_t delim_flag(Delim d) {
    switch (d) {
        case Delim::Paren: return TVR_PAREN;
        case Delim::Bracket: return TVR_BRACKET;
        case Delim::Brace: return TVR_BRACE;
        case Delim::None: return TVR_NONE;
    }
    // Reached only for a value that is none of the enumerators. The switch has no `default`, which
    // lets a compiler that warns about unhandled enumerators point at a new one.
    return TVR_NONE;
}

// `tokens` as the Rust layer flattens them; the texts stay owned by `tokens`.
std::vector<tvr_token> flatten(const TokenStream& tokens) {
    // The records point into the strings of `tokens`, so that stream must stay alive and unchanged
    // until the call that reads them has returned.
    std::vector<tvr_token> out;
    for (const Token& t : tokens) {
        // Value-initialised, so `flag` stays 0 for identifiers and literals, which don't set it.
        tvr_token f{};
        f.span = t.span;
        switch (t.kind) {
            case TokenKind::Ident: f.kind = TVR_IDENT; break;
            case TokenKind::Punct:
                f.kind = TVR_PUNCT;
                // `flag` depends on the kind: for punctuation it is the spacing, 1 when joint, and
                // for a group's open or close it is the delimiter.
                f.flag = t.joint ? 1 : 0;
                break;
            case TokenKind::Literal: f.kind = TVR_LITERAL; break;
            case TokenKind::Open:
                f.kind = TVR_OPEN;
                f.flag = delim_flag(t.delim);
                break;
            case TokenKind::Close:
                f.kind = TVR_CLOSE;
                f.flag = delim_flag(t.delim);
                break;
        }
        // An empty text goes over as a null pointer with length 0, so a reader has to look at
        // `len` before it touches `text`.
        f.text = t.text.empty() ? nullptr : reinterpret_cast<const uint8_t*>(t.text.data());
        f.len = t.text.size();
        out.push_back(f);
    }
    return out;
}

// The reverse of `flatten`, which also expands text runs into the tokens they stand for. One
// output record can therefore give several tokens, and the result's size need not be `out.len`.
TokenStream unflatten(const tvr_output& out) {
    TokenStream s;
    for (std::size_t i = 0; i < out.len; ++i) {
        const tvr_token& f = out.tokens[i];
        Token t;
        t.span = f.span;
        // Whatever isn't one of the first four kinds ends up as Close here, text runs included.
        // For a run that doesn't matter, because `t` then only carries its text to the lexer and
        // is dropped.
        t.kind = f.kind == TVR_IDENT     ? TokenKind::Ident
                 : f.kind == TVR_PUNCT   ? TokenKind::Punct
                 : f.kind == TVR_LITERAL ? TokenKind::Literal
                 : f.kind == TVR_OPEN    ? TokenKind::Open
                                         : TokenKind::Close;
        if (t.kind == TokenKind::Punct) t.joint = f.flag != 0;
        if (t.kind == TokenKind::Open || t.kind == TokenKind::Close) {
            t.delim = f.flag == TVR_PAREN     ? Delim::Paren
                      : f.flag == TVR_BRACKET ? Delim::Bracket
                      : f.flag == TVR_BRACE   ? Delim::Brace
                                              : Delim::None;
        }
        // Copies the bytes, so the stream outlives `tvr_output_free`. The guard keeps a null
        // `text` of length 0 away from `assign`.
        if (f.len > 0) t.text.assign(reinterpret_cast<const char*>(f.text), f.len);
        if (f.kind == TVR_TEXT) {
            // Lexed as the compiler lexes it, with the call-site span.
            LexResult lexed = lex(t.text, kCallSite);
            // EXPECT and not ASSERT, since the fatal macros return without a value and so can't be
            // used in a function that returns one.
            EXPECT_TRUE(lexed.ok) << lexed.message << " in `" << t.text << "`";
            s.insert(s.end(), lexed.tokens.begin(), lexed.tokens.end());
            continue;
        }
        s.push_back(std::move(t));
    }
    return s;
}

// What one call gave back, copied out of the C structure. `tokens` is filled when `rc` is 0 and
// `message` otherwise. An item the derive rejects still has `rc` 0, with the `compile_error!`
// invocation as its tokens.
struct Call {
    int32_t rc = -1;
    TokenStream tokens;
    std::string message;
};

// Makes one whole round trip: call, copy the result, free it. `out` is declared without an
// initialiser, so the reads below rely on `tvr_derive` filling it in on both outcomes.
Call derive(uint32_t which, const std::vector<tvr_token>& input) {
    tvr_output out;
    Call c;
    // An empty input is passed as a null pointer with length 0, whatever `data()` of an empty
    // vector would give.
    c.rc = tvr_derive(which, input.empty() ? nullptr : input.data(), input.size(), &out);
    if (c.rc == 0) {
        c.tokens = unflatten(out);
    } else {
        // A failure carries a message and no tokens; the two are never expected together.
        EXPECT_EQ(out.tokens, nullptr);
        EXPECT_EQ(out.len, 0u);
        c.message.assign(reinterpret_cast<const char*>(out.message), out.message_len);
    }
    tvr_output_free(&out);
    // Checked after each call made through this helper, failed ones too: freeing resets the
    // structure, which is what lets it be freed a second time.
    EXPECT_EQ(out.owner, nullptr);
    EXPECT_EQ(out.tokens, nullptr);
    return c;
}

Call derive(uint32_t which, const TokenStream& input) { return derive(which, flatten(input)); }

// Runs of call-site tokens as text give back the same tokens, spacing and
// spans included, as the plain output.
TEST(Abi, TextRunsLexToTheSameTokens) {
    // The items mix generics, lifetimes, where clauses and attributes over the four derives. The
    // last one is of the wrong kind, so the two modes are also compared on a `compile_error!`
    // output.
    const std::pair<uint32_t, const char*> cases[] = {
        {TVR_SEQUENCE,
         "struct S<'a, T: Clone + 'a> where T: Copy { #[asn1(context_specific = \"0\", default = \"f::g\")] a: u8,"
         " #[asn1(type = \"UTF8String\", optional = \"true\")] b: Option<&'a str>, c: Vec<T>, }"},
        {TVR_SEQUENCE, "struct S { #[asn1(context_specific = \"1\", tag_mode = \"IMPLICIT\")] a: u8 }"},
        {TVR_CHOICE,
         "enum C<'a> { #[asn1(context_specific = \"0\")] A(u8), #[asn1(type = \"IA5String\")] B(&'a str), D(bool) }"},
        {TVR_ENUMERATED, "#[repr(u16)] enum E { A = 1, B = 0x10 }"},
        {TVR_VALUE_ORD, "struct V<'a, T> { a: u8, #[asn1(type = \"OCTET STRING\")] b: &'a [u8], c: T }"},
        {TVR_SEQUENCE, "enum NotAStruct { A }"},
    };
    for (const auto& [which, text] : cases) {
        SCOPED_TRACE(text);
        Source src(text);
        Call plain = derive(which, src.tokens());
        // The request for text runs is a bit added to the derive's number, so the same input goes
        // through both modes.
        Call runs = derive(which | TVR_TEXT_RUNS, src.tokens());
        ASSERT_EQ(plain.rc, 0) << plain.message;
        ASSERT_EQ(runs.rc, 0) << runs.message;
        // Fatal, because the loop below indexes both streams with one `i`.
        ASSERT_EQ(runs.tokens.size(), plain.tokens.size()) << to_string(runs.tokens);
        for (std::size_t i = 0; i < plain.tokens.size(); ++i) {
            const Token& a = plain.tokens[i];
            const Token& b = runs.tokens[i];
            // `unflatten` gives a run's tokens the call-site span, so equal spans here mean that
            // no token with a source span of its own was folded into a run.
            EXPECT_TRUE(a.kind == b.kind && a.delim == b.delim && a.joint == b.joint && a.span == b.span &&
                        a.text == b.text)
                << "token " << i << ": `" << a.text << "` span " << a.span << " joint " << a.joint << " against `"
                << b.text << "` span " << b.span << " joint " << b.joint;
        }
    }
}

// Runs with the same text share a number, runs with a text of their own
// have none, and a run is never shorter than a handful of tokens: the Rust
// layer lexes a shared text once and uses its stream for every run.
TEST(Abi, TextRunsShareNumbersByText) {
    // `a` and `b` differ only in name, so that generated code repeats. Both are required fields,
    // so their common number is not a tag clash.
    Source src(
        "struct S<'a> { #[asn1(context_specific = \"0\")] a: u8, #[asn1(context_specific = \"0\")] b: u8,"
        " #[asn1(type = \"UTF8String\")] c: &'a str, d: bool }");
    std::vector<tvr_token> in = flatten(src.tokens());
    tvr_output out;
    // Calls the entry directly and not through `derive`, whose `unflatten` would expand the runs
    // and lose their numbers.
    ASSERT_EQ(tvr_derive(TVR_SEQUENCE | TVR_TEXT_RUNS, in.data(), in.size(), &out), 0);
    std::vector<std::pair<std::string, uint32_t>> runs;
    for (std::size_t i = 0; i < out.len; ++i) {
        const tvr_token& t = out.tokens[i];
        if (t.kind != TVR_TEXT) continue;
        EXPECT_EQ(t.span, 0u);
        runs.emplace_back(std::string(reinterpret_cast<const char*>(t.text), t.len), t.flag);
    }
    tvr_output_free(&out);
    ASSERT_FALSE(runs.empty());
    bool shared = false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].first);
        EXPECT_GE(lex(runs[i].first, kCallSite).tokens.size(), 6u);
        // Counts the other runs with this text. For texts X, Y, X numbered 1, 0, 1, the first run
        // has `same` 1 and needs a number, while the second has `same` 0 and must have none.
        std::size_t same = 0;
        for (std::size_t j = 0; j < runs.size(); ++j) {
            if (j == i) continue;
            bool equal_text = runs[j].first == runs[i].first;
            same += equal_text;
            // Number 0 means "not shared", so two runs that both have 0 may differ in text; only
            // equal numbers above 0 promise equal texts.
            if (runs[i].second != 0 && runs[j].second == runs[i].second) {
                EXPECT_TRUE(equal_text);
            }
            if (equal_text) {
                EXPECT_EQ(runs[j].second, runs[i].second);
            }
        }
        EXPECT_EQ(runs[i].second != 0, same > 0);
        shared = shared || same > 0;
    }
    // Without a repeated text the checks on equal texts would pass by having nothing to compare.
    EXPECT_TRUE(shared) << "no two runs alike: the case no longer tests sharing";
}

// One derive applied to one item. Each item is named `E`, because the test expects the error's
// spans to lead to that name.
struct KindCase {
    uint32_t derive;
    const char* src;
    const char* message;  // nullptr: the item is accepted
};

TEST(Abi, ItemKinds) {
    const KindCase cases[] = {
        {TVR_SEQUENCE, "pub(crate) enum E { A }", "can't derive `Sequence` on this type: only `struct` types are allowed"},
        {TVR_SEQUENCE, "union E { a: u8 }", "can't derive `Sequence` on this type: only `struct` types are allowed"},
        {TVR_SEQUENCE, "struct E { a: u8 }", nullptr},
        {TVR_CHOICE, "struct E;", "can't derive `Choice` on this type: only `enum` types are allowed"},
        {TVR_CHOICE, "enum E {}", nullptr},
        {TVR_ENUMERATED, "struct E(u8);", "can't derive `Enumerated` on this type: only `enum` types are allowed"},
        {TVR_ENUMERATED, "#[repr(u8)] pub enum E { A = 1 }", nullptr},
        {TVR_VALUE_ORD, "union E { a: u8 }",
         "can't derive `ValueOrd` on this type: only `enum` and `struct` types are allowed"},
        {TVR_VALUE_ORD, "struct E;", nullptr},
        {TVR_VALUE_ORD, "enum E { A }", nullptr},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.src);
        // The doc comment and the attribute in front make the parser pass over outer attributes
        // before it can tell the item's kind.
        Source src(std::string("/// doc\n#[derive(X)]\n") + c.src);
        Call r = derive(c.derive, src.tokens());
        // Rejected items give 0 as well: a wrong kind is reported in the output, not as a failure
        // of the call.
        ASSERT_EQ(r.rc, 0) << r.message;
        if (c.message == nullptr) {
            for (const Token& t : r.tokens) EXPECT_FALSE(t.is_ident("compile_error")) << to_string(r.tokens);
            continue;
        }
        EXPECT_TRUE(same_tokens(r.tokens, "::core::compile_error! { " + string_literal(c.message) + " }"));
        // The whole invocation is at the item's name.
        for (const Token& t : r.tokens) EXPECT_EQ(src.text_of(t.span), "E");
    }
}

// Input that is no item is answered with tokens the compiler can report, placed at the token that
// was not expected, here `fn`. Empty input has no such token, so only its message is compared.
TEST(Abi, ParseErrorsBecomeCompileErrors) {
    Source src("fn main() {}");
    Call r = derive(TVR_SEQUENCE, src.tokens());
    ASSERT_EQ(r.rc, 0) << r.message;
    EXPECT_TRUE(same_tokens(r.tokens, R"(::core::compile_error! { "expected `struct`, `enum` or `union`" })"));
    EXPECT_EQ(src.text_of(r.tokens.front().span), "fn");

    // The vector's type is spelled out to select the overload for flat tokens.
    Call empty = derive(TVR_CHOICE, std::vector<tvr_token>{});
    ASSERT_EQ(empty.rc, 0);
    EXPECT_TRUE(same_tokens(
        empty.tokens, R"(::core::compile_error! { "unexpected end of input, expected `struct`, `enum` or `union`" })"));
}

// What the Rust layer never sends must still give an answer, not a crash.
TEST(Abi, GarbageInput) {
    // An unknown token kind or derive is an internal failure with a message.
    std::vector<tvr_token> bad_kind(1);
    bad_kind[0].kind = 42;
    Call r = derive(TVR_SEQUENCE, bad_kind);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.message.find("internal error"), std::string::npos) << r.message;

    // The item itself is well formed, so only the derive's number can be the cause of the failure.
    Call unknown = derive(99, test::tokens_of("struct S;"));
    EXPECT_EQ(unknown.rc, 1);
    EXPECT_NE(unknown.message.find("unknown derive"), std::string::npos) << unknown.message;

    // Closes without opens, opens without closes, mismatched delimiters.
    std::vector<tvr_token> stray(3);
    stray[0].kind = TVR_CLOSE;
    stray[0].flag = TVR_BRACE;
    stray[1].kind = TVR_OPEN;
    stray[1].flag = TVR_PAREN;
    stray[2].kind = TVR_CLOSE;
    stray[2].flag = TVR_BRACKET;
    // Tries each prefix of the three tokens: `}`, then `} (`, then `} ( ]`. The input is
    // unbalanced each time, yet the output must be balanced.
    for (std::size_t n = 1; n <= stray.size(); ++n) {
        Call s = derive(TVR_VALUE_ORD, std::vector<tvr_token>(stray.begin(), stray.begin() + n));
        EXPECT_EQ(s.rc, 0) << s.message;
        EXPECT_TRUE(balanced(TokenRange(s.tokens)));
        EXPECT_FALSE(s.tokens.empty());
    }

    // Tokens of every kind in a fixed pseudo-random order: each call ends with
    // balanced output or a message.
    const char* texts[] = {"struct", "enum", "S", "<", ">", ":", ",", "'", "#", "=", "1", "\"x\"", "", "where"};
    // A fixed seed makes a failing round repeat. Unsigned arithmetic wraps by definition, and the
    // upper 16 bits are used because the low bits of such a generator have short periods.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 300; ++round) {
        // Between 0 and 23 tokens, so some rounds can also take the null-pointer path for empty
        // input.
        std::vector<tvr_token> in(next() % 24);
        for (tvr_token& t : in) {
            t.kind = static_cast<uint8_t>(next() % 5);
            t.flag = static_cast<uint8_t>(next() % 4);
            const char* text = texts[next() % std::size(texts)];
            // The text is picked independently of the kind, so a group can carry `struct` and an
            // identifier can be empty. The literals have static storage and outlive the call.
            t.text = reinterpret_cast<const uint8_t*>(text);
            t.len = std::char_traits<char>::length(text);
            if (t.len == 0) t.text = nullptr;
            t.span = next();
        }
        Call c = derive(next() % 4, in);
        // Either outcome is accepted; what is fixed is the form of the answer.
        if (c.rc == 0) {
            EXPECT_TRUE(balanced(TokenRange(c.tokens)));
        } else {
            EXPECT_FALSE(c.message.empty());
        }
    }
}

// At 100000 levels, code that recursed once per level would be likely to exhaust the stack. Each
// call must return 0, so refusing deep input as an internal failure does not pass either.
TEST(Abi, DeepNestingDoesNotOverflow) {
    const std::size_t depth = 100000;
    std::vector<tvr_token> opens(depth);
    for (tvr_token& t : opens) {
        t.kind = TVR_OPEN;
        t.flag = TVR_PAREN;
    }
    std::vector<tvr_token> closes(depth);
    for (tvr_token& t : closes) {
        t.kind = TVR_CLOSE;
        t.flag = TVR_PAREN;
    }

    // Nested groups alone: unbalanced, then balanced but no item.
    Call open_only = derive(TVR_SEQUENCE, opens);
    EXPECT_EQ(open_only.rc, 0);
    EXPECT_FALSE(open_only.tokens.empty());

    std::vector<tvr_token> groups = opens;
    groups.insert(groups.end(), closes.begin(), closes.end());
    Call nested = derive(TVR_CHOICE, groups);
    EXPECT_EQ(nested.rc, 0);
    EXPECT_FALSE(nested.tokens.empty());

    // A struct whose field type and attribute are nested that deep.
    std::string src = "#[allow" + std::string(depth, '(') + std::string(depth, ')') + "] struct S { f: " +
                      std::string(depth, '[') + "u8" + std::string(depth, ']') + " }";
    Source s(src);
    // The test's own lexer has to cope with the depth first; otherwise the calls below would not
    // see the nested item.
    ASSERT_TRUE(s.ok()) << s.lexed.message;
    Call deep = derive(TVR_SEQUENCE, s.tokens());
    EXPECT_EQ(deep.rc, 0) << deep.message;
    for (const Token& t : deep.tokens) EXPECT_FALSE(t.is_ident("compile_error")) << to_string(deep.tokens).substr(0, 200);
    // The same struct is the wrong kind for this derive, so this covers the path that ends in a
    // compile error after deep input.
    Call deep_enum = derive(TVR_ENUMERATED, s.tokens());
    EXPECT_EQ(deep_enum.rc, 0) << deep_enum.message;
    EXPECT_FALSE(deep_enum.tokens.empty());
}

TEST(Abi, FreeIsSafeOnEmptyOutput) {
    tvr_output_free(nullptr);
    tvr_output out{};
    tvr_output_free(&out);
    // Freed twice: the first free leaves an empty output behind.
    TokenStream tokens = test::tokens_of("enum E {}");
    std::vector<tvr_token> in = flatten(tokens);
    // An enum is the wrong kind for this derive, so `out` holds a `compile_error!` invocation,
    // which has to be freed like any other output.
    ASSERT_EQ(tvr_derive(TVR_SEQUENCE, in.data(), in.size(), &out), 0);
    EXPECT_GT(out.len, 0u);
    tvr_output_free(&out);
    tvr_output_free(&out);
    EXPECT_EQ(out.owner, nullptr);
}

}  // namespace
}  // namespace tavrin
