// Tokens as the core sees them: a flat array in which a delimited group is an
// Open token, its contents and a Close token. Flat streams keep every walk
// iterative, so deeply nested input cannot exhaust the stack, and they cross
// the C ABI without conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/vec.hpp"

namespace tavrin {

// An index into the span table that the Rust side keeps. 0 is the call site.
using SpanId = std::uint32_t;
inline constexpr SpanId kCallSite = 0;

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Open, Close };
enum class Delim : std::uint8_t { Paren, Bracket, Brace, None };

// A token's text: a view into storage that outlives the token (the source
// text it was lexed from, the input handed over by the compiler, a constant,
// or the thread's pool of interned strings), so that tokens copy as plain
// data. Concatenates with strings like `std::string` does.
struct Text : std::string_view {
    constexpr Text() = default;
    constexpr Text(std::string_view v) : std::string_view(v) {}
    constexpr Text(const char* s) : std::string_view(s) {}
    Text(const std::string&) = delete;  // would dangle: use intern()

    // Copies `n` bytes at `p` into the pool and views the copy.
    void assign(const char* p, std::size_t n);
};

inline std::string operator+(const std::string& a, Text b) { return a + std::string(b); }
inline std::string operator+(std::string&& a, Text b) { return std::move(a.append(b.data(), b.size())); }
inline std::string operator+(Text a, const std::string& b) { return std::string(a) + b; }
inline std::string operator+(const char* a, Text b) { return std::string(a) + std::string(b); }
inline std::string operator+(Text a, const char* b) { return std::string(a) + b; }

// A view of a copy of `text` that lives as long as the thread: equal texts
// share one copy. For text that the core makes up (numbers, messages); never
// needed for text that is already in stable storage.
Text intern(std::string_view text);

struct Token {
    TokenKind kind = TokenKind::Ident;
    Delim delim = Delim::Paren;  // Open and Close only
    bool joint = false;          // Punct only: the next token is a punct written right after it
    SpanId span = kCallSite;
    Text text;                   // Ident (with "r#" if raw), Punct (one char), Literal (verbatim)

    bool is_ident(std::string_view name) const { return kind == TokenKind::Ident && text == name; }
    bool is_punct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
    bool is_open(Delim d) const { return kind == TokenKind::Open && delim == d; }
    bool is_open() const { return kind == TokenKind::Open; }
    bool is_close() const { return kind == TokenKind::Close; }
};

using TokenStream = Vec<Token>;

// The text is interned; `name` and `text` need not outlive the token.
Token make_ident(std::string_view name, SpanId span = kCallSite);
Token make_punct(char c, bool joint = false, SpanId span = kCallSite);
Token make_literal(std::string_view text, SpanId span = kCallSite);

// The one-character text `c`, in constant storage.
Text punct_text(char c);

// Appends `src` to `dst`.
void append(TokenStream& dst, const TokenStream& src);
void append(TokenStream& dst, const Token* begin, const Token* end);

// A read-only view of a run of tokens in which groups are balanced.
struct TokenRange {
    const Token* begin = nullptr;
    const Token* end = nullptr;

    TokenRange() = default;
    TokenRange(const Token* b, const Token* e) : begin(b), end(e) {}
    explicit TokenRange(const TokenStream& s) : begin(s.data()), end(s.data() + s.size()) {}

    bool empty() const { return begin == end; }
    std::size_t size() const { return static_cast<std::size_t>(end - begin); }
    TokenStream to_stream() const { return TokenStream(begin, end); }
};

// The position just past the token tree that starts at `t`: the token itself,
// or for an Open token its whole group. `end` bounds the search, so
// unbalanced input cannot run past the range.
const Token* skip_tree(const Token* t, const Token* end);

// The matching Close of the Open token at `t`, or `end` if there is none.
const Token* group_close(const Token* t, const Token* end);

// Renders tokens as Rust text, one space between tokens except after joint
// punctuation. Meant for tests, tools and messages, not for the compiler.
std::string to_string(TokenRange range);
inline std::string to_string(const TokenStream& s) { return to_string(TokenRange(s)); }

// `::` at `p`: a joint `:` and a `:`.
inline bool is_path_sep(const Token* p, const Token* end) {
    return p != end && p + 1 != end && p->is_punct(':') && p->joint && (p + 1)->is_punct(':');
}

// True when every Open has its Close of the same delimiter, in order.
bool balanced(TokenRange range);

// Gives every token of `s` the span `span`.
void respan(TokenStream& s, SpanId span);

}  // namespace tavrin
