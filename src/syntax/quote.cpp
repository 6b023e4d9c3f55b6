#include "syntax/quote.hpp"

#include <string>

#include "syntax/error.hpp"
#include "syntax/lexer.hpp"
#include "runtime_names.hpp"

namespace tavrin {

// Punctuation before a spliced piece is not glued to what the piece holds.
static void unglue_last(TokenStream& out) {
    if (!out.empty() && out.back().kind == TokenKind::Punct && !out.back().is_punct('\'')) out.back().joint = false;
}

static void expand(TokenStream& out, std::string_view text, const Hole* holes_begin, const Hole* holes_end) {
    LexResult lexed = lex(text, kCallSite);
    if (!lexed.ok) throw InvariantError("bad template: " + lexed.message + " in `" + std::string(text) + "`");
    const TokenStream& t = lexed.tokens;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].is_punct('$') && i + 1 < t.size() && t[i + 1].kind == TokenKind::Ident) {
            const Hole* hole = nullptr;
            for (const Hole* h = holes_begin; h != holes_end; ++h) {
                if (h->name == t[i + 1].text) hole = h;
            }
            if (hole == nullptr) throw InvariantError("template names no hole `" + t[i + 1].text + "`");
            unglue_last(out);
            append(out, hole->tokens.begin, hole->tokens.end);
            unglue_last(out);  // the hole's last token was joint to what followed it in the input
            ++i;
            continue;
        }
        if (t[i].is_punct('@') && i + 1 < t.size() && t[i + 1].kind == TokenKind::Ident) {
            std::optional<std::string> path = runtime_path(t[i + 1].text);
            if (!path) throw InvariantError("not a runtime name: `" + t[i + 1].text + "`");
            unglue_last(out);
            LexResult p = lex(*path, kCallSite);
            append(out, p.tokens);
            ++i;
            continue;
        }
        out.push_back(t[i]);
    }
}

void quote_into(TokenStream& out, std::string_view text, std::initializer_list<Hole> holes) {
    expand(out, text, holes.begin(), holes.end());
}

void quote_into(TokenStream& out, std::string_view text, const std::vector<Hole>& holes) {
    expand(out, text, holes.data(), holes.data() + holes.size());
}

TokenStream quote(std::string_view text, std::initializer_list<Hole> holes) {
    TokenStream out;
    quote_into(out, text, holes);
    return out;
}

TokenStream join(const std::vector<TokenStream>& pieces, char separator) {
    TokenStream out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out.push_back(make_punct(separator));
        append(out, pieces[i]);
    }
    return out;
}

}  // namespace tavrin
