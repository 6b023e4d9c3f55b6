/*
 * Keeps names bound by generated code apart from the user's by token span: call-site tokens count
 * as written by a template, others as the user's. Callers gather the user's names into a set, pick
 * a free name against it, then rename the template's tokens in place. User names are compared
 * without `r#`.
 */
#include "local_names.hpp"

#include "syntax/error.hpp"

namespace tavrin {

// With `reader` and `reader_` both taken, the result is `reader__`; the set is not updated, so a
// caller that needs the new name reserved inserts it.
std::string fresh_name(std::string_view base, const NameSet& taken) {
    std::string name(base);
    while (taken.count(name) != 0) name += '_';
    return name;
}

void rename_written(TokenStream& tokens, std::string_view from, const std::string& to, std::size_t start) {
    if (from == to) return;
    for (std::size_t i = start; i < tokens.size(); ++i) {
        Token& t = tokens[i];
        // Token texts are views and `to` may be a temporary, so the token gets the interned text.
        if (t.span == kCallSite && t.is_ident(from)) t.text = intern(to);
    }
}

namespace {

// `r#name` and `name` are one name.
std::string_view unraw(std::string_view text) {
    return text.size() >= 2 && text[0] == 'r' && text[1] == '#' ? text.substr(2) : text;
}

}  // namespace

Token path_literal(const Token& ident) {
    std::string_view name = unraw(ident.text);
    bool plain = true;
    // ASCII without quotes or backslashes can be quoted directly; other names go through
    // `string_literal`.
    for (char ch : name) plain = plain && static_cast<unsigned char>(ch) < 0x80 && ch != '"' && ch != '\\';
    if (!plain) return make_literal(string_literal(name));
    std::string text;
    text.reserve(name.size() + 2);
    text += '"';
    text += name;
    text += '"';
    return make_literal(text);
}

void collect_user_idents(TokenRange tokens, NameSet& out) {
    for (const Token* t = tokens.begin; t != tokens.end; ++t) {
        if (t->span != kCallSite && t->kind == TokenKind::Ident) out.insert(unraw(t->text));
    }
}

bool holds_user_ident(TokenRange tokens, std::string_view name) {
    for (const Token* t = tokens.begin; t != tokens.end; ++t) {
        if (t->span != kCallSite && t->kind == TokenKind::Ident && unraw(t->text) == name) return true;
    }
    return false;
}

std::optional<std::string> local_path_name(const TokenStream& path) {
    if (path.empty() || path.front().kind != TokenKind::Ident) return std::nullopt;
    const Token* rest = path.data() + 1;
    const Token* end = path.data() + path.size();
    // `f::<T>`: the turbofish is no further segment.
    if (is_path_sep(rest, end) && rest + 2 != end && (rest + 2)->is_punct('<')) {
        // For `f::<Vec<u8>>` the depth runs 1, 2, 1, 0, leaving `rest` just past the last `>`.
        long depth = 0;
        for (const Token* t = rest + 2; t != end; ++t) {
            if (t->is_punct('<')) ++depth;
            if (t->is_punct('>') && --depth == 0) {
                rest = t + 1;
                break;
            }
        }
    }
    // Leftover tokens, as in `a::b` or after an unclosed `<`, mean there is no single name.
    if (rest != end) return std::nullopt;
    return std::string(unraw(path.front().text));
}

}  // namespace tavrin
