/*
 * Turns source text into a flat token list with a parallel list of byte ranges, in one forward
 * pass over a shared position. The main loop alternates between skipping blanks and comments and
 * reading one token, while doc comments push a whole attribute's tokens during the skip. A stack
 * of open groups checks nesting and completes each group's range when it closes. The first failure
 * records a message and offset, and a non-empty message is what stops the loop. Where a literal
 * ends is decided by scan_literal, so its contents are not checked here.
 */
#include "syntax/lexer.hpp"

#include <cstring>

#include "syntax/error.hpp"
#include "syntax/literal.hpp"

namespace tavrin {
namespace {

// The string literal the compiler makes of a doc comment's text: each
// character escaped as `char::escape_debug` does, so quotes of both kinds
// too. (Non-ASCII characters are kept as they are; the compiler also escapes
// the unprintable ones among them.)
std::string doc_literal(std::string_view value) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : value) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u{";
                    if (c >= 0x10) out += hex[c >> 4];
                    out += hex[c & 0xF];
                    out += '}';
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

// A token of text from the source, interned unless it may view the source.
Token source_token(TokenKind kind, std::string_view text, TextMode mode) {
    Token t;
    t.kind = kind;
    // In View mode the token points into the source buffer, so this must only get slices of it,
    // never a temporary string.
    t.text = mode == TextMode::View ? Text(text) : intern(text);
    return t;
}

// strchr also matches the terminating NUL, so without the first test the '\0' that peek returns at
// the end would count as punctuation.
bool is_punct_char(char c) { return c != '\0' && std::strchr("~!@#$%^&*-=+|;:,.<>/?", c) != nullptr; }

// Holds the state of a single pass. An instance is good for one run, since run moves the result
// out.
class Lexer {
public:
    Lexer(std::string_view src, SpanId span, SpanMode mode, TextMode text)
        : src_(src), span_(span), mode_(mode), text_(text) {
        // Rust text averages well over three bytes a token.
        result_.tokens.reserve(src.size() / 3 + 1);
        result_.ranges.reserve(src.size() / 3 + 1);
    }

    // Lexes until the end of the text or the first failure. On failure the tokens read so far stay
    // in the result, with ok false.
    LexResult run() {
        while (result_.message.empty()) {
            skip_blank_and_comments();
            // Skipping may have failed or reached the end, and token reads the current character
            // without a bounds check.
            if (!result_.message.empty() || pos_ >= src_.size()) break;
            token();
        }
        // The innermost group still open is the one reported. Doc attributes push their own
        // brackets without using the stack, so they never show up here.
        if (result_.message.empty() && !stack_.empty()) {
            fail("this file contains an unclosed delimiter", result_.ranges[stack_.back()].begin);
        }
        result_.ok = result_.message.empty();
        return std::move(result_);
    }

private:
    // Past the end this gives '\0', which lets callers look ahead without checking bounds.
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }

    void fail(const char* message, std::size_t offset) {
        // The first failure wins, so a later one cannot replace its message or offset.
        if (!result_.message.empty()) return;
        result_.message = message;
        result_.offset = offset;
    }

    void push(Token t, std::size_t begin, std::size_t end) {
        // The size before the push is the new token's index, which gives token i the span `span_ +
        // i` in Sequential mode.
        t.span = mode_ == SpanMode::Same ? span_ : span_ + static_cast<SpanId>(result_.tokens.size());
        result_.tokens.push_back(std::move(t));
        result_.ranges.push_back(SourceRange{begin, end});
    }

    void skip_blank_and_comments() {
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '/' && peek(1) == '/') {
                line_comment();
            } else if (c == '/' && peek(1) == '*') {
                // A failed block comment leaves the position unchanged, so the loop has to be left
                // here or it would scan the same comment forever.
                if (!block_comment()) return;
            } else {
                return;
            }
        }
    }

    void line_comment() {
        std::size_t begin = pos_;
        std::size_t end = src_.find('\n', pos_);
        if (end == std::string_view::npos) end = src_.size();
        std::string_view text = src_.substr(begin, end - begin);
        // The newline itself is left for the blank-skipping loop.
        pos_ = end;
        // Exactly three slashes make an outer doc comment: `///` alone gives an empty one, while
        // `////` is an ordinary comment.
        bool outer = text.size() >= 3 && text[2] == '/' && (text.size() == 3 || text[3] != '/');
        bool inner = text.size() >= 3 && text[2] == '!';
        if (outer || inner) {
            std::string_view body = text.substr(3);
            // With CRLF line ends the '\r' before the newline belongs to the line end, not to the
            // doc text.
            if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
            doc_attribute(inner, body, begin, end);
        }
    }

    bool block_comment() {
        std::size_t begin = pos_;
        std::size_t depth = 0;
        std::size_t i = pos_;
        while (i < src_.size()) {
            if (src_[i] == '/' && i + 1 < src_.size() && src_[i + 1] == '*') {
                ++depth;
                i += 2;
            } else if (src_[i] == '*' && i + 1 < src_.size() && src_[i + 1] == '/') {
                i += 2;
                if (--depth == 0) break;
            } else {
                ++i;
            }
        }
        if (depth != 0) {
            fail("unterminated block comment", begin);
            return false;
        }
        pos_ = i;
        std::string_view text = src_.substr(begin, i - begin);
        // `/**` but not `/**/` or `/***`; `/*!`.
        bool outer = text.size() > 4 && text[2] == '*' && text[3] != '*';
        bool inner = text.size() > 4 && text[2] == '!';
        if (outer || inner) doc_attribute(inner, text.substr(3, text.size() - 5), begin, i);
        return true;
    }

    // Pushes the tokens of `#[doc = "..."]`, or `#![doc = "..."]` for an inner comment. Each gets
    // the range of the whole comment, so the Open token already covers its group and needs no
    // later update.
    void doc_attribute(bool inner, std::string_view body, std::size_t begin, std::size_t end) {
        push(make_punct('#'), begin, end);
        if (inner) push(make_punct('!'), begin, end);
        Token open;
        open.kind = TokenKind::Open;
        open.delim = Delim::Bracket;
        push(open, begin, end);
        push(make_ident("doc"), begin, end);
        push(make_punct('='), begin, end);
        push(make_literal(doc_literal(body)), begin, end);
        Token close = open;
        close.kind = TokenKind::Close;
        push(close, begin, end);
    }

    void token() {
        std::size_t begin = pos_;
        char c = src_[pos_];
        unsigned char uc = static_cast<unsigned char>(c);

        if (c == '(' || c == '[' || c == '{') {
            Token t;
            t.kind = TokenKind::Open;
            t.delim = c == '(' ? Delim::Paren : c == '[' ? Delim::Bracket : Delim::Brace;
            // The index the Open token is about to get, so this must come before the push.
            stack_.push_back(result_.tokens.size());
            push(t, begin, begin + 1);
            ++pos_;
            return;
        }
        if (c == ')' || c == ']' || c == '}') {
            Delim d = c == ')' ? Delim::Paren : c == ']' ? Delim::Bracket : Delim::Brace;
            if (stack_.empty()) return fail("unexpected closing delimiter", begin);
            std::size_t open = stack_.back();
            if (result_.tokens[open].delim != d) return fail("mismatched closing delimiter", begin);
            stack_.pop_back();
            // The Open token's range ends after its own delimiter until now. For `(a)` it grows
            // from [0, 1) to [0, 3).
            result_.ranges[open].end = begin + 1;
            Token t;
            t.kind = TokenKind::Close;
            t.delim = d;
            push(t, begin, begin + 1);
            ++pos_;
            return;
        }
        if (c == '\'') return quote(begin);
        // Literals are tried first because `b`, `c` and `r` may be a literal's prefix as well as
        // the start of a name.
        if (is_ident_start(uc) || (uc >= '0' && uc <= '9')) {
            const char* error = nullptr;
            std::size_t n = scan_literal(src_.substr(pos_), &error);
            // This test must precede the identifier fallback, or an unclosed `b"x` would yield the
            // identifier `b`.
            if (error != nullptr) return fail(error, begin);
            if (n > 0) {
                pos_ += n;
                return push(source_token(TokenKind::Literal, src_.substr(begin, n), text_), begin, pos_);
            }
            return ident(begin);
        }
        if (c == '"') {
            const char* error = nullptr;
            std::size_t n = scan_literal(src_.substr(pos_), &error);
            if (n == 0) return fail(error != nullptr ? error : "unterminated double quote string", begin);
            pos_ += n;
            return push(source_token(TokenKind::Literal, src_.substr(begin, n), text_), begin, pos_);
        }
        if (is_punct_char(c)) {
            // Stepping first makes the peeks below look at the character after this one.
            ++pos_;
            // Joint to a following punct, but not to a comment's `//` or `/*`.
            bool comment = peek() == '/' && (peek(1) == '/' || peek(1) == '*');
            // In `+= 1` the `+` is joint and the `=` is not. In `+//x` the `+` is not joint, as a
            // comment follows.
            return push(make_punct(c, is_punct_char(peek()) && !comment), begin, pos_);
        }
        fail("unknown start of token", begin);
    }

    void ident(std::size_t begin) {
        while (pos_ < src_.size() && is_ident_continue(static_cast<unsigned char>(src_[pos_]))) ++pos_;
        // `r#name` is one raw identifier.
        if (pos_ - begin == 1 && src_[begin] == 'r' && peek() == '#' &&
            is_ident_start(static_cast<unsigned char>(peek(1)))) {
            // Steps over the `#`; the name after it joins the same token. Raw strings such as
            // `r#"a"#` were already taken as literals by token.
            pos_ += 1;
            while (pos_ < src_.size() && is_ident_continue(static_cast<unsigned char>(src_[pos_]))) ++pos_;
        }
        push(source_token(TokenKind::Ident, src_.substr(begin, pos_ - begin), text_), begin, pos_);
    }

    // A char literal, or a lifetime: a joint `'` and an identifier.
    void quote(std::size_t begin) {
        std::size_t i = pos_ + 1;
        if (i < src_.size() && is_ident_start(static_cast<unsigned char>(src_[i]))) {
            std::size_t j = i;
            while (j < src_.size() && is_ident_continue(static_cast<unsigned char>(src_[j]))) ++j;
            // Without a closing quote right after the name this is a lifetime: `'a` gives two
            // tokens, while `'a'` falls through to the literal scan.
            if (j >= src_.size() || src_[j] != '\'') {
                push(make_punct('\'', true), begin, begin + 1);
                pos_ = j;
                return push(source_token(TokenKind::Ident, src_.substr(i, j - i), text_), i, j);
            }
        }
        const char* error = nullptr;
        // Also reached by text that starts no identifier, such as `'1'` or `'\n'`.
        std::size_t n = scan_literal(src_.substr(pos_), &error);
        if (n == 0) return fail(error != nullptr ? error : "unterminated character literal", begin);
        pos_ += n;
        push(source_token(TokenKind::Literal, src_.substr(begin, n), text_), begin, pos_);
    }

    std::string_view src_;
    SpanId span_;
    SpanMode mode_;
    TextMode text_;
    std::size_t pos_ = 0;
    // Indices into result_.tokens rather than pointers, as the vector may move its tokens when it
    // grows.
    Vec<std::size_t> stack_;  // indices of open groups
    LexResult result_;
};

}  // namespace

LexResult lex(std::string_view src, SpanId span, SpanMode mode, TextMode text) {
    return Lexer(src, span, mode, text).run();
}

}  // namespace tavrin
