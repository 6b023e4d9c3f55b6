// The names that generated code binds itself (`reader`, `header`, `writer`,
// the decoders' type parameter `R`, closure parameters) keep their written
// form, and step aside only where the user's item would be shadowed by them
// or would shadow them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "syntax/token.hpp"

namespace tavrin {

using NameSet = std::set<std::string, std::less<>>;

// `base`, or `base` followed by as many `_` as it takes to leave `taken`.
std::string fresh_name(std::string_view base, const NameSet& taken);

// Renames the identifier `from` to `to` wherever a template wrote it (the
// call-site span); the user's own tokens keep their names.
void rename_written(TokenStream& tokens, std::string_view from, const std::string& to);

// Adds the identifiers of `tokens` that come from the user's item (any span
// but the call site).
void collect_user_idents(TokenRange tokens, NameSet& out);

// The name that a local binding would shadow when `path` is called: the
// path's identifier when it is a single one (with or without a turbofish).
std::optional<std::string> local_path_name(const TokenStream& path);

}  // namespace tavrin
