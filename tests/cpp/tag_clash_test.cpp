#include "tag_clash.hpp"

#include <gtest/gtest.h>

#include <string>

#include "choice.hpp"
#include "sequence.hpp"
#include "support.hpp"

namespace tavrin {
namespace {

using test::compact;
using test::is_error;
using test::Source;

// The text of the emitted tag check: everything from its `const _`.
std::string tag_check(const TokenStream& out) {
    std::string text = compact(out);
    std::size_t at = text.find("const_:()=");
    return at == std::string::npos ? "" : text.substr(at);
}

template <typename Model>
struct ErrorCase {
    const char* decl;
    const char* message;
    const char* covered;  // the source text the error is reported over (its first occurrence)
};

template <typename Model>
void expect_errors(const ErrorCase<Model>* begin, const ErrorCase<Model>* end) {
    for (const ErrorCase<Model>* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->decl);
        test::Derived<Model> d(c->decl);
        ASSERT_FALSE(d.model) << "accepted";
        EXPECT_TRUE(is_error(d.src, d.model.error(), c->message, c->covered));
    }
}

template <typename Model>
void expect_accepted_without_check(std::initializer_list<const char*> decls) {
    for (const char* decl : decls) {
        SCOPED_TRACE(decl);
        test::Derived<Model> d(decl);
        ASSERT_TRUE(d.model) << d.model.error().message;
        EXPECT_EQ(tag_check(d.model->to_tokens()), "");
    }
}

// ---- tags that the attributes fix --------------------------------------

TEST(TagClash, SequenceFieldsOfOneRun) {
    using Case = ErrorCase<DeriveSequence>;
    const Case cases[] = {
        {R"~(struct S { #[asn1(context_specific = "0", optional = "true")] alpha: Option<u8>,
                         #[asn1(context_specific = "0")] beta: u8 })~",
         "`beta` has the same tag ([0]) as the OPTIONAL field `alpha` before it: when `alpha` is absent, `beta` "
         "would be decoded as `alpha`",
         "beta"},
        // The constructed bit does not tell an IMPLICIT INTEGER from an EXPLICIT tag.
        {R"~(struct S { #[asn1(context_specific = "3", tag_mode = "IMPLICIT", optional = "true")] alpha: Option<u8>,
                         #[asn1(context_specific = "3", optional = "true")] beta: Option<u8> })~",
         "`beta` has the same tag ([3]) as the OPTIONAL field `alpha` before it: when `alpha` is absent, `beta` "
         "would be decoded as `alpha`",
         "beta"},
        {R"~(struct S { #[asn1(application = "300", optional = "true")] alpha: Option<u8>,
                         #[asn1(application = "300", tag_mode = "IMPLICIT")] beta: u8 })~",
         "`beta` has the same tag ([APPLICATION 300]) as the OPTIONAL field `alpha` before it: when `alpha` is absent, "
         "`beta` would be decoded as `alpha`",
         "beta"},
        {R"~(struct S { #[asn1(context_specific = "0", default = "f")] alpha: u8,
                         #[asn1(context_specific = "0")] beta: u8 })~",
         "`beta` has the same tag ([0]) as the DEFAULT field `alpha` before it: when `alpha` is absent, `beta` "
         "would be decoded as `alpha`",
         "beta"},
        {R"~(struct S<'a> { #[asn1(type = "UTF8String", optional = "true")] alpha: Option<&'a str>,
                             #[asn1(type = "UTF8String")] beta: String })~",
         "`beta` has the same tag (UTF8String) as the OPTIONAL field `alpha` before it: when `alpha` is absent, "
         "`beta` would be decoded as `alpha`",
         "beta"},
        // The run goes on through OPTIONAL fields up to the next required one.
        {R"~(struct S { #[asn1(context_specific = "0", optional = "true")] alpha: Option<u8>,
                         #[asn1(context_specific = "1", optional = "true")] beta: Option<u8>,
                         #[asn1(context_specific = "0")] gamma: u8 })~",
         "`gamma` has the same tag ([0]) as the OPTIONAL field `alpha` before it: when `alpha` is absent, `gamma` "
         "would be decoded as `alpha`",
         "gamma"},
        // Of several clashes, the one at the earliest field.
        {R"~(struct S { #[asn1(context_specific = "4", optional = "true")] alpha: Option<u8>,
                         #[asn1(context_specific = "4", optional = "true")] beta: Option<u8>,
                         #[asn1(context_specific = "4")] gamma: u8 })~",
         "`beta` has the same tag ([4]) as the OPTIONAL field `alpha` before it: when `alpha` is absent, `beta` "
         "would be decoded as `alpha`",
         "beta"},
        // Also in a generic struct: these tags do not depend on the parameters.
        {R"~(struct S<T> { #[asn1(context_specific = "0", optional = "true")] alpha: Option<T>,
                            #[asn1(context_specific = "0")] beta: T })~",
         "`beta` has the same tag ([0]) as the OPTIONAL field `alpha` before it: when `alpha` is absent, `beta` "
         "would be decoded as `alpha`",
         "beta"},
        // The existing checks come first: a faulty field after the clash.
        {R"~(struct S { #[asn1(context_specific = "0", optional = "true")] alpha: Option<u8>,
                         #[asn1(context_specific = "0")] beta: u8,
                         #[asn1(tagged = "0")] gamma: u8 })~",
         "unknown field-level `asn1` attribute (valid options are `context_specific`, `type`)", "tagged"},
    };
    expect_errors(std::begin(cases), std::end(cases));
}

TEST(TagClash, SequenceFieldsTheDecoderTellsApart) {
    expect_accepted_without_check<DeriveSequence>({
        // A required field ends the run.
        R"~(struct S { #[asn1(context_specific = "0", optional = "true")] alpha: Option<u8>,
                        #[asn1(context_specific = "1")] beta: u8,
                        #[asn1(context_specific = "0")] gamma: u8 })~",
        // Required fields are decoded in order, whatever their tags.
        R"~(struct S { #[asn1(context_specific = "0")] alpha: u8, #[asn1(context_specific = "0")] beta: u8 })~",
        R"~(struct S { #[asn1(context_specific = "0")] alpha: u8,
                        #[asn1(context_specific = "0", optional = "true")] beta: Option<u8> })~",
        // `optional = "false"` is required.
        R"~(struct S { #[asn1(context_specific = "0", optional = "false")] alpha: u8,
                        #[asn1(context_specific = "0")] beta: u8 })~",
        // Context-specific 12 is not universal 12.
        R"~(struct S { #[asn1(context_specific = "12", optional = "true")] alpha: Option<u8>,
                        #[asn1(type = "UTF8String")] beta: String })~",
        // The tail of TBSCertificate.
        R"~(struct S<'a> { #[asn1(context_specific = "0", default = "v1")] version: Version,
                            #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")] issuer: Option<B<'a>>,
                            #[asn1(context_specific = "2", tag_mode = "IMPLICIT", optional = "true")] subject: Option<B<'a>>,
                            #[asn1(context_specific = "3", optional = "true")] extensions: Option<Vec<E<'a>>> })~",
    });
}

TEST(TagClash, ChoiceAlternatives) {
    using Case = ErrorCase<DeriveChoice>;
    const Case cases[] = {
        {R"~(enum E { #[asn1(context_specific = "0")] Alpha(u8), #[asn1(context_specific = "0")] Beta(bool) })~",
         "`Beta` has the same tag ([0]) as the alternative `Alpha`: the alternatives of a CHOICE need distinct tags",
         "Beta"},
        {R"~(enum E { #[asn1(context_specific = "7", tag_mode = "IMPLICIT")] Alpha(u8),
                       #[asn1(context_specific = "7")] Beta(Pair) })~",
         "`Beta` has the same tag ([7]) as the alternative `Alpha`: the alternatives of a CHOICE need distinct tags",
         "Beta"},
        {R"~(enum E { #[asn1(type = "UTCTime")] Alpha(UtcTime), #[asn1(type = "UTCTime")] Beta(SystemTime) })~",
         "`Beta` has the same tag (UTCTime) as the alternative `Alpha`: the alternatives of a CHOICE need distinct "
         "tags",
         "Beta"},
        {R"~(enum E { #[asn1(context_specific = "0")] Alpha(u8), #[asn1(context_specific = "1")] Beta(u8),
                       #[asn1(context_specific = "1")] Gamma(u8) })~",
         "`Gamma` has the same tag ([1]) as the alternative `Beta`: the alternatives of a CHOICE need distinct tags",
         "Gamma"},
        // Every class counts by class and number.
        {R"~(enum E { #[asn1(application = "1")] Alpha(u8), #[asn1(application = "1", tag_mode = "IMPLICIT")] Beta(u8) })~",
         "`Beta` has the same tag ([APPLICATION 1]) as the alternative `Alpha`: the alternatives of a CHOICE need "
         "distinct tags",
         "Beta"},
        {R"~(enum E { #[asn1(private = "4294967295")] Alpha(u8), #[asn1(private = "04294967295")] Beta(u8) })~",
         "`Beta` has the same tag ([PRIVATE 4294967295]) as the alternative `Alpha`: the alternatives of a CHOICE "
         "need distinct tags",
         "Beta"},
        // The existing checks come first.
        {R"~(enum E { #[asn1(context_specific = "0")] Alpha(u8), #[asn1(context_specific = "0")] Beta(u8), Gamma })~",
         "enum variant must be a 1-element tuple struct", "Gamma"},
    };
    expect_errors(std::begin(cases), std::end(cases));
    expect_accepted_without_check<DeriveChoice>({
        R"~(enum E { #[asn1(context_specific = "0")] Alpha(u8), #[asn1(context_specific = "1")] Beta(u8),
                      #[asn1(type = "UTF8String")] Gamma(String), #[asn1(context_specific = "12")] Delta(String) })~",
        // One number in three classes, and numbers that share their low bits.
        R"~(enum E { #[asn1(context_specific = "1")] Alpha(u8), #[asn1(application = "1")] Beta(u8),
                      #[asn1(private = "1")] Gamma(u8), #[asn1(application = "33")] Delta(u8),
                      #[asn1(application = "65")] Epsilon(u8) })~",
    });
}

// ---- tags that come from types -----------------------------------------

TEST(TagClash, SequenceComparesTypesWhenTheCrateBuilds) {
    // `beta` is OPTIONAL by its type; `gamma` ends the run, so `delta` is
    // not compared. The item's lifetime becomes `'static`.
    test::Derived<DeriveSequence> d(R"~(struct S<'a> {
        #[asn1(default = "f")] alpha: u8,
        beta: Option<Foo<'a>>,
        #[asn1(context_specific = "0")] gamma: u8,
        delta: u8,
    })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    TokenStream out = d.model->to_tokens();
    // One comparison for each field that can clash, against the run before
    // it; the runtime names whichever field it clashes with.
    EXPECT_EQ(tag_check(out),
              "const_:()={#[allow(unused_imports)]use::tavrin::DecodeTagsFallbackas_;"
              "letclash=::tavrin::TagClash::new(&[<::tavrin::DecodeTagsOf<u8>>::TAGS,"
              "<::tavrin::DecodeTagsOf<Option<Foo<'static>>>>::TAGS,"
              "::tavrin::TagSet::bit(64)],"
              "\"=alpha?betagamma\");"
              "clash.sequence(0,1);clash.sequence(0,2);};");
    // The names in one literal, apart by spaces, marked by presence (the
    // literals of the check, which comes last).
    std::size_t check_start = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].text == "const") check_start = i;
    }
    std::vector<std::string> literals;
    for (std::size_t i = check_start; i < out.size(); ++i) {
        const Token& t = out[i];
        if (t.kind == TokenKind::Literal && t.text.size() > 0 && t.text[0] == '"') literals.emplace_back(t.text.data(), t.text.size());
    }
    EXPECT_EQ(literals, (std::vector<std::string>{"\"=alpha ?beta gamma\""}));
    // Each call is spanned at the field it reports, so that the compiler
    // points there; its arguments keep the call site.
    std::vector<std::string> reported;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!out[i].is_ident("sequence")) continue;
        reported.push_back(d.src.text_of(out[i].span));
        EXPECT_TRUE(out[i - 2].is_ident("clash"));
        for (std::size_t k = i - 2; k < i; ++k) EXPECT_EQ(out[k].span, out[i].span);  // clash.
        EXPECT_EQ(out[i + 1].span, out[i].span);   // (
        EXPECT_EQ(out[i + 2].span, kCallSite);     // 0
        EXPECT_EQ(out[i + 5].span, out[i].span);   // )
        EXPECT_TRUE(out[i + 5].is_close());
    }
    EXPECT_EQ(reported, (std::vector<std::string>{"beta", "gamma"}));
}

TEST(TagClash, WrittenTagsOfEveryClassInTheEmittedCheck) {
    // Against a type's tags, a written tag is its class and number, the
    // constructed bit cleared: below 32 as its bit in the set (32 times the
    // class, universal 0 to private 3, plus the number).
    test::Derived<DeriveSequence> d(R"~(struct S {
        #[asn1(application = "300", optional = "true")] alpha: Option<u8>,
        #[asn1(private = "2", optional = "true")] beta: Option<u8>,
        #[asn1(application = "31", constructed = "true", optional = "true")] gamma: Option<u8>,
        #[asn1(context_specific = "30", optional = "true")] delta: Option<u8>,
        #[asn1(type = "BIT STRING", optional = "true")] epsilon: Option<u8>,
        #[asn1(type = "GeneralizedTime", optional = "true")] zeta: Option<u8>,
        eta: Foo,
    })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    std::string check = tag_check(d.model->to_tokens());
    EXPECT_NE(check.find("letclash=::tavrin::TagClash::new(&[::tavrin::TagSet::of(::tavrin::Tag::Application{constructed:false,"
                         "number:::tavrin::TagNumber::new(300),}),"
                         "::tavrin::TagSet::bit(98),::tavrin::TagSet::bit(63),::tavrin::TagSet::bit(94),"
                         "::tavrin::TagSet::bit(3),::tavrin::TagSet::bit(24),"
                         "<::tavrin::DecodeTagsOf<Foo>>::TAGS],"),
              std::string::npos)
        << check;
}

TEST(TagClash, LongNamesGetTheRoomOfTheirMessage) {
    // The runtime's default room holds five names of 154 bytes and the
    // message's words; longer names ask for theirs.
    for (std::size_t length : {154u, 155u, 400u}) {
        std::string name(length, 'n');
        test::Derived<DeriveSequence> d("struct S { a: Option<u8>, " + name + ": u8 }");
        ASSERT_TRUE(d.model) << d.model.error().message;
        std::string check = tag_check(d.model->to_tokens());
        std::string constructor = length <= 154 ? "::tavrin::TagClash::new("
                                                : "::tavrin::TagClash::<" + std::to_string(128 + 5 * length) +
                                                      ">::with_room(";
        EXPECT_NE(check.find("letclash=" + constructor), std::string::npos) << check;
    }
}

TEST(TagClash, SequenceTypesThatCannotBeCompared) {
    expect_accepted_without_check<DeriveSequence>({
        // Field types of a generic struct are known only where it is used.
        "struct S<T> { alpha: Option<T>, beta: T }",
        "struct S<const N: usize> { alpha: Option<[u8; N]>, beta: u8 }",
        // A free constant cannot name `Self`, nor a type that binds its own lifetimes.
        "struct S { alpha: Option<Box<Self>>, beta: u8 }",
        "struct S { alpha: Option<u8>, beta: Box<dyn for<'x> Fn(&'x u8)> }",
        // No OPTIONAL field before another.
        "struct S { alpha: u8, beta: Vec<u8>, gamma: Option<u8> }",
    });
}

TEST(TagClash, ChoiceComparesTypesWhenTheCrateBuilds) {
    test::Derived<DeriveChoice> d(R"~(enum E<'a> {
        #[asn1(type = "UTF8String")] Alpha(String),
        Beta(Foo<'a>),
        Gamma(u8),
    })~");
    ASSERT_TRUE(d.model) << d.model.error().message;
    EXPECT_EQ(tag_check(d.model->to_tokens()),
              "const_:()={letclash=::tavrin::TagClash::new(&[::tavrin::TagSet::bit(12),"
              "::tavrin::TagSet::of(<Foo<'static>as::tavrin::FixedTag>::TAG),"
              "::tavrin::TagSet::of(<u8as::tavrin::FixedTag>::TAG)],\"AlphaBetaGamma\");"
              "clash.choice(0,1);clash.choice(0,2);};");
    // The check grows with the alternatives, not with their pairs; one
    // whose type a constant cannot name has no tags.
    std::string many = "enum E { #[asn1(type = \"UTF8String\")] First(String), Odd(Box<Self>), ";
    const int kMany = 3000;
    for (int i = 0; i < kMany; ++i) many += "V" + std::to_string(i) + "(T" + std::to_string(i) + "), ";
    test::Derived<DeriveChoice> big(many + "}");
    ASSERT_TRUE(big.model) << big.model.error().message;
    std::string check = tag_check(big.model->to_tokens());
    EXPECT_LT(check.size(), 400u * kMany);  // pairs would make it millions
    EXPECT_NE(check.find("new(&[::tavrin::TagSet::bit(12),::tavrin::TagSet::NONE,"), std::string::npos);
    EXPECT_NE(check.find("clash.choice(0,2)"), std::string::npos);
    EXPECT_NE(check.find("clash.choice(0," + std::to_string(kMany + 1) + ")"), std::string::npos);
    EXPECT_NE(check.find("V" + std::to_string(kMany - 2) + "V" + std::to_string(kMany - 1) + "\");"), std::string::npos);
    // Names are quoted as written, raw identifiers included.
    test::Derived<DeriveChoice> raw("enum E { r#type(A), r#Self2(B), V_9(C) }");
    ASSERT_TRUE(raw.model) << raw.model.error().message;
    EXPECT_NE(tag_check(raw.model->to_tokens()).find("],\"r#typer#Self2V_9\");"), std::string::npos);
    // A generic enum has neither the check nor the tags constant.
    test::Derived<DeriveChoice> g("enum E<T> { Alpha(T), Beta(u8) }");
    ASSERT_TRUE(g.model) << g.model.error().message;
    std::string out = compact(g.model->to_tokens());
    EXPECT_EQ(out.find("DecodeTags"), std::string::npos) << out;
    EXPECT_EQ(tag_check(g.model->to_tokens()), "");
}

TEST(TagClash, OptionTypes) {
    struct Case {
        const char* type;
        bool option;
    };
    const Case cases[] = {
        {"Option<u8>", true},
        {"Option<Vec<Option<u8>>>", true},
        {"::core::option::Option<u8>", true},
        {"std::option::Option<&'a str>", true},
        {"Option::<u8>", true},
        {"u8", false},
        {"Option", false},
        {"Optional<u8>", false},
        {"my::Option<u8>", false},
        {"&Option<u8>", false},
        {"Vec<Option<u8>>", false},
        {"std::Option<u8>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TokenStream type = test::tokens_of(c.type);
        EXPECT_EQ(is_option_type(TokenRange(type)), c.option);
        TokenStream wrapped = test::invisible_group(type);  // as a `macro_rules!` fragment arrives
        EXPECT_EQ(is_option_type(TokenRange(wrapped)), c.option);
    }
}

}  // namespace
}  // namespace tavrin
