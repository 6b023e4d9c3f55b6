// The four derive entry points: parse the item, build the derive's model,
// emit its tokens; a failure of the first two stages becomes compile-error
// tokens instead.
#pragma once

#include "abi.h"
#include "syntax/token.hpp"

namespace tavrin {

TokenStream derive_choice(const TokenStream& input);
TokenStream derive_enumerated(const TokenStream& input);
TokenStream derive_sequence(const TokenStream& input);
TokenStream derive_value_ord(const TokenStream& input);

// `'__tavrin_lifetime` at the call site: the lifetime that implementations
// take when the item declares none.
TokenStream default_lifetime();

// The C ABI's record of `t`; its text is a view of the token's.
tvr_token abi_token(const Token& t);

}  // namespace tavrin
