/*
 * Checks how an ASN.1 type named in an attribute becomes Rust code. A table pairs each keyword
 * with its enumerator and the expected tag, type path, decoder and encoder; each row goes from the
 * keyword to the enumerator and from there through the emitters. Results are compared as tokens
 * against Rust source text. The remaining tests cover keywords that must be refused, and what the
 * encoder does with the expression it is given, including the spans of its tokens.
 */
#include "asn1_type.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support.hpp"

namespace tavrin {
namespace {

using test::same_tokens;
using test::Source;

// The keyword that selects each type and the four pieces of runtime code
// that stand for it; `binding` is the expression handed to the encoder.
struct TypeRow {
    // Used in both directions: parsing it must give `type`, and `keyword(type)` must give back the
    // same spelling.
    const char* keyword;
    Asn1Type type;
    const char* tag;
    const char* type_path;
    const char* decoder;
    const char* encoder;
};

// The encoders are not uniform: BIT STRING and the two time types convert with `try_from`, the
// others with `new`. A type added to `Asn1Type` is covered here only once it has a row.
const TypeRow kTypes[] = {
    {"BIT STRING", Asn1Type::BitString, "::tavrin::Tag::BitString", "::tavrin::asn1::BitStringRef",
     "::tavrin::asn1::BitStringRef::decode(reader)?", "::tavrin::asn1::BitStringRef::try_from(binding)?"},
    {"IA5String", Asn1Type::Ia5String, "::tavrin::Tag::Ia5String", "::tavrin::asn1::Ia5StringRef",
     "::tavrin::asn1::Ia5StringRef::decode(reader)?", "::tavrin::asn1::Ia5StringRef::new(binding)?"},
    {"GeneralizedTime", Asn1Type::GeneralizedTime, "::tavrin::Tag::GeneralizedTime", "::tavrin::asn1::GeneralizedTime",
     "::tavrin::asn1::GeneralizedTime::decode(reader)?", "::tavrin::asn1::GeneralizedTime::try_from(binding)?"},
    {"OCTET STRING", Asn1Type::OctetString, "::tavrin::Tag::OctetString", "::tavrin::asn1::OctetStringRef",
     "::tavrin::asn1::OctetStringRef::decode(reader)?", "::tavrin::asn1::OctetStringRef::new(binding)?"},
    {"PrintableString", Asn1Type::PrintableString, "::tavrin::Tag::PrintableString",
     "::tavrin::asn1::PrintableStringRef", "::tavrin::asn1::PrintableStringRef::decode(reader)?",
     "::tavrin::asn1::PrintableStringRef::new(binding)?"},
    {"TeletexString", Asn1Type::TeletexString, "::tavrin::Tag::TeletexString", "::tavrin::asn1::TeletexStringRef",
     "::tavrin::asn1::TeletexStringRef::decode(reader)?", "::tavrin::asn1::TeletexStringRef::new(binding)?"},
    {"VideotexString", Asn1Type::VideotexString, "::tavrin::Tag::VideotexString",
     "::tavrin::asn1::VideotexStringRef", "::tavrin::asn1::VideotexStringRef::decode(reader)?",
     "::tavrin::asn1::VideotexStringRef::new(binding)?"},
    {"UTCTime", Asn1Type::UtcTime, "::tavrin::Tag::UtcTime", "::tavrin::asn1::UtcTime",
     "::tavrin::asn1::UtcTime::decode(reader)?", "::tavrin::asn1::UtcTime::try_from(binding)?"},
    {"UTF8String", Asn1Type::Utf8String, "::tavrin::Tag::Utf8String", "::tavrin::asn1::Utf8StringRef",
     "::tavrin::asn1::Utf8StringRef::decode(reader)?", "::tavrin::asn1::Utf8StringRef::new(binding)?"},
};

TEST(Asn1Type, EveryKeywordAndItsEmitters) {
    TokenStream binding = test::tokens_of("binding");
    for (const TypeRow& row : kTypes) {
        SCOPED_TRACE(row.keyword);
        Parsed<Asn1Type> parsed = asn1_type_from_str(row.keyword);
        // Fatal, since the next line reads the parsed value.
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed.value(), row.type);
        EXPECT_EQ(keyword(row.type), row.keyword);
        EXPECT_TRUE(same_tokens(asn1_type_tag(row.type), row.tag));
        EXPECT_TRUE(same_tokens(asn1_type_path(row.type), row.type_path));
        EXPECT_TRUE(same_tokens(asn1_type_decoder(row.type), row.decoder));
        EXPECT_TRUE(same_tokens(asn1_type_encoder(row.type, binding), row.encoder));
    }
}

TEST(Asn1Type, KeywordsAreExactAndCaseSensitive) {
    // Near misses come first: other letter case, outer spaces, and an inner space that is missing,
    // doubled or replaced. `UtcTime` is the enumerator's spelling, while the keyword is `UTCTime`.
    // The last row holds ASN.1 types that are no keywords here, and the empty string.
    const char* rejected[] = {
        "Utf8String", "utf8string", " UTF8String", "UTF8String ", "UTF8STRING",
        "BITSTRING",  "BIT  STRING", "bit string", "BIT_STRING", "BIT\tSTRING",
        "OCTETSTRING", "OCTET  STRING", "octet string",
        "GENERALIZEDTIME", "generalizedtime", "PRINTABLESTRING", "teletexstring", "VIDEOTEXSTRING",
        "UtcTime", "UTCTIME", "Ia5String", "IA5STRING",
        "INTEGER", "ENUMERATED", "BOOLEAN", "NULL", "SEQUENCE", "",
    };
    for (const char* text : rejected) EXPECT_FALSE(asn1_type_from_str(text).ok()) << '"' << text << '"';
}

TEST(Asn1Type, EncoderWrapsTheBindingAsGiven) {
    // No `&` is added around the binding, so borrowing is up to the caller: `ValueField::into`
    // writes it itself for a required field.
    EXPECT_TRUE(same_tokens(asn1_type_encoder(Asn1Type::UtcTime, test::tokens_of("self.time")),
                            "::tavrin::asn1::UtcTime::try_from(self.time)?"));
    EXPECT_TRUE(same_tokens(asn1_type_encoder(Asn1Type::OctetString, test::tokens_of("&self.data")),
                            "::tavrin::asn1::OctetStringRef::new(&self.data)?"));
}

TEST(Asn1Type, BindingKeepsItsSpansAndTemplateTokensTheCallSite) {
    Source src("&self.data");
    TokenStream out = asn1_type_encoder(Asn1Type::OctetString, src.tokens());
    ASSERT_TRUE(same_tokens(out, "::tavrin::asn1::OctetStringRef::new(&self.data)?"));
    std::string spliced;
    for (const Token& t : out) {
        // Tokens of the template have the call-site span and are skipped; what remains must be the
        // binding's own tokens.
        if (t.span == kCallSite) continue;
        spliced += src.text_of(t.span);
        EXPECT_EQ(src.text_of(t.span), t.text);
    }
    // Joining the texts in output order shows that each token of the binding was spliced once and
    // in order: `&`, `self`, `.` and `data` give `&self.data`.
    EXPECT_EQ(spliced, "&self.data");
}

}  // namespace
}  // namespace tavrin
