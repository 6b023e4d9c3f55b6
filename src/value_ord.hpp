// `#[derive(ValueOrd)]`: the DER value ordering of a struct (field by field)
// or of an enum (variant by variant), which orders the elements of a SET OF.
#pragma once

#include <optional>

#include "attributes.hpp"
#include "syntax/item.hpp"

namespace tavrin {

// One struct field or one enum variant and its piece of the comparison.
struct ValueField {
    Token ident;
    FieldAttrs attrs;  // only `type` changes the output, and only for a struct field
    bool is_enum = false;

    // A named struct field; a field of a tuple struct is an error.
    static Result<ValueField> new_struct(const Field& field, const TypeAttrs& type_attrs);
    // An enum variant; its fields and discriminant are not looked at.
    static Result<ValueField> new_enum(const Variant& variant, const TypeAttrs& type_attrs);

    // A struct field: a statement that returns from `value_cmp` when the
    // field decides the order. A variant: the `match` arm for two values of
    // that variant.
    TokenStream to_tokens() const;
    // The same, appended to `out`.
    void into(TokenStream& out) const;
};

enum class ValueOrdInput { Struct, Enum };

struct DeriveValueOrd {
    Token ident;
    Generics generics;
    Vec<ValueField> fields;       // struct fields or enum variants, in declaration order
    ValueOrdInput input_type = ValueOrdInput::Struct;

    static Result<DeriveValueOrd> new_(DeriveItem item);

    // The `ValueOrd` implementation.
    TokenStream to_tokens() const;
};

// The derive's entry point: parse `input`, build the model, emit its tokens,
// or the compile error of the first stage that fails.
TokenStream derive_value_ord(const TokenStream& input);

}  // namespace tavrin
