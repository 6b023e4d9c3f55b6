// The generic parts of implementation headers, formed from a declaration's
// generic parameters.
#pragma once

#include "syntax/item.hpp"

namespace tavrin {

struct SplitGenerics {
    TokenStream impl_generics;  // `<'a, T: Bound, const N: usize>`: bounds kept, defaults dropped
    TokenStream type_generics;  // `<'a, T, N>`
    TokenStream where_clause;   // `where ...`, or nothing when it has no predicates
};

// Lifetimes come first in both lists, whatever their place in the
// declaration; a "," is inserted between the last lifetime and the first
// other parameter when the declaration had none there.
SplitGenerics split_generics(const Generics& generics);

// `generics` with `lifetime` as a new first parameter (no bounds).
Generics with_leading_lifetime(Generics generics, const TokenStream& lifetime);

}  // namespace tavrin
