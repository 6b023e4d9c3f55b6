/*
 * Checks how tag numbers, tag modes and whole ASN.1 tags are read from text and written out as
 * Rust tokens. The parsers return a Parsed value, so the accepted cases assert ok() before they
 * read value(). Parsed numbers then go into the Tag factories, whose emitted tokens are compared
 * with Rust source text. Two number parsers are held apart: from_str stops at 30, while
 * from_str_any takes the full 32-bit range. The tests share no state, so they can run in any
 * order.
 */
#include "tag.hpp"

#include <gtest/gtest.h>

#include <string>

#include "asn1_type.hpp"
#include "support.hpp"

namespace tavrin {
namespace {

using test::same_tokens;

TEST(TagNumber, AcceptsDecimalUpToThirty) {
    struct Case {
        const char* text;
        unsigned value;
        const char* emitted;
    };
    const Case cases[] = {
        {"0", 0, "::tavrin::TagNumber::N0"},
        {"1", 1, "::tavrin::TagNumber::N1"},
        {"30", 30, "::tavrin::TagNumber::N30"},
        {"007", 7, "::tavrin::TagNumber::N7"},  // leading zeros are allowed
        {"+5", 5, "::tavrin::TagNumber::N5"},   // one leading plus is allowed
        {"+030", 30, "::tavrin::TagNumber::N30"},
        {"000", 0, "::tavrin::TagNumber::N0"},
    };
    // The sign and leading zeros are lost in parsing: `+030` must give the value 30, print as `30`
    // and emit `N30`, so a number ends up in one form however it was spelled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed<TagNumber> n = TagNumber::from_str(c.text);
        ASSERT_TRUE(n.ok());
        EXPECT_EQ(n.value().value(), c.value);
        EXPECT_EQ(n.value().to_string(), std::to_string(c.value));  // no sign, no leading zeros
        EXPECT_TRUE(same_tokens(n.value().to_tokens(), c.emitted));
    }
}

TEST(TagNumber, EmitsOneIdentifierPerNumberAtTheCallSite) {
    for (unsigned v = 0; v <= 30; ++v) {
        Parsed<TagNumber> n = TagNumber::from_str(std::to_string(v));
        ASSERT_TRUE(n.ok()) << v;
        TokenStream t = n.value().to_tokens();
        ASSERT_FALSE(t.empty());
        // The constant is one identifier, never a numeric literal.
        EXPECT_EQ(t.back().kind, TokenKind::Ident);
        EXPECT_EQ(t.back().text, "N" + std::to_string(v));
        // The whole path carries the call-site span, not just its last identifier: from_str is
        // given bare text, so there is no source position to pass on.
        for (const Token& tok : t) EXPECT_EQ(tok.span, kCallSite);
    }
}

TEST(TagNumber, RejectsEverythingElse) {
    // Besides syntax, the list probes the upper limit: 31 is the first number too large, and 256
    // would come out as 0 if the value were cut to eight bits before the range check. Underscores
    // and radix prefixes are refused although Rust's integer literals allow them.
    const char* rejected[] = {
        "", "+", "-0", "-1", " 5", "5 ", "1_0", "31", "99", "255", "256", "1000", "0x1F", "0b1", "0o7",
        "++5", "+-5", "5+", "1.0", "1e1", "\t5", "٣",  // a non-ASCII digit
        "99999999999999999999",                       // must not wrap around
        "4294967297",                                  // 2^32 + 1: would be 1 after a 32-bit wrap
    };
    for (const char* text : rejected) {
        EXPECT_FALSE(TagNumber::from_str(text).ok()) << '"' << text << '"';
    }
}

TEST(TagNumber, AnyThirtyTwoBitNumberForTheOtherClasses) {
    struct Case {
        const char* text;
        std::uint32_t value;
        const char* emitted;
    };
    // 30 and 31 mark where the emitted form changes: up to 30 it is a named constant, from 31 on a
    // call to `new` with the number in decimal. `+0016384` shows that the sign and the zeros are
    // dropped in this parser too.
    const Case cases[] = {
        {"0", 0, "::tavrin::TagNumber::N0"},
        {"30", 30, "::tavrin::TagNumber::N30"},
        {"31", 31, "::tavrin::TagNumber::new(31)"},
        {"+0016384", 16384, "::tavrin::TagNumber::new(16384)"},
        {"4294967295", 4294967295u, "::tavrin::TagNumber::new(4294967295)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed<TagNumber> n = TagNumber::from_str_any(c.text);
        ASSERT_TRUE(n.ok());
        EXPECT_EQ(n.value().value(), c.value);
        EXPECT_TRUE(same_tokens(n.value().to_tokens(), c.emitted));
    }
    // 4294967296 is 2^32, one more than the largest accepted number, and would wrap to 0 in 32
    // bits.
    const char* rejected[] = {"", "+", "x", "-1", "4294967296", "0x10", " 5", "1_0", "99999999999999999999999"};
    for (const char* text : rejected) {
        EXPECT_FALSE(TagNumber::from_str_any(text).ok()) << '"' << text << '"';
    }
}

TEST(TagNumber, ComparesByValue) {
    EXPECT_TRUE(TagNumber::from_str("7").value() == TagNumber::from_str("007").value());
    EXPECT_FALSE(TagNumber::from_str("7").value() == TagNumber::from_str("8").value());
}

TEST(TagMode, ParsesFourSpellingsExactly) {
    struct Case {
        const char* text;
        TagMode mode;
        const char* emitted;
    };
    const Case accepted[] = {
        {"EXPLICIT", TagMode::Explicit, "::tavrin::TagMode::Explicit"},
        {"explicit", TagMode::Explicit, "::tavrin::TagMode::Explicit"},
        {"IMPLICIT", TagMode::Implicit, "::tavrin::TagMode::Implicit"},
        {"implicit", TagMode::Implicit, "::tavrin::TagMode::Implicit"},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.text);
        Parsed<TagMode> m = tag_mode_from_str(c.text);
        ASSERT_TRUE(m.ok());
        EXPECT_EQ(m.value(), c.mode);
        EXPECT_TRUE(same_tokens(to_tokens(m.value()), c.emitted));
    }
    // Only the all-upper and all-lower spellings count. `Explicit` is refused even though the
    // emitted variant is spelled that way, and surrounding white space is not trimmed.
    const char* rejected[] = {"Explicit", "Implicit", "IMPLICIT ", " EXPLICIT", "", "eXPLICIT", "EXPLICIT\n", "E"};
    for (const char* text : rejected) EXPECT_FALSE(tag_mode_from_str(text).ok()) << '"' << text << '"';
}

TEST(TagMode, DefaultIsExplicit) { EXPECT_EQ(default_tag_mode(), TagMode::Explicit); }

TEST(Tag, ContextSpecificEmitsConstructedThenNumber) {
    TagNumber n2 = TagNumber::from_str("2").value();
    EXPECT_TRUE(same_tokens(Tag::ContextSpecific(true, n2).to_tokens(),
                            "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N2, }"));
    EXPECT_TRUE(same_tokens(Tag::ContextSpecific(false, n2).to_tokens(),
                            "::tavrin::Tag::ContextSpecific { constructed: false, number: ::tavrin::TagNumber::N2, }"));
    EXPECT_TRUE(same_tokens(Tag::ContextSpecific(false, TagNumber::from_str("30").value()).to_tokens(),
                            "::tavrin::Tag::ContextSpecific { constructed: false, number: ::tavrin::TagNumber::N30, }"));
}

TEST(Tag, EveryClassEmitsItsVariant) {
    TagNumber n5 = TagNumber::from_str("5").value();
    TagNumber large = TagNumber::from_str_any("128").value();
    EXPECT_TRUE(same_tokens(Tag::OfClass(TagClass::Application, true, n5).to_tokens(),
                            "::tavrin::Tag::Application { constructed: true, number: ::tavrin::TagNumber::N5, }"));
    EXPECT_TRUE(same_tokens(Tag::OfClass(TagClass::Private, false, large).to_tokens(),
                            "::tavrin::Tag::Private { constructed: false, number: ::tavrin::TagNumber::new(128), }"));
    // The expected side is itself emitted by Tag::ContextSpecific, so this proves only that both
    // factories agree; the literal text is pinned in the test above.
    EXPECT_TRUE(same_tokens(Tag::OfClass(TagClass::ContextSpecific, false, n5).to_tokens(),
                            test::compact(Tag::ContextSpecific(false, n5).to_tokens())));
    EXPECT_TRUE(same_tokens(to_tokens(TagClass::Private), "::tavrin::Class::Private"));
}

TEST(Tag, UniversalIsTheTypeKeywordsTag) {
    EXPECT_TRUE(same_tokens(Tag::Universal(Asn1Type::UtcTime).to_tokens(), "::tavrin::Tag::UtcTime"));
    const Asn1Type all[] = {Asn1Type::BitString,       Asn1Type::Ia5String,     Asn1Type::GeneralizedTime,
                            Asn1Type::OctetString,     Asn1Type::PrintableString, Asn1Type::TeletexString,
                            Asn1Type::VideotexString,  Asn1Type::UtcTime,       Asn1Type::Utf8String};
    // The expected tokens come from asn1_type_tag, so the loop proves agreement with that
    // function, and only the UtcTime check above fixes a literal path. The array is kept by hand:
    // a type left out of it goes untested here.
    for (Asn1Type type : all) {
        SCOPED_TRACE(std::string(keyword(type)));
        EXPECT_TRUE(same_tokens(Tag::Universal(type).to_tokens(), test::compact(asn1_type_tag(type))));
    }
}

}  // namespace
}  // namespace tavrin
