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

// Sequence: every parameter is kept. The implementation takes the first
// lifetime parameter's lifetime, or `default_lifetime` put in front of its
// parameters (only there) when the item has none.
struct SequenceGenerics {
    TokenStream lifetime;
    SplitGenerics split;  // impl generics possibly extended; type generics and where clause as declared
};
SequenceGenerics sequence_generics(const Generics& generics, const TokenStream& default_lifetime);

// Derives that keep only the item's first lifetime parameter (its lifetime
// alone) and drop every other parameter and the where clause.
struct KeptLifetime {
    TokenStream lifetime;       // the first lifetime, or `default_lifetime` when asked for and there is none
    TokenStream type_lifetime;  // the first lifetime, or nothing
};

// Choice: `impl<{lifetime}> ... for {ident}<{type_lifetime}>`, the default
// lifetime standing in when the item has none.
KeptLifetime choice_lifetimes(const Generics& generics, const TokenStream& default_lifetime);

// ValueOrd: `impl<{lifetimes}> ... for {ident}<{lifetimes}>`, nothing when
// the item has no lifetime.
TokenStream value_ord_lifetimes(const Generics& generics);

}  // namespace tavrin
