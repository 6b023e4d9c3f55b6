#include "sequence.hpp"

#include "lib.hpp"
#include "syntax/generics.hpp"
#include "syntax/quote.hpp"

namespace tavrin {

Result<DeriveSequence> DeriveSequence::new_(DeriveItem item) {
    if (item.kind != ItemKind::Struct) {
        return error_at(item.ident, "can't derive `Sequence` on this type: only `struct` types are allowed");
    }
    TVR_ASSIGN(TypeAttrs type_attrs, TypeAttrs::parse(item.attrs));
    DeriveSequence model{item.ident, std::move(item.generics), {}};
    for (const Field& field : item.fields.fields) {
        TVR_ASSIGN(SequenceField f, SequenceField::new_(field, type_attrs));
        model.fields.push_back(std::move(f));
    }
    return model;
}

TokenStream DeriveSequence::to_tokens() const {
    SequenceGenerics g = sequence_generics(generics, default_lifetime());

    TokenStream field_decoders, field_encodings;
    std::vector<TokenStream> field_names, encoded_lengths;
    for (const SequenceField& field : fields) {
        append(field_decoders, field.to_decode_tokens());
        TokenStream encoder = field.to_encode_tokens();
        field_names.push_back(TokenStream{field.ident});
        encoded_lengths.push_back(quote("$encoder.encoded_len()?", {{"encoder", encoder}}));
        quote_into(field_encodings, "$encoder.encode(writer)?;", {{"encoder", encoder}});
    }

    // An OPTIONAL typed field converts inside `Ok(...?)`, which clippy would
    // flag in the user's crate; the form is needed to keep its error type.
    bool optional_conversion = false;
    for (const SequenceField& field : fields) optional_conversion |= field.attrs.asn1_type && field.attrs.optional;
    TokenStream allow = optional_conversion ? quote("#[allow(clippy::needless_question_mark)]") : TokenStream{};
    TokenStream names = join(field_names, ',');
    TokenStream lengths = join(encoded_lengths, ',');
    std::vector<Hole> holes = {{"impl_generics", g.split.impl_generics},
                               {"lifetime", g.lifetime},
                               {"ident", ident},
                               {"type_generics", g.split.type_generics},
                               {"where_clause", g.split.where_clause},
                               {"field_decoders", field_decoders},
                               {"field_names", names},
                               {"encoded_lengths", lengths},
                               {"field_encodings", field_encodings},
                               {"allow", allow}};
    TokenStream out;
    quote_into(out,
               "#[automatically_derived] impl$impl_generics @DecodeValue<$lifetime> for $ident$type_generics $where_clause {"
               "    fn decode_value<R: @Reader<$lifetime>>(reader: &mut R, header: @Header,) -> @Result<Self> {"
               "        use @rt::{Decode as _, DecodeValue as _, Reader as _};"
               "        reader.read_nested(header.length, |reader| {"
               "            $field_decoders"
               "            Ok(Self { $field_names })"
               "        })"
               "    }"
               "}",
               holes);
    quote_into(out,
               "$allow #[automatically_derived] impl$impl_generics @EncodeValue for $ident$type_generics $where_clause {"
               "    fn value_len(&self) -> @Result<@Length> {"
               "        use @Encode as _;"
               "        [$encoded_lengths].into_iter().try_fold(@Length::ZERO, |acc, len| acc + len)"
               "    }"
               "    fn encode_value(&self, writer: &mut impl @Writer) -> @Result<()> {"
               "        use @Encode as _;"
               "        $field_encodings"
               "        Ok(())"
               "    }"
               "}",
               holes);
    quote_into(out, "#[automatically_derived] impl$impl_generics @Sequence<$lifetime> for $ident$type_generics $where_clause {}", holes);
    return out;
}

}  // namespace tavrin
