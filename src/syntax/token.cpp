#include "syntax/token.hpp"

namespace tavrin {

Token make_ident(std::string name, SpanId span) {
    Token t;
    t.kind = TokenKind::Ident;
    t.text = std::move(name);
    t.span = span;
    return t;
}

Token make_punct(char c, bool joint, SpanId span) {
    Token t;
    t.kind = TokenKind::Punct;
    t.text = std::string(1, c);
    t.joint = joint;
    t.span = span;
    return t;
}

Token make_literal(std::string text, SpanId span) {
    Token t;
    t.kind = TokenKind::Literal;
    t.text = std::move(text);
    t.span = span;
    return t;
}

void append(TokenStream& dst, const TokenStream& src) { dst.insert(dst.end(), src.begin(), src.end()); }

void append(TokenStream& dst, const Token* begin, const Token* end) { dst.insert(dst.end(), begin, end); }

const Token* group_close(const Token* t, const Token* end) {
    std::size_t depth = 0;
    for (const Token* p = t; p != end; ++p) {
        if (p->kind == TokenKind::Open) {
            ++depth;
        } else if (p->kind == TokenKind::Close) {
            if (depth == 0) return end;
            if (--depth == 0) return p;
        }
    }
    return end;
}

const Token* skip_tree(const Token* t, const Token* end) {
    if (t == end) return end;
    if (t->kind != TokenKind::Open) return t + 1;
    const Token* close = group_close(t, end);
    return close == end ? end : close + 1;
}

static const char* open_text(Delim d) {
    switch (d) {
        case Delim::Paren: return "(";
        case Delim::Bracket: return "[";
        case Delim::Brace: return "{";
        case Delim::None: return "";
    }
    return "";
}

static const char* close_text(Delim d) {
    switch (d) {
        case Delim::Paren: return ")";
        case Delim::Bracket: return "]";
        case Delim::Brace: return "}";
        case Delim::None: return "";
    }
    return "";
}

std::string to_string(TokenRange range) {
    std::string out;
    bool glue = true;  // no space before the first token
    for (const Token* t = range.begin; t != range.end; ++t) {
        const char* text = nullptr;
        switch (t->kind) {
            case TokenKind::Open: text = open_text(t->delim); break;
            case TokenKind::Close: text = close_text(t->delim); break;
            default: break;
        }
        if (text != nullptr && *text == '\0') continue;  // invisible delimiters
        if (!glue) out += ' ';
        if (text != nullptr) {
            out += text;
        } else {
            out += t->text;
        }
        glue = t->kind == TokenKind::Punct && t->joint;
    }
    return out;
}

bool is_path_sep(const Token* p, const Token* end) {
    return p != end && p + 1 != end && p->is_punct(':') && p->joint && (p + 1)->is_punct(':');
}

bool balanced(TokenRange range) {
    std::vector<Delim> stack;
    for (const Token* t = range.begin; t != range.end; ++t) {
        if (t->kind == TokenKind::Open) {
            stack.push_back(t->delim);
        } else if (t->kind == TokenKind::Close) {
            if (stack.empty() || stack.back() != t->delim) return false;
            stack.pop_back();
        }
    }
    return stack.empty();
}

void respan(TokenStream& s, SpanId span) {
    for (Token& t : s) t.span = span;
}

}  // namespace tavrin
