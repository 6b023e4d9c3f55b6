// Quasi-quoting: emitters write the Rust they produce as template text with
// named holes (`$name`), so that they read like the code they generate.
// `@Name` names an item of the runtime library (see runtime_names.hpp).
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/token.hpp"

namespace tavrin {

// A hole only points at its tokens, which must outlive the quote call.
struct Hole {
    std::string_view name;
    TokenRange tokens;

    Hole(std::string_view n, const TokenStream& s) : name(n), tokens(s) {}
    Hole(std::string_view n, TokenRange r) : name(n), tokens(r) {}
    Hole(std::string_view n, const Token& t) : name(n), tokens(&t, &t + 1) {}
};

// Lexes `text` (its tokens get the call-site span) and replaces each `$name`
// by the tokens of the hole of that name, which keep their own spans. A
// template that does not lex or names an unknown hole is a bug of the core
// and throws InvariantError.
TokenStream quote(std::string_view text, std::initializer_list<Hole> holes = {});

// `quote` appended to `out`.
void quote_into(TokenStream& out, std::string_view text, std::initializer_list<Hole> holes = {});
void quote_into(TokenStream& out, std::string_view text, const std::vector<Hole>& holes);

// The pieces joined by `separator` (one punctuation character), with none
// after the last.
TokenStream join(const std::vector<TokenStream>& pieces, char separator);

}  // namespace tavrin
