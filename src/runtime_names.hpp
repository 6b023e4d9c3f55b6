// The names of the runtime library that generated code uses, in one place.
//
// Templates refer to them through `@` in quasi-quotes (see syntax/quote.hpp):
//   @Name         the rooted path of a runtime item, `::tavrin::Name`
//   @rt           the runtime's root path, `::tavrin`
//   @rt_unrooted  the runtime's name as a relative path, `tavrin`; used only
//                 where generated code must name it without a leading `::`
// A name outside the table is a bug of the core.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

inline constexpr std::string_view kRuntimeCrate = "tavrin";

// The path text that `@name` stands for, or nothing for an unknown name.
std::optional<std::string> runtime_path(std::string_view name);

}  // namespace tavrin
