// `#[derive(Enumerated)]`: a C-like enum with a `u8`, `u16` or `u32`
// representation as an ASN.1 ENUMERATED value, or INTEGER on request.
#pragma once


#include "syntax/item.hpp"

namespace tavrin {

// One variant: its name and the integer discriminant that stands for it on
// the wire.
struct EnumeratedVariant {
    Token ident;
    Token discriminant;  // an integer literal, exactly as written

    static Result<EnumeratedVariant> new_(const Variant& variant);

    // The variant's arm of the integer conversion:
    // `{discriminant} => Ok(Self::{ident}),`.
    TokenStream to_try_from_tokens() const;
    // The same, appended to `out`.
    void try_from_into(TokenStream& out) const;
};

struct DeriveEnumerated {
    Token ident;
    Token repr;  // `u8`, `u16` or `u32`, as written in `#[repr(...)]`
    Vec<EnumeratedVariant> variants;
    bool integer = false;  // INTEGER instead of ENUMERATED

    static Result<DeriveEnumerated> new_(DeriveItem item);

    // The value decoder, the value encoder, the fixed tag and the checked
    // conversion from the integer.
    TokenStream to_tokens() const;
};

// The derive's entry point: parse `input`, build the model, emit its tokens,
// or the compile error of the first stage that fails.
TokenStream derive_enumerated(const TokenStream& input);

}  // namespace tavrin
