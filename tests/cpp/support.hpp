// Shared helpers for the C++ unit tests: lexing source text so that every
// token's span id names its byte range, reading back the source an Error
// covers, and comparing token streams with expected Rust text regardless of
// whitespace.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/error.hpp"
#include "syntax/item.hpp"
#include "syntax/lexer.hpp"
#include "syntax/token.hpp"

namespace tavrin::test {

// Span ids of lexed test input start here; 0 stays the call site.
inline constexpr SpanId kFirstSpan = 1;

// Source text lexed with sequential spans: token i has span kFirstSpan + i.
struct Source {
    std::string text;
    LexResult lexed;

    explicit Source(std::string_view src)
        : text(src), lexed(lex(text, kFirstSpan, SpanMode::Sequential)) {}

    bool ok() const { return lexed.ok; }
    const TokenStream& tokens() const { return lexed.tokens; }

    // The source text of the token with span `span` ("<call site>" for 0).
    // For an Open token that is its whole group.
    std::string text_of(SpanId span) const {
        if (span == kCallSite) return "<call site>";
        std::size_t i = span - kFirstSpan;
        if (i >= lexed.ranges.size()) return "<span " + std::to_string(span) + " out of range>";
        const SourceRange& r = lexed.ranges[i];
        return text.substr(r.begin, r.end - r.begin);
    }

    // The source text from the start of `start`'s token to the end of
    // `end`'s token.
    std::string text_between(SpanId start, SpanId end) const {
        if (start == kCallSite || end == kCallSite) {
            return start == end ? "<call site>" : "<call site mixed with a real span>";
        }
        std::size_t a = start - kFirstSpan, b = end - kFirstSpan;
        if (a >= lexed.ranges.size() || b >= lexed.ranges.size() || lexed.ranges[a].begin > lexed.ranges[b].end) {
            return "<bad span range " + std::to_string(start) + ".." + std::to_string(end) + ">";
        }
        return text.substr(lexed.ranges[a].begin, lexed.ranges[b].end - lexed.ranges[a].begin);
    }

    // The source text that an error is reported over.
    std::string covered(const Error& e) const { return text_between(e.start, e.end); }
};

// The tokens of `src`, which must lex (test input is written by hand).
inline TokenStream tokens_of(std::string_view src) {
    LexResult r = lex(src);
    EXPECT_TRUE(r.ok) << "test input does not lex: " << r.message << " at " << r.offset << " in `" << src << "`";
    return r.tokens;
}

// Tokens are compared by kind, delimiter and text; spacing and spans are
// ignored, so `<'a,T>` equals `< 'a , T >`.
inline bool same_token(const Token& a, const Token& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == TokenKind::Open || a.kind == TokenKind::Close) return a.delim == b.delim;
    return a.text == b.text;
}

// Whether `actual` is the token sequence that `expected` lexes to. On a
// mismatch the message shows both as text and the first differing token.
inline ::testing::AssertionResult same_tokens(const TokenStream& actual, std::string_view expected) {
    TokenStream want = tokens_of(expected);
    std::size_t n = std::min(actual.size(), want.size());
    std::size_t i = 0;
    while (i < n && same_token(actual[i], want[i])) ++i;
    if (i == n && actual.size() == want.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n  actual:   `" << to_string(actual) << "`\n  expected: `"
                                         << to_string(want) << "`\n  first difference at token " << i;
}

inline ::testing::AssertionResult same_tokens(TokenRange actual, std::string_view expected) {
    return same_tokens(actual.to_stream(), expected);
}

// The tokens as text with all whitespace removed: a compact form for tables
// of expected pieces.
inline std::string compact(TokenRange range) {
    std::string out;
    for (char c : to_string(range))
        if (c != ' ') out += c;
    return out;
}
inline std::string compact(const TokenStream& s) { return compact(TokenRange(s)); }

// `inner` wrapped in an invisible group, as a `macro_rules!` fragment such
// as `$t:ty` arrives.
inline TokenStream invisible_group(const TokenStream& inner) {
    Token open;
    open.kind = TokenKind::Open;
    open.delim = Delim::None;
    Token close = open;
    close.kind = TokenKind::Close;
    TokenStream out{open};
    append(out, inner);
    out.push_back(close);
    return out;
}

// Parses `src` as derive input. The Source is kept by the caller so that
// error spans can be read back.
inline Result<DeriveItem> parse(const Source& src) {
    EXPECT_TRUE(src.ok()) << "test input does not lex: " << src.lexed.message << " at " << src.lexed.offset;
    return parse_item(src.tokens());
}

// Parses `src`, which must be a well-formed item. The item views its
// tokens, which are kept until the test program ends.
inline DeriveItem parse_ok(std::string_view src) {
    static std::deque<Source> kept;
    const Source& s = kept.emplace_back(src);
    Result<DeriveItem> r = parse(s);
    if (!r) {
        ADD_FAILURE() << "`" << src << "` does not parse: " << r.error().message << " at `" << s.covered(r.error())
                      << "`";
        return DeriveItem{};
    }
    return std::move(r).value();
}

// The byte offset at which the source text of `span` starts.
inline std::size_t offset_of(const Source& src, SpanId span) { return src.lexed.ranges.at(span - kFirstSpan).begin; }

// The error carries `message` and covers exactly the `occurrence`-th
// (0-based) appearance of `covered` in the source; "<call site>" for an error
// at the derive's call site.
inline ::testing::AssertionResult is_error(const Source& src, const Error& e, const std::string& message,
                                    const std::string& covered, int occurrence = 0) {
    if (e.message != message) {
        return ::testing::AssertionFailure() << "message `" << e.message << "`, expected `" << message << "`";
    }
    std::string actual = src.covered(e);
    if (actual != covered) {
        return ::testing::AssertionFailure() << "covers `" << actual << "`, expected `" << covered << "`";
    }
    if (e.start == kCallSite) return ::testing::AssertionSuccess();
    std::size_t want = std::string::npos;
    std::size_t from = 0;
    for (int i = 0; i <= occurrence; ++i) {
        want = src.text.find(covered, from);
        if (want == std::string::npos) return ::testing::AssertionFailure() << "no occurrence " << occurrence;
        from = want + 1;
    }
    std::size_t got = offset_of(src, e.start);
    if (got != want) {
        return ::testing::AssertionFailure() << "covers `" << covered << "` at offset " << got << ", expected offset "
                                             << want << " (occurrence " << occurrence << ")";
    }
    return ::testing::AssertionSuccess();
}

// A derive's model built over source text, kept with the text so that error
// spans and spliced tokens can be read back.
template <typename Model>
struct Derived {
    Source src;
    Result<Model> model;

    explicit Derived(const std::string& text) : src(text), model(build(src)) {}

    static Result<Model> build(const Source& src) {
        Result<DeriveItem> item = parse(src);
        if (!item) return std::move(item).error();
        return Model::new_(std::move(item).value());
    }
};

}  // namespace tavrin::test
