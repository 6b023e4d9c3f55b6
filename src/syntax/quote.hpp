// Quasi-quoting: emitters write the Rust they produce as template text with
// named holes (`$name`), so that they read like the code they generate.
// `@Name` names an item of the runtime library (see runtime_names.hpp).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "syntax/token.hpp"

namespace tavrin {

// A hole only points at its tokens, which must outlive the quote call. A
// lazy hole instead writes its tokens where the template has it, straight
// into the output: a large piece (a field list, a run of match arms) is then
// built once, not built and copied.
struct Hole {
    std::string_view name;
    TokenRange tokens;
    void (*emit)(TokenStream& out, const void* context) = nullptr;  // lazy: writes the tokens
    const void* context = nullptr;

    Hole(std::string_view n, const TokenStream& s) : name(n), tokens(s) {}
    Hole(std::string_view n, TokenRange r) : name(n), tokens(r) {}
    Hole(std::string_view n, const Token& t) : name(n), tokens(&t, &t + 1) {}

    // `write(out)` appends the hole's tokens to `out`; it must outlive the
    // quote call, and is called once for each place the template has it.
    template <typename Write>
    static Hole lazy(std::string_view n, const Write& write) {
        Hole h(n, TokenRange());
        h.emit = [](TokenStream& out, const void* c) { (*static_cast<const Write*>(c))(out); };
        h.context = &write;
        return h;
    }
};

// A template written as a string literal, `"..."_tpl`. A literal's storage
// is static and never changes, so the template cache knows it by its address
// and length alone; any other text is compared with the cached one on every
// call. Only the literal operator makes one.
class TemplateText {
public:
    std::string_view text() const { return {data_, size_}; }

private:
    constexpr TemplateText(const char* data, std::size_t size) : data_(data), size_(size) {}
    friend constexpr TemplateText operator""_tpl(const char* data, std::size_t size);

    const char* data_;
    std::size_t size_;
};

constexpr TemplateText operator""_tpl(const char* data, std::size_t size) { return TemplateText(data, size); }

// Lexes `text` (its tokens get the call-site span) and replaces each `$name`
// by the tokens of the hole of that name, which keep their own spans. A
// template that does not lex or names an unknown hole is a bug of the core
// and throws InvariantError.
TokenStream quote(std::string_view text, std::initializer_list<Hole> holes = {});

// `quote` appended to `out`.
void quote_into(TokenStream& out, std::string_view text, std::initializer_list<Hole> holes = {});
void quote_into(TokenStream& out, std::string_view text, const Vec<Hole>& holes);

// `expr = quote(text, {{name, expr}, holes...})`. When the template starts
// with its one `$name`, what it adds is appended to `expr`, whose own tokens
// are not copied: emitters wrap an expression step by step.
void wrap(TokenStream& expr, std::string_view name, std::string_view text, std::initializer_list<Hole> holes = {});

// `wrap` of the expression that `out` holds from index `start` on, in
// place: the result is what wrapping that expression in a stream of its own
// and appending it would give. Lets emitters build a piece step by step
// where it goes.
void wrap_tail(TokenStream& out, std::size_t start, std::string_view name, TemplateText text,
               std::initializer_list<Hole> holes = {});

// The same for templates written as literals.
TokenStream quote(TemplateText text, std::initializer_list<Hole> holes = {});
void quote_into(TokenStream& out, TemplateText text, std::initializer_list<Hole> holes = {});
void quote_into(TokenStream& out, TemplateText text, const Vec<Hole>& holes);
void wrap(TokenStream& expr, std::string_view name, TemplateText text, std::initializer_list<Hole> holes = {});

// The pieces joined by `separator` (one punctuation character), with none
// after the last.
TokenStream join(const Vec<TokenStream>& pieces, char separator);

}  // namespace tavrin
