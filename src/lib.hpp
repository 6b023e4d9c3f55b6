// The four derive entry points: parse the item, build the derive's model,
// emit its tokens; a failure of the first two stages becomes compile-error
// tokens instead.
#pragma once

// The entry points are declared beside their models, the default lifetime
// beside the generics it completes; this header gathers them for the ABI
// and the tools.
#include "abi.h"
#include "choice.hpp"
#include "enumerated.hpp"
#include "sequence.hpp"
#include "syntax/generics.hpp"
#include "syntax/token.hpp"
#include "value_ord.hpp"

namespace tavrin {

// The C ABI's record of `t`; its text is a view of the token's.
tvr_token abi_token(const Token& t);

}  // namespace tavrin
