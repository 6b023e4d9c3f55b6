// The names that generated code binds itself (`reader`, `header`, `writer`,
// the decoders' type parameter `R`, closure parameters) keep their written
// form, and step aside only where the user's item would be shadowed by them
// or would shadow them.
#pragma once

#include <optional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "syntax/token.hpp"

namespace tavrin {

// A few names, looked up a few times per expansion: a plain list (with
// repeats) is cheaper to fill than a tree. Views the names' texts, which
// must outlive it (token texts and literals do).
struct NameSet {
    Vec<std::string_view> names;

    NameSet() = default;
    NameSet(std::initializer_list<std::string_view> list) : names(list) {}

    void insert(std::string_view name) { names.push_back(name); }
    template <typename It>
    void insert(It begin, It end) { names.insert(names.end(), begin, end); }
    void insert(std::initializer_list<std::string_view> list) { insert(list.begin(), list.end()); }
    std::size_t count(std::string_view name) const {
        for (std::string_view n : names) {
            if (n == name) return 1;
        }
        return 0;
    }
    bool empty() const { return names.empty(); }
    auto begin() const { return names.begin(); }
    auto end() const { return names.end(); }
};

// `base`, or `base` followed by as many `_` as it takes to leave `taken`.
std::string fresh_name(std::string_view base, const NameSet& taken);

// Renames the identifier `from` to `to` wherever a template wrote it (the
// call-site span); the user's own tokens keep their names.
// Only the tokens from index `start` on are looked at.
void rename_written(TokenStream& tokens, std::string_view from, const std::string& to, std::size_t start = 0);

// Adds the identifiers of `tokens` that come from the user's item (any span
// but the call site).
void collect_user_idents(TokenRange tokens, NameSet& out);

// Whether `tokens` hold the identifier `name` from the user's item (any span
// but the call site), raw or not.
bool holds_user_ident(TokenRange tokens, std::string_view name);

// The name that a local binding would shadow when `path` is called: the
// path's identifier when it is a single one (with or without a turbofish).
std::optional<std::string> local_path_name(const TokenStream& path);

// The string literal of an item's, field's or variant's name as an error
// path shows it: without the `r#` of a raw identifier.
Token path_literal(const Token& ident);

}  // namespace tavrin
