#include "value_ord.hpp"

#include "syntax/generics.hpp"
#include "syntax/quote.hpp"

namespace tavrin {

Result<ValueField> ValueField::new_struct(const Field& field, const TypeAttrs& type_attrs) {
    if (!field.ident) return error_over(field.tokens, "tuple structs are not supported");
    Result<FieldAttrs> attrs = FieldAttrs::parse(field.attrs, type_attrs);
    if (!attrs) return std::move(attrs).error();
    return ValueField{*field.ident, std::move(attrs).value(), false};
}

Result<ValueField> ValueField::new_enum(const Variant& variant, const TypeAttrs& type_attrs) {
    Result<FieldAttrs> attrs = FieldAttrs::parse(variant.attrs, type_attrs);
    if (!attrs) return std::move(attrs).error();
    return ValueField{variant.ident, std::move(attrs).value(), true};
}

TokenStream ValueField::to_tokens() const {
    TokenStream out;
    into(out);
    return out;
}

void ValueField::into(TokenStream& out) const {
    if (is_enum) {
        quote_into(out, "(Self::$ident(this), Self::$ident(other)) => this.value_cmp(other),"_tpl, {{"ident", ident}});
        return;
    }
    TokenStream lhs = quote("self.$ident"_tpl, {{"ident", ident}});
    TokenStream rhs = quote("other.$ident"_tpl, {{"ident", ident}});
    // A field with an ASN.1 type is compared as the value it is encoded as,
    // converted from a borrow as the Sequence derive converts it: an
    // OPTIONAL one as an `Option` of the runtime type.
    if (attrs.asn1_type && attrs.optional) {
        lhs = asn1_type_optional_encoder(*attrs.asn1_type, lhs);
        rhs = asn1_type_optional_encoder(*attrs.asn1_type, rhs);
    } else if (attrs.asn1_type) {
        lhs = asn1_type_encoder(*attrs.asn1_type, quote("&$lhs"_tpl, {{"lhs", lhs}}));
        rhs = asn1_type_encoder(*attrs.asn1_type, quote("&$rhs"_tpl, {{"rhs", rhs}}));
    }
    quote_into(out, "match $lhs.der_cmp(&$rhs)? { ::core::cmp::Ordering::Equal => (), other => return Ok(other), }"_tpl,
               {{"lhs", lhs}, {"rhs", rhs}});
}

Result<DeriveValueOrd> DeriveValueOrd::new_(DeriveItem item) {
    // The item's own settings are read before its kind is looked at.
    TVR_ASSIGN(TypeAttrs type_attrs, TypeAttrs::parse(item.attrs));
    DeriveValueOrd model;
    model.ident = item.ident;
    model.generics = std::move(item.generics);
    switch (item.kind) {
        case ItemKind::Struct:
            model.input_type = ValueOrdInput::Struct;
            model.fields.reserve(item.fields.fields.size());
            for (const Field& field : item.fields.fields) {
                Result<ValueField> f = ValueField::new_struct(field, type_attrs);
                if (!f) return std::move(f).error();
                model.fields.push_back(std::move(f).value());
            }
            break;
        case ItemKind::Enum:
            model.input_type = ValueOrdInput::Enum;
            model.fields.reserve(item.variants.size());
            for (const Variant& variant : item.variants) {
                Result<ValueField> f = ValueField::new_enum(variant, type_attrs);
                if (!f) return std::move(f).error();
                model.fields.push_back(std::move(f).value());
            }
            break;
        case ItemKind::Union:
            return error_at(item.ident,
                            "can't derive `ValueOrd` on this type: only `enum` and `struct` types are allowed");
    }
    return model;
}

TokenStream DeriveValueOrd::to_tokens() const {
    auto comparisons = [&](TokenStream& out) {
        for (const ValueField& field : fields) field.into(out);
    };

    // Two values of different variants are ordered by their whole DER
    // encodings, as the elements of a SET OF are. The variants of a CHOICE
    // have distinct tags, so the tags decide, and values of one variant stay
    // together in the order of their own `value_cmp`. This needs
    // `Self: Encode`, which every CHOICE enum is (and a SET OF element must
    // be); an error value instead would make such a set impossible to sort.
    auto body = [&](TokenStream& out) {
        if (input_type == ValueOrdInput::Struct) {
            quote_into(out,
                       "#[allow(unused_imports)] use @rt::{DerOrd, ValueOrd};"
                       "$comparisons Ok(::core::cmp::Ordering::Equal)"_tpl,
                       {Hole::lazy("comparisons", comparisons)});
        } else {
            quote_into(out,
                       "#[allow(unused_imports)] use @ValueOrd;"
                       "match (self, other) { $comparisons _ => @DerOrd::der_cmp(self, other), }"_tpl,
                       {Hole::lazy("comparisons", comparisons)});
        }
    };

    // The header names the item's first lifetime alone (or nothing), which
    // is all the parameters most element types have. An item with any other
    // parameter or a where clause takes them all, with their bounds and its
    // where clause: a
    // header that left one out could not name the type, and would not
    // compile.
    auto header = [&](TokenStream& out) {
        if (first_lifetime_suffices(generics)) {
            TokenStream lifetimes = value_ord_lifetimes(generics);
            quote_into(out, "#[automatically_derived] impl<$lifetimes> @ValueOrd for $ident<$lifetimes>"_tpl,
                       {{"lifetimes", lifetimes}, {"ident", ident}});
        } else {
            SplitGenerics split = split_generics(generics);
            quote_into(out,
                       "#[automatically_derived] impl$impl_generics @ValueOrd for $ident$type_generics $where_clause"_tpl,
                       {{"impl_generics", split.impl_generics},
                        {"ident", ident},
                        {"type_generics", split.type_generics},
                        {"where_clause", split.where_clause}});
        }
    };
    TokenStream out;
    out.reserve(fields.size() * 24 + 64);
    quote_into(out,
        "$header {"
        "    fn value_cmp(&self, other: &Self) -> @Result<::core::cmp::Ordering> { $body }"
        "}"_tpl,
        {Hole::lazy("header", header), Hole::lazy("body", body)});
    return out;
}

}  // namespace tavrin
