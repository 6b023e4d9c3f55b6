// The generic parts of implementation headers, formed from a declaration's
// generic parameters.
#pragma once

#include "syntax/item.hpp"

namespace tavrin {

// `'__tavrin_lifetime` at the call site: the lifetime that implementations
// take when the item declares none.
TokenStream default_lifetime();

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

// Choice. An enum with no parameter, or with one lifetime parameter alone
// and no where clause, gets `impl<{lifetime}> ... for {ident}<{type_lifetime}>`
// (`{type_lifetime}` the enum's lifetime or nothing). Any other enum is split
// as Sequence splits a struct, so that every parameter, bound and predicate
// reaches the headers that name the type.
struct ChoiceGenerics {
    TokenStream lifetime;             // the first lifetime, or `default_lifetime`
    TokenStream lifetime_generics;    // the decoding impls' parameters: `{lifetime}` among them
    TokenStream impl_generics;        // the other impls' parameters: the enum's own
    TokenStream type_generics;
    TokenStream where_clause;
};
ChoiceGenerics choice_generics(const Generics& generics, const TokenStream& default_lifetime);

// Whether an item keeps the headers that name its first lifetime alone:
// it has no parameter, or one lifetime parameter, and no where clause.
bool first_lifetime_suffices(const Generics& generics);

// ValueOrd: `impl<{lifetimes}> ... for {ident}<{lifetimes}>`, nothing when
// the item has no lifetime.
TokenStream value_ord_lifetimes(const Generics& generics);

}  // namespace tavrin
