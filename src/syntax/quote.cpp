#include "syntax/quote.hpp"

#include <algorithm>
#include <string>

#include "syntax/error.hpp"
#include "syntax/lexer.hpp"
#include "runtime_names.hpp"

namespace tavrin {

// Punctuation before a spliced piece is not glued to what the piece holds.
static void unglue_last(TokenStream& out) {
    if (!out.empty() && out.back().kind == TokenKind::Punct && !out.back().is_punct('\'')) out.back().joint = false;
}

// `::a::b` or `a::b` as tokens; cheaper than lexing it.
static void append_path(TokenStream& out, std::string_view path) {
    while (!path.empty()) {
        if (path.substr(0, 2) == "::") {
            out.push_back(make_punct(':', true));
            out.push_back(make_punct(':', false));
            path.remove_prefix(2);
            continue;
        }
        std::size_t end = path.find("::");
        if (end == std::string_view::npos) end = path.size();
        out.push_back(make_ident(std::string(path.substr(0, end))));
        path.remove_prefix(end);
    }
}

static void expand(TokenStream& out, std::string_view text, const Hole* holes_begin, const Hole* holes_end) {
    LexResult lexed = lex(text, kCallSite);
    if (!lexed.ok) throw InvariantError("bad template: " + lexed.message + " in `" + std::string(text) + "`");
    TokenStream& t = lexed.tokens;
    std::size_t size = out.size() + t.size();
    for (const Hole* h = holes_begin; h != holes_end; ++h) size += h->tokens.size();
    // Geometric growth: emitters quote into one stream field after field,
    // and reserving the exact size each time would copy it on every call.
    if (size > out.capacity()) out.reserve(std::max(size, 2 * out.capacity()));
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
            append_path(out, *path);
            ++i;
            continue;
        }
        out.push_back(std::move(t[i]));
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
