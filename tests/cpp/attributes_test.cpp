/*
 * Checks how the asn1 attributes of a Rust struct and its field are read, turned into settings,
 * and lowered to tags, decode and encode expressions and compile errors. A test writes attributes
 * as source text, Decl parses the struct around them, and the attribute list goes to
 * AttrNameValue::from_attributes for name and value pairs, or to TypeAttrs::parse and
 * FieldAttrs::parse for converted settings. The item's settings are parsed before the field's,
 * since a field without its own tag mode takes the item's. Failures are judged by their message
 * and by the source text that the error's span covers.
 */
#include "attributes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support.hpp"
#include "syntax/error.hpp"
#include "syntax/lexer.hpp"
#include "syntax/literal.hpp"

namespace tavrin {
namespace {

using test::compact;
using test::same_tokens;
using test::is_error;
using test::offset_of;
using test::Source;

// Called from a constructor's initializer list, so it has to return an item even when parsing
// fails. The ASSERT macros need a function returning void, which is why the failure is recorded
// with ADD_FAILURE and a default item handed back; the test is then already marked failed,
// although it runs on.
DeriveItem parse_or_fail(const Source& src) {
    Result<DeriveItem> r = test::parse(src);
    if (!r) {
        ADD_FAILURE() << "`" << src.text << "` does not parse: " << r.error().message;
        return DeriveItem{};
    }
    return std::move(r).value();
}

// `item_attrs struct S { field_attrs x: u8 }`, lexed with sequential spans so
// that errors can be read back as the source text they cover.
struct Decl {
    // Must stay declared before item: members are initialised in declaration order, and the
    // initialiser of item parses src.
    Source src;
    DeriveItem item;

    // Either argument may be empty. With an empty first one and #[asn1()] as the second, the lexed
    // text is " struct S { #[asn1()] x: u8 }", so a field attribute starts at offset 12.
    Decl(const std::string& item_attrs, const std::string& field_attrs)
        : src(item_attrs + " struct S { " + field_attrs + " x: u8 }"), item(parse_or_fail(src)) {}

    AttrList item_attrs() const { return item.attrs; }
    // An item without fields, as can be left behind by a failed parse, gives an empty list here
    // instead of an access to element 0 of an empty sequence.
    AttrList field_attrs() const { return item.fields.fields.empty() ? AttrList() : item.fields.fields[0].attrs; }
};

// Leaves the struct itself bare, so that the attribute text under test occurs in one place of the
// source and a search for the covered text finds it on the field.
Decl field_decl(const std::string& field_attrs) { return Decl("", field_attrs); }
Decl item_decl(const std::string& item_attrs) { return Decl(item_attrs, ""); }


// The pairs as `name=value`, the name as compact tokens and the value as its
// resolved string.
std::vector<std::string> describe(const Vec<AttrNameValue>& pairs) {
    std::vector<std::string> out;
    // Pairs are neither sorted nor merged here, so the comparison sees order and repeats: three
    // pairs named a, b, a stay three strings. The value is the resolved string, without quotes or
    // escapes.
    for (const AttrNameValue& p : pairs) out.push_back(compact(p.name) + "=" + p.value_string);
    return out;
}

// The result is used as a C string, so this relies on the text from keyword() ending in a null
// character. An absent type gives a null pointer, which must not be added to a std::string;
// describe therefore tests asn1_type before it calls this.
const char* keyword_or_none(const std::optional<Asn1Type>& type) {
    return type ? keyword(*type).data() : nullptr;
}

// A FieldAttrs record in one line: the mode always, every other setting only
// when it differs from its absent value, in the record's order.
std::string describe(const FieldAttrs& a) {
    std::string out;
    // Puts one blank between settings and none before the first, so that expected records can be
    // written without stray spaces.
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
    // The context_specific member holds the number under all three class keys, and tag_class tells
    // which key was written: private = "00031" prints as private=31. The test is for presence, not
    // for a nonzero number, so tag number 0 is printed too.
    if (a.context_specific) add(std::string(class_key(a.tag_class)) + "=" + a.context_specific->to_string());
    if (a.default_fn) add("default=" + compact(*a.default_fn));
    if (a.extensible) add("extensible");
    if (a.optional) add("optional");
    // Printed without a condition, so a record is never an empty string: a field with no
    // attributes on an EXPLICIT item reads just EXPLICIT.
    add(a.tag_mode == TagMode::Explicit ? "EXPLICIT" : "IMPLICIT");
    if (a.asn1_type) add(std::string("type=") + keyword_or_none(a.asn1_type));
    if (a.constructed) add("constructed");
    return out;
}

// ---- attribute syntax --------------------------------------------------

TEST(AttrNameValue, PairsInWrittenOrder) {
    // The second column is the complete expected output. An empty list means that reading succeeds
    // and finds no pairs, which holds both for a field without attributes and for an asn1
    // attribute with nothing between its brackets.
    struct Case {
        const char* attrs;
        std::vector<std::string> pairs;
    };
    const Case cases[] = {
        {"", {}},
        {R"~(#[asn1()])~", {}},
        {R"~(#[asn1[]])~", {}},
        {R"~(#[asn1(optional = "true")])~", {"optional=true"}},
        {R"~(#[asn1(optional = "true",)])~", {"optional=true"}},  // one trailing comma
        {R"~(#[asn1[type = "UTF8String"]])~", {"type=UTF8String"}},
        {R"~(#[asn1{type = "UTF8String"}])~", {"type=UTF8String"}},
        {R"~(#[asn1(type = "UTF8String")])~", {"type=UTF8String"}},
        // The keyword is tried where the path reader stopped, after the `::`
        // or the `a::` it had consumed.
        {R"~(#[asn1(::type = "UTF8String")])~", {"type=UTF8String"}},
        {R"~(#[asn1(a::type = "UTF8String")])~", {"type=UTF8String"}},
        // Any path is a name; the key layers judge it.
        {R"~(#[asn1(a::b = "x")])~", {"a::b=x"}},
        {R"~(#[asn1(::a = "x")])~", {"::a=x"}},
        {R"~(#[asn1(a::<b> = "x")])~", {"a::<b>=x"}},
        {R"~(#[asn1(Optional = "true")])~", {"Optional=true"}},
        {R"~(#[asn1(r#type = "x")])~", {"r#type=x"}},
        // Ordinary and raw string literals, escapes resolved.
        {R"~(#[asn1(context_specific = "\x32")])~", {"context_specific=2"}},
        {R"~(#[asn1(context_specific = r"2")])~", {"context_specific=2"}},
        {R"~(#[asn1(default = r#"a"b\n"#)])~", {"default=a\"b\\n"}},
        {R"~(#[asn1(default = "a\"b\\n\u{e9}")])~", {"default=a\"b\\n\xc3\xa9"}},
        {R"~(#[asn1(default = "")])~", {"default="}},
        // Two attributes read as one.
        {R"~(#[asn1(optional = "true")] #[asn1(type = "UTF8String")])~", {"optional=true", "type=UTF8String"}},
        {R"~(#[asn1(optional = "true", type = "UTF8String")])~", {"optional=true", "type=UTF8String"}},
        // Only attributes whose path is exactly `asn1` are read, whatever the others hold.
        {R"~(#[allow(unused, ,, =)] /// docs
             #[doc = "x"] #[other::asn1(optional)] #[asn1::x] #[asn1::y(= =)] #[::asn1(z)]
             #[asn1(optional = "false")] #[derive(Clone)])~",
         {"optional=false"}},
        {R"~(#[asn1(a = "1", b = "2", a = "3")])~", {"a=1", "b=2", "a=3"}},  // nothing merged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        Decl d = field_decl(c.attrs);
        Vec<AttrNameValue> pairs;
        Status s = AttrNameValue::from_attributes(d.field_attrs(), pairs);
        // ASSERT leaves the test at the first row that cannot be read, since its pairs would mean
        // nothing; a mismatch in the EXPECT below lets the other rows run. The streamed text is
        // evaluated only when the assertion fails, so error() is not called on a successful
        // status.
        ASSERT_TRUE(s) << s.error().message << " over `" << d.src.covered(s.error()) << "`";
        EXPECT_EQ(describe(pairs), c.pairs);
    }
}

// The output list is not cleared by a call, which lets a caller gather pairs from several
// attribute lists; one that wants a single list has to pass an empty vector. The source with b is
// parsed first but read second, so the expected order a, b comes from the order of the two
// from_attributes calls.
TEST(AttrNameValue, FromAttributesAppendsToTheList) {
    Decl d = field_decl(R"~(#[asn1(b = "2")])~");
    Vec<AttrNameValue> pairs;
    Decl first = field_decl(R"~(#[asn1(a = "1")])~");
    ASSERT_TRUE(AttrNameValue::from_attributes(first.field_attrs(), pairs));
    ASSERT_TRUE(AttrNameValue::from_attributes(d.field_attrs(), pairs));
    EXPECT_EQ(describe(pairs), (std::vector<std::string>{"a=1", "b=2"}));
}

// In Rust, type is a keyword and cannot be a plain path segment, so it takes a route of its own
// through the name reader. Whatever prefix was consumed before it is dropped: a::type yields a
// name of one token, and errors reported at the name then point at the keyword alone.
TEST(AttrNameValue, TypeKeywordNameHasTheKeywordsSpan) {
    for (const char* attrs : {R"~(#[asn1(type = "X")])~", R"~(#[asn1(::type = "X")])~",
                              R"~(#[asn1(a::type = "X")])~"}) {
        SCOPED_TRACE(attrs);
        Decl d = field_decl(attrs);
        Vec<AttrNameValue> pairs;
        ASSERT_TRUE(AttrNameValue::from_attributes(d.field_attrs(), pairs));
        ASSERT_EQ(pairs.size(), 1u);
        // One token proves that neither the colons nor the a in front of the keyword were kept in
        // the name.
        ASSERT_EQ(pairs[0].name.size(), 1u);
        EXPECT_TRUE(pairs[0].is("type"));
        EXPECT_EQ(d.src.text_of(pairs[0].name.begin->span), "type");
        // Comparing the text alone would not pin the position. The field attribute starts at
        // offset 12 and #[asn1( takes 7 characters, so the keyword sits at 19 in the first row, at
        // 21 after :: and at 22 after a::.
        EXPECT_EQ(offset_of(d.src, pairs[0].name.begin->span), d.src.text.find("type"));
    }
}

// A pair holds its value twice: as the token, whose span leads back to the source spelling with
// quotes, prefix and escapes, and as value_string with the escapes resolved. The second value is
// spelled "a\x62" in the source and resolves to ab, because hex 62 is the letter b.
TEST(AttrNameValue, ValueIsTheLiteralTokenWithItsSpan) {
    Decl d = field_decl(R"~(#[asn1(context_specific = r"2", default = "a\x62")])~");
    Vec<AttrNameValue> pairs;
    ASSERT_TRUE(AttrNameValue::from_attributes(d.field_attrs(), pairs));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].value.kind, TokenKind::Literal);
    EXPECT_EQ(d.src.text_of(pairs[0].value.span), R"~(r"2")~");
    EXPECT_EQ(pairs[1].value_string, "ab");
    EXPECT_EQ(d.src.text_of(pairs[1].value.span), R"~("a\x62")~");
}

// Builds the token stream by hand, because source text has no way to write an invisible group. The
// identifier V marks the place of the value; the rest of the struct is lexed as usual, and the
// finished stream goes straight to parse_item instead of through Decl.
TEST(AttrNameValue, LiteralFromMacroFragmentIsRead) {
    // `macro_rules!` hands a `$v:literal` over in an invisible group.
    Source src(R"~(struct S { #[asn1(optional = V)] x: u8 })~");
    TokenStream tokens;
    for (const Token& t : src.tokens()) {
        if (t.is_ident("V")) {
            // The new literal takes the span of V, so it still has a position in the source text.
            // The quotes are part of the token's text, as they would be for a literal written in
            // the source.
            append(tokens, test::invisible_group({make_literal("\"true\"", t.span)}));
        } else {
            tokens.push_back(t);
        }
    }
    Result<DeriveItem> item = parse_item(tokens);
    ASSERT_TRUE(item) << item.error().message;
    Vec<AttrNameValue> pairs;
    ASSERT_TRUE(AttrNameValue::from_attributes(item->fields.fields.at(0).attrs, pairs));
    EXPECT_EQ(describe(pairs), (std::vector<std::string>{"optional=true"}));
}

// For a malformed attribute the error spans everything from the # to the closing bracket, not the
// token at fault. The column attr therefore serves twice, as the input and as the text that has to
// be covered.
TEST(AttrNameValue, SyntaxErrorsCoverTheWholeAttribute) {
    struct Case {
        const char* attr;
        const char* message;
    };
    // The rows follow the order in which a pair is read: name, equals sign, string literal, then a
    // comma or the end. The message names the first step that fails, so optional: "true" passes as
    // a name and stops at the colon with expected `=`. Running out of input is worded specially
    // for the value, as in (optional =), but not for the equals sign, as in (optional).
    const Case cases[] = {
        {R"~(#[asn1])~", "expected attribute arguments in parentheses: #[asn1(...)]"},
        {R"~(#[asn1 = "optional"])~", "expected parentheses: #[asn1(...)]"},
        {R"~(#[asn1(optional = "true",,)])~", "expected identifier"},
        {R"~(#[asn1(,)])~", "expected identifier"},
        {R"~(#[asn1("optional" = "true")])~", "expected identifier"},
        {R"~(#[asn1(= "true")])~", "expected identifier"},
        {R"~(#[asn1(_ = "true")])~", "expected identifier"},
        {R"~(#[asn1(fn = "true")])~", "expected identifier, found keyword `fn`"},
        {R"~(#[asn1(a::struct = "true")])~", "expected identifier, found keyword `struct`"},
        {R"~(#[asn1(optional)])~", "expected `=`"},
        {R"~(#[asn1(type)])~", "expected `=`"},
        {R"~(#[asn1(optional "true")])~", "expected `=`"},
        {R"~(#[asn1(optional: "true")])~", "expected `=`"},
        // `type` is read where the path stopped; what follows it must be `=`.
        {R"~(#[asn1(::type::x = "true")])~", "expected `=`"},
        {R"~(#[asn1(optional = true)])~", "expected string literal"},
        {R"~(#[asn1(optional = 1)])~", "expected string literal"},
        {R"~(#[asn1(optional = b"true")])~", "expected string literal"},
        {R"~(#[asn1(optional = 't')])~", "expected string literal"},
        {R"~(#[asn1(optional = ("true"))])~", "expected string literal"},
        {R"~(#[asn1(optional =)])~", "unexpected end of input, expected string literal"},
        {R"~(#[asn1(type = "UTF8String" optional = "true")])~", "expected `,`"},
        {R"~(#[asn1(optional = "true"; type = "UTF8String")])~", "expected `,`"},
        {R"~(#[asn1(optional = "true" "false")])~", "expected `,`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr);
        Decl d = field_decl(c.attr);
        Vec<AttrNameValue> pairs;
        Status s = AttrNameValue::from_attributes(d.field_attrs(), pairs);
        ASSERT_FALSE(s);
        EXPECT_TRUE(is_error(d.src, s.error(), c.message, c.attr));
    }
}

// Two of the three asn1 attributes are malformed: the second lacks a comma between its pairs and
// the third lacks an equals sign. The earlier fault is the one returned, and its span leaves out
// the neighbouring attributes, including the well-formed asn1 attribute before it and the skipped
// allow.
TEST(AttrNameValue, SyntaxErrorCoversOnlyTheFaultyAttribute) {
    Decl d = field_decl(R"~(/// docs
        #[asn1(optional = "true")] #[allow(dead_code)] #[asn1(type = "UTF8String" optional = "true")] #[asn1(bad)])~");
    Vec<AttrNameValue> pairs;
    Status s = AttrNameValue::from_attributes(d.field_attrs(), pairs);
    ASSERT_FALSE(s);
    EXPECT_TRUE(is_error(d.src, s.error(), "expected `,`", R"~(#[asn1(type = "UTF8String" optional = "true")])~"));
}

// The spelling has to be exactly true or false once escapes are resolved. Case, surrounding blanks
// and a trailing newline all matter, while the form of the literal does not: r"true" and "\x74rue"
// both convert, hex 74 being the letter t.
TEST(AttrNameValue, BooleanValuesConvertExactly) {
    struct Case {
        const char* value;
        std::optional<bool> converted;  // nullopt: "error parsing attribute"
    };
    // Empty braces make an empty optional, not false, so those rows expect the conversion to fail.
    const Case cases[] = {
        {R"~("true")~", true},    {R"~("false")~", false},  {R"~(r"true")~", true},  {R"~("\x74rue")~", true},
        {R"~("TRUE")~", {}},      {R"~("True")~", {}},      {R"~(" true")~", {}},    {R"~("true ")~", {}},
        {R"~("False")~", {}},     {R"~("FALSE")~", {}},     {R"~("0")~", {}},
        {R"~("1")~", {}},         {R"~("yes")~", {}},       {R"~("")~", {}},         {R"~("false\n")~", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Decl d = field_decl(std::string("#[asn1(optional = ") + c.value + ")]");
        Vec<AttrNameValue> pairs;
        // Reading the pair succeeds for the bad values too, since at this layer any string literal
        // is acceptable. The value is judged when a conversion such as parse_bool is called with a
        // matching key.
        ASSERT_TRUE(AttrNameValue::from_attributes(d.field_attrs(), pairs));
        ASSERT_EQ(pairs.size(), 1u);
        // There are three outcomes to tell apart: an error for a matching key with a bad value, an
        // empty optional when the key is another one, and a bool otherwise. The optional keeps a
        // written "false" distinct from a pair that belongs to a different setting.
        Result<std::optional<bool>> r = pairs[0].parse_bool("optional");
        // Asks whether a value is expected at all, not whether it is true; the row for "false"
        // takes this branch as well.
        if (c.converted) {
            ASSERT_TRUE(r) << r.error().message;
            EXPECT_EQ(r.value(), c.converted);
        } else {
            ASSERT_FALSE(r);
            // The span covers the key and not the faulty value, so the covered text is optional in
            // each failing row.
            EXPECT_TRUE(is_error(d.src, r.error(), "error parsing attribute", "optional"));
        }
        // Under another key the value is never read.
        Result<std::optional<bool>> other = pairs[0].parse_bool("extensible");
        ASSERT_TRUE(other);
        EXPECT_FALSE(other.value().has_value());
    }
}

// One conversion per kind of setting, each called with the key it should answer to. The key is
// compared before the value is looked at, so a caller can offer the same pair to one conversion
// after another until one of them claims it.
TEST(AttrNameValue, ValueConversionsPerType) {
    Decl d = field_decl(
        R"~(#[asn1(context_specific = "007", tag_mode = "implicit", type = "BIT STRING", default = "any text")])~");
    Vec<AttrNameValue> p;
    ASSERT_TRUE(AttrNameValue::from_attributes(d.field_attrs(), p));
    ASSERT_EQ(p.size(), 4u);
    // The first value() opens the Result, the arrow goes through the optional, and the last
    // value() reads the number. Leading zeros are accepted and the number is decimal, so "007" is
    // 7.
    EXPECT_EQ(p[0].parse_tag_number("context_specific").value()->value(), 7);
    EXPECT_EQ(p[1].parse_tag_mode("tag_mode").value(), TagMode::Implicit);
    EXPECT_EQ(p[2].parse_asn1_type("type").value(), Asn1Type::BitString);
    // Any string will do for this conversion, so there is no Result to open: it returns just an
    // optional, which is empty when the key differs.
    EXPECT_EQ(p[3].parse_string("default"), "any text");
    // A name that is not the key gives nothing, whatever the value.
    EXPECT_FALSE(p[3].parse_tag_number("context_specific").value().has_value());
    EXPECT_FALSE(p[0].parse_string("default").has_value());
    // Two-segment and leading-`::` names never match a key.
    Decl e = field_decl(R"~(#[asn1(a::optional = "true", ::optional = "true", optional::<x> = "true")])~");
    Vec<AttrNameValue> q;
    ASSERT_TRUE(AttrNameValue::from_attributes(e.field_attrs(), q));
    ASSERT_EQ(q.size(), 3u);
    // The value "true" would convert, so an empty result can come only from the name. A prefix, a
    // leading :: or generic arguments each keep a name from matching, although its text contains
    // the key.
    for (const AttrNameValue& pair : q) EXPECT_FALSE(pair.parse_bool("optional").value().has_value());
}

// ---- item-level settings -----------------------------------------------

TEST(TypeAttrs, TagMode) {
    struct Case {
        const char* attrs;
        TagMode mode;
    };
    // EXPLICIT is what a type gets when it says nothing. The mode is accepted in all upper or all
    // lower case, but not mixed; Implicit is among the errors below. The last row combines square
    // brackets, a raw string and a trailing comma, and its bogus mode is ignored because it
    // belongs to an attribute named other.
    const Case cases[] = {
        {"", TagMode::Explicit},
        {R"~(#[asn1()])~", TagMode::Explicit},
        {R"~(#[asn1(tag_mode = "EXPLICIT")])~", TagMode::Explicit},
        {R"~(#[asn1(tag_mode = "explicit")])~", TagMode::Explicit},
        {R"~(#[asn1(tag_mode = "IMPLICIT")])~", TagMode::Implicit},
        {R"~(#[asn1(tag_mode = "implicit")])~", TagMode::Implicit},
        {R"~(#[asn1[tag_mode = r"IMPLICIT",]] #[allow(x)] /// docs
             #[other(tag_mode = "bogus")])~",
         TagMode::Implicit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        Decl d = item_decl(c.attrs);
        Result<TypeAttrs> r = TypeAttrs::parse(d.item_attrs());
        ASSERT_TRUE(r) << r.error().message << " over `" << d.src.covered(r.error()) << "`";
        EXPECT_EQ(r->tag_mode, c.mode);
    }
}

// A type may carry a tag of its own next to its tag mode, and the two are recorded independently.
// The rows sit on the edges of the ranges: context_specific goes up to 30, the other classes up to
// 4294967295, the largest 32-bit unsigned value. A plus sign and leading zeros are allowed, so
// "+007" is 7.
TEST(TypeAttrs, OwnTag) {
    struct Case {
        const char* attrs;
        const char* own_tag;  // "" for none
        TagMode mode;
    };
    const Case cases[] = {
        {"", "", TagMode::Explicit},
        {R"~(#[asn1(application = "0")])~", "application=0", TagMode::Explicit},
        {R"~(#[asn1(tag_mode = "IMPLICIT", application = "4294967295")])~", "application=4294967295", TagMode::Implicit},
        {R"~(#[asn1(private = "+007")])~", "private=7", TagMode::Explicit},
        {R"~(#[asn1(context_specific = "30")])~", "context_specific=30", TagMode::Explicit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        Decl d = item_decl(c.attrs);
        Result<TypeAttrs> r = TypeAttrs::parse(d.item_attrs());
        ASSERT_TRUE(r) << r.error().message << " over `" << d.src.covered(r.error()) << "`";
        // Presence decides, not the number, so application = "0" gives application=0 while a type
        // without its own tag gives the empty string that the table uses for none.
        std::string own = r->own_tag ? std::string(class_key(r->own_tag->tag_class)) + "=" + r->own_tag->number.to_string() : "";
        EXPECT_EQ(own, c.own_tag);
        EXPECT_EQ(r->tag_mode, c.mode);
    }
}

// Checks which fault is reported and where. A bad value, an unknown key, a duplicate or a second
// class is reported at the key of the pair concerned; a syntax error is reported over its whole
// attribute.
TEST(TypeAttrs, Errors) {
    struct Case {
        const char* attrs;
        const char* message;
        // The source text that the error's span has to cover. For a name with a prefix that is the
        // entire path, such as a::tag_mode.
        const char* covered;
        // Counts from 0 which appearance of the covered text is meant. A duplicate is reported at
        // the later pair, so those rows use 1.
        int occurrence;
    };
    const char* kInvalid = "invalid `asn1` attribute (valid options are `tag_mode`)";
    const char* kDuplicate = "duplicate ASN.1 `tag_mode` attribute";
    // Within a pair the value is converted before it is compared with what is already recorded. In
    // context_specific = "1", application = "x" the second class would be refused anyway, but the
    // x fails first and the message is the one for a bad value.
    const Case cases[] = {
        {R"~(#[asn1(tag_mode = "Implicit")])~", "error parsing attribute", "tag_mode", 0},
        {R"~(#[asn1(tag_mode = "")])~", "error parsing attribute", "tag_mode", 0},
        {R"~(#[asn1(type = "UTF8String")])~", kInvalid, "type", 0},
        {R"~(#[asn1(optional = "true")])~", kInvalid, "optional", 0},
        {R"~(#[asn1(constructed = "true")])~", kInvalid, "constructed", 0},
        {R"~(#[asn1(tag_mode = "IMPLICIT", optional = "true")])~", kInvalid, "optional", 0},
        // The type's own tag: numbers as on fields, one class.
        {R"~(#[asn1(context_specific = "31")])~", "error parsing attribute", "context_specific", 0},
        {R"~(#[asn1(application = "4294967296")])~", "error parsing attribute", "application", 0},
        {R"~(#[asn1(private = "0x10")])~", "error parsing attribute", "private", 0},
        {R"~(#[asn1(application = "1")] #[asn1(application = "1")])~", "duplicate ASN.1 `application` attribute",
         "application", 1},
        {R"~(#[asn1(application = "1", tag_mode = "IMPLICIT", private = "2")])~",
         "`private` cannot be combined with `application`: a tag has one class", "private", 0},
        {R"~(#[asn1(context_specific = "1", application = "x")])~", "error parsing attribute", "application", 0},
        {R"~(#[asn1(a::tag_mode = "IMPLICIT")])~", kInvalid, "a::tag_mode", 0},
        {R"~(#[asn1(::tag_mode = "IMPLICIT")])~", kInvalid, "::tag_mode", 0},
        {R"~(#[asn1(Tag_mode = "IMPLICIT")])~", kInvalid, "Tag_mode", 0},
        // Duplicates, in one attribute or across two, even when they agree.
        {R"~(#[asn1(tag_mode = "EXPLICIT")] #[asn1(tag_mode = "EXPLICIT")])~", kDuplicate, "tag_mode", 1},
        {R"~(#[asn1(tag_mode = "IMPLICIT", tag_mode = "EXPLICIT")])~", kDuplicate, "tag_mode", 1},
        // The value converts before the duplicate check.
        {R"~(#[asn1(tag_mode = "EXPLICIT", tag_mode = "bogus")])~", "error parsing attribute", "tag_mode", 1},
        // Of two faulty pairs the earlier is reported.
        {R"~(#[asn1(tag_mode = "Implicit", type = "UTF8String")])~", "error parsing attribute", "tag_mode", 0},
        {R"~(#[asn1(type = "UTF8String", tag_mode = "Implicit")])~", kInvalid, "type", 0},
        // Syntax errors, over the whole attribute. Every attribute is read
        // before any value is converted, so a later malformed attribute wins
        // over an earlier bad value.
        {R"~(#[asn1(tag_mode)])~", "expected `=`", R"~(#[asn1(tag_mode)])~", 0},
        {R"~(#[asn1(tag_mode = "bogus")] #[asn1])~", "expected attribute arguments in parentheses: #[asn1(...)]",
         "#[asn1]", 0},
        {R"~(#[asn1] #[asn1(tag_mode = "bogus")])~", "expected attribute arguments in parentheses: #[asn1(...)]",
         "#[asn1]", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        Decl d = item_decl(c.attrs);
        Result<TypeAttrs> r = TypeAttrs::parse(d.item_attrs());
        ASSERT_FALSE(r);
        // Checking the position along with the message matters here, because error parsing
        // attribute does not say which key was wrong.
        EXPECT_TRUE(is_error(d.src, r.error(), c.message, c.covered, c.occurrence));
    }
}

// ---- field-level settings ----------------------------------------------

TEST(FieldAttrs, Records) {
    // Parsing gets both attribute lists because the final mode depends on the two together. The
    // expected record is written in the fixed order used by describe, not in the order of the
    // source: constructed may be written first and is still printed last.
    struct Case {
        const char* item_attrs;
        const char* field_attrs;
        const char* record;
    };
    const char* kImplicitItem = R"~(#[asn1(tag_mode = "IMPLICIT")])~";
    // Limits depend on the class key: private = "00031" is accepted as 31, while context_specific
    // stops at 30. Where the mode is given on both levels the field decides, so EXPLICIT on the
    // field overrides an IMPLICIT item.
    const Case cases[] = {
        {"", "", "EXPLICIT"},
        {kImplicitItem, "", "IMPLICIT"},
        {"", R"~(#[asn1()])~", "EXPLICIT"},
        {"", R"~(#[asn1(context_specific = "0")])~", "context_specific=0 EXPLICIT"},
        {"", R"~(#[asn1(context_specific = "30")])~", "context_specific=30 EXPLICIT"},
        {"", R"~(#[asn1(context_specific = "+05")])~", "context_specific=5 EXPLICIT"},
        {"", R"~(#[asn1(application = "0")])~", "application=0 EXPLICIT"},
        {"", R"~(#[asn1(application = "4294967295")])~", "application=4294967295 EXPLICIT"},
        {kImplicitItem, R"~(#[asn1(private = "00031", optional = "true")])~", "private=31 optional IMPLICIT"},
        {"", R"~(#[asn1(default = "Default::default")])~", "default=Default::default EXPLICIT"},
        {"", R"~(#[asn1(extensible = "true")])~", "extensible EXPLICIT"},
        {"", R"~(#[asn1(optional = "true")])~", "optional EXPLICIT"},
        {"", R"~(#[asn1(tag_mode = "IMPLICIT")])~", "IMPLICIT"},  // accepted without a tag number
        {"", R"~(#[asn1(type = "BIT STRING")])~", "EXPLICIT type=BIT STRING"},
        {"", R"~(#[asn1(constructed = "true")])~", "EXPLICIT constructed"},
        // "false" records the same as an absent key.
        {"", R"~(#[asn1(optional = "false", extensible = "false", constructed = "false")])~", "EXPLICIT"},
        // The field's own mode wins over the item's; without one it inherits.
        {kImplicitItem, R"~(#[asn1(context_specific = "0", tag_mode = "EXPLICIT")])~", "context_specific=0 EXPLICIT"},
        {kImplicitItem, R"~(#[asn1(context_specific = "0")])~", "context_specific=0 IMPLICIT"},
        // No checks across keys at this layer.
        {"", R"~(#[asn1(type = "UTF8String", default = "f", optional = "true")])~",
         "default=f optional EXPLICIT type=UTF8String"},
        {"", R"~(#[asn1(constructed = "true")] #[asn1(type = "UTCTime", context_specific = "2", extensible = "true")])~",
         "context_specific=2 extensible EXPLICIT type=UTCTime constructed"},
        // Every key at once: more pairs than a field usually has.
        {"",
         R"~(#[asn1(context_specific = "3", default = "f", extensible = "true", optional = "true")]
             #[asn1(tag_mode = "IMPLICIT", type = "UTCTime", constructed = "true")])~",
         "context_specific=3 default=f extensible optional IMPLICIT type=UTCTime constructed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item_attrs) + " / " + c.field_attrs);
        Decl d(c.item_attrs, c.field_attrs);
        Result<TypeAttrs> type_attrs = TypeAttrs::parse(d.item_attrs());
        // The item's settings are dereferenced in the next statement, so the test has to stop here
        // if they did not parse.
        ASSERT_TRUE(type_attrs);
        Result<FieldAttrs> r = FieldAttrs::parse(d.field_attrs(), *type_attrs);
        ASSERT_TRUE(r) << r.error().message << " over `" << d.src.covered(r.error()) << "`";
        EXPECT_EQ(describe(*r), c.record);
    }
}

// Field-level counterpart of the item errors, with one more place to report at: a default string
// that is no path is blamed on the literal, not on the key, since the fault lies inside the
// string. Its other faults, such as being given twice, are reported at the key.
TEST(FieldAttrs, Errors) {
    struct Case {
        const char* attrs;
        // A std::string rather than a pointer, because the messages for default are put together
        // from a common prefix and a reason.
        std::string message;
        const char* covered;
        int occurrence;
    };
    const char* kParse = "error parsing attribute";
    const char* kUnknown = "unknown field-level `asn1` attribute (valid options are `context_specific`, `type`)";
    const char* kDefault = "error parsing ASN.1 `default` attribute: ";
    // Expected when an empty default is followed by a valid one. The first pair already fails to
    // read as a path, so the duplicate in the second is never reported.
    const std::string empty_default = std::string(kDefault) + "unexpected end of input, expected identifier";
    // The numbers probe both ends of each range: 31 is one past the limit for context_specific,
    // and 4294967296 is one past the largest 32-bit value. The very long number does not fit in 64
    // bits either and has to be refused, not wrapped round to something small. A minus sign and a
    // 0x prefix do not convert.
    const Case cases[] = {
        // Values that do not convert, at the key.
        {R"~(#[asn1(context_specific = "31")])~", kParse, "context_specific", 0},
        {R"~(#[asn1(context_specific = "-1")])~", kParse, "context_specific", 0},
        {R"~(#[asn1(context_specific = "x")])~", kParse, "context_specific", 0},
        {R"~(#[asn1(application = "x")])~", kParse, "application", 0},
        {R"~(#[asn1(application = "-1")])~", kParse, "application", 0},
        {R"~(#[asn1(private = "4294967296")])~", kParse, "private", 0},
        {R"~(#[asn1(private = "99999999999999999999999")])~", kParse, "private", 0},
        {R"~(#[asn1(application = "0x10")])~", kParse, "application", 0},
        {R"~(#[asn1(application = "")])~", kParse, "application", 0},
        // One class key: the second is the error, after its value converts.
        {R"~(#[asn1(context_specific = "0", application = "1")])~",
         "`application` cannot be combined with `context_specific`: a tag has one class", "application", 0},
        {R"~(#[asn1(private = "1")] #[asn1(tag_mode = "IMPLICIT", context_specific = "1")])~",
         "`context_specific` cannot be combined with `private`: a tag has one class", "context_specific", 0},
        {R"~(#[asn1(application = "1", private = "x")])~", kParse, "private", 0},
        {R"~(#[asn1(application = "1", application = "2")])~", "duplicate ASN.1 `application` attribute",
         "application", 1},
        {R"~(#[asn1(extensible = "yes")])~", kParse, "extensible", 0},
        {R"~(#[asn1(optional = "maybe")])~", kParse, "optional", 0},
        {R"~(#[asn1(tag_mode = "Implicit")])~", kParse, "tag_mode", 0},
        {R"~(#[asn1(type = "Utf8String")])~", kParse, "type", 0},
        {R"~(#[asn1(type = "INTEGER")])~", kParse, "type", 0},
        {R"~(#[asn1(constructed = "TRUE")])~", kParse, "constructed", 0},
        // Each key's duplicate, at the later pair; in one attribute or in two.
        {R"~(#[asn1(context_specific = "0", context_specific = "1")])~",
         "duplicate ASN.1 `context_specific` attribute", "context_specific", 1},
        {R"~(#[asn1(default = "f")] #[asn1(default = "f")])~", "duplicate ASN.1 `default` attribute", "default", 1},
        {R"~(#[asn1(extensible = "true", extensible = "true")])~", "duplicate ASN.1 `extensible` attribute",
         "extensible", 1},
        {R"~(#[asn1(optional = "false")] #[asn1(optional = "true")])~", "duplicate ASN.1 `optional` attribute",
         "optional", 1},
        {R"~(#[asn1(tag_mode = "EXPLICIT", tag_mode = "EXPLICIT")])~", "duplicate ASN.1 `tag_mode` attribute",
         "tag_mode", 1},
        {R"~(#[asn1(type = "UTF8String")] #[asn1(type = "UTF8String")])~", "duplicate ASN.1 `type` attribute",
         "type", 1},
        {R"~(#[asn1(constructed = "false", constructed = "false")])~", "duplicate ASN.1 `constructed` attribute",
         "constructed", 1},
        {R"~(#[asn1(context_specific = "3", default = "f", extensible = "true", optional = "true", tag_mode = "IMPLICIT",
                    type = "UTCTime", constructed = "true", optional = "false")])~",
         "duplicate ASN.1 `optional` attribute", "optional", 1},
        // The value converts before the duplicate check...
        {R"~(#[asn1(optional = "true", optional = "maybe")])~", kParse, "optional", 1},
        {R"~(#[asn1(context_specific = "1", context_specific = "99")])~", kParse, "context_specific", 1},
        // ...and for `default` the duplicate check comes before the path read.
        {R"~(#[asn1(default = "f", default = "")])~", "duplicate ASN.1 `default` attribute", "default", 1},
        {R"~(#[asn1(default = "", default = "f")])~", empty_default, R"~("")~", 0},
        // Of two faulty pairs the earlier is reported.
        {R"~(#[asn1(Type = "x", optional = "maybe")])~", kUnknown, "Type", 0},
        {R"~(#[asn1(optional = "maybe", Type = "x")])~", kParse, "optional", 0},
        {R"~(#[asn1(optional = "maybe")] #[asn1(optional = "true", optional = "true")])~", kParse, "optional", 0},
        {R"~(#[asn1(default = "a b", context_specific = "99")])~",
         std::string(kDefault) + "unexpected token", R"~("a b")~", 0},
        // Unknown keys: names are compared exactly and whole.
        {R"~(#[asn1(Type = "UTF8String")])~", kUnknown, "Type", 0},
        {R"~(#[asn1(asn1_type = "UTF8String")])~", kUnknown, "asn1_type", 0},
        {R"~(#[asn1(tag_number = "1")])~", kUnknown, "tag_number", 0},
        {R"~(#[asn1(a::b = "x")])~", kUnknown, "a::b", 0},
        {R"~(#[asn1(::optional = "true")])~", kUnknown, "::optional", 0},
        {R"~(#[asn1(optional::<u8> = "true")])~", kUnknown, "optional::<u8>", 0},
        {R"~(#[asn1(r#type = "UTF8String")])~", kUnknown, "r#type", 0},  // a raw identifier is not the keyword
        // Syntax errors, over the whole attribute, before any value is judged.
        {R"~(#[asn1(optional)])~", "expected `=`", R"~(#[asn1(optional)])~", 0},
        {R"~(#[asn1(optional = "maybe", Type = "x")] #[asn1(a = 1)])~", "expected string literal",
         R"~(#[asn1(a = 1)])~", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        Decl d = field_decl(c.attrs);
        // Default item settings are enough, because these faults all lie in the field's own pairs.
        Result<FieldAttrs> r = FieldAttrs::parse(d.field_attrs(), TypeAttrs{});
        // The streamed description is evaluated only if the assertion fails, that is, when parsing
        // succeeded against expectation. Dereferencing the result is valid in just that case.
        ASSERT_FALSE(r) << describe(*r);
        EXPECT_TRUE(is_error(d.src, r.error(), c.message, c.covered, c.occurrence));
    }
}

// The string is lexed and read as a path after its escapes are resolved, so "a::\x62" names a::b
// and blanks around the path disappear. The resulting tokens do not point to their places inside
// the string; they all carry the span of the literal, so that a later complaint about the path
// leads back to what the user wrote.
TEST(FieldAttrs, DefaultPathCarriesTheLiteralsSpan) {
    struct Case {
        const char* literal;
        const char* path;  // compact
    };
    // The generic arguments contain two traps for finding the closing bracket: in
    // Vec::<Vec<u8>>::new two brackets close in a row, and in f::<fn() -> u8> the bracket that
    // belongs to the arrow must not close anything. The raw identifier r#type is a valid segment,
    // although the bare keyword is not.
    const Case cases[] = {
        {R"~("f")~", "f"},
        {R"~("Default::default")~", "Default::default"},
        {R"~("::core::default::Default::default")~", "::core::default::Default::default"},
        {R"~("Vec::<u8>::new")~", "Vec::<u8>::new"},
        {R"~("Vec::<Vec<u8>>::new")~", "Vec::<Vec<u8>>::new"},
        {R"~("HashMap::<u8, u16>::new")~", "HashMap::<u8,u16>::new"},
        {R"~("f::<fn() -> u8>")~", "f::<fn()->u8>"},
        {R"~("self::f")~", "self::f"},
        {R"~("crate::m::f")~", "crate::m::f"},
        {R"~("Self::new")~", "Self::new"},
        {R"~("r#type")~", "r#type"},
        {R"~(" f ")~", "f"},
        {R"~("a::\x62")~", "a::b"},
        {R"~(r"a::b")~", "a::b"},
        {R"~(r#"a::b"#)~", "a::b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        Decl d = field_decl(std::string("#[asn1(default = ") + c.literal + ")]");
        Result<FieldAttrs> r = FieldAttrs::parse(d.field_attrs(), TypeAttrs{});
        ASSERT_TRUE(r) << r.error().message;
        ASSERT_TRUE(r->default_fn.has_value());
        EXPECT_EQ(compact(*r->default_fn), c.path);
        // A default does not set the optional flag itself. The combined answer comes from
        // is_optional(), which counts either one, so code that asks whether the element may be
        // missing should use the method and not the field.
        EXPECT_FALSE(r->optional);
        EXPECT_TRUE(r->is_optional());
        // Holds for the colons as much as for the names, and for " f " the covered text includes
        // the quotes and blanks.
        for (const Token& t : *r->default_fn) EXPECT_EQ(d.src.text_of(t.span), c.literal) << t.text;
    }
}

// Common paths are made into tokens without the lexer: the tokens must be
// those the lexer makes, spacing included.
TEST(FieldAttrs, DefaultPathTokensAreTheLexersTokens) {
    for (const char* path : {"f", "_f", "a::b", "::a::b", "Default::default", "r::b1::C_d", "a::b::"}) {
        SCOPED_TRACE(path);
        Decl d = field_decl(std::string("#[asn1(default = \"") + path + "\")]");
        Result<FieldAttrs> r = FieldAttrs::parse(d.field_attrs(), TypeAttrs{});
        LexResult lexed = lex(path);
        // The path ending in :: is expected to be refused, and there are then no tokens to
        // compare. If another path were refused, the check on its name would record the failure
        // before the loop moves on.
        if (!r) {
            EXPECT_EQ(std::string(path), "a::b::");  // the one that is no path
            continue;
        }
        const TokenStream& made = *r->default_fn;
        // Sizes have to agree before the loop indexes both lists. A double colon counts as two
        // tokens, so a::b has four.
        ASSERT_EQ(made.size(), lexed.tokens.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].kind, lexed.tokens[i].kind) << i;
            EXPECT_EQ(made[i].text, lexed.tokens[i].text) << i;
            // The flag tells whether a punctuation token is joined to the next one. If it were
            // wrong on the first of two colons, the kinds and texts would still match, but the
            // pair would no longer read as one path separator.
            EXPECT_EQ(made[i].joint, lexed.tokens[i].joint) << i;
            // Spans are the intended difference from the lexer's tokens, which is why they are
            // compared with one another and not with lexed: the whole path shares a single span.
            EXPECT_EQ(made[i].span, made[0].span) << i;
        }
    }
}

// A `default` string becomes code, so it must be one path and nothing else:
// whatever else it holds is refused, at the literal.
TEST(FieldAttrs, DefaultStringIsOnePathOrAnError) {
    struct Case {
        const char* literal;
        // What follows the fixed prefix of the message; the loop adds the prefix.
        const char* reason;
    };
    // The reasons show how far reading got. Unbalanced delimiters and an open comment are found
    // while the string is lexed; expected identifier means that no path segment was there, at the
    // start or after ::; unexpected token means that something did not fit after a valid
    // beginning, as with the b in "a b". The ~ in the raw strings is needed, because "f()"
    // contains the two characters that would end a raw string without a delimiter.
    const Case cases[] = {
        {R"~("")~", "unexpected end of input, expected identifier"},
        {R"~("   ")~", "unexpected end of input, expected identifier"},
        {R"~("a b")~", "unexpected token"},
        {R"~("1")~", "expected identifier"},
        {R"~("+f")~", "expected identifier"},
        {R"~("_")~", "expected identifier"},
        {R"~("::")~", "unexpected end of input, expected identifier"},
        {R"~("f::")~", "unexpected end of input, expected identifier"},
        {R"~("fn")~", "expected identifier, found keyword `fn`"},
        {R"~("f"x)~", "unexpected suffix `x` on string literal"},
        {R"~(r"f"suffix)~", "unexpected suffix `suffix` on string literal"},
        // Attempts to smuggle further tokens into the generated code.
        {R"~("f; std::process::exit(1)")~", "unexpected token"},
        {R"~("f()")~", "unexpected token"},
        {R"~("f,g")~", "unexpected token"},
        {R"~("f.g")~", "unexpected token"},
        {R"~("f!()")~", "unexpected token"},
        {R"~("f::<u8> + g")~", "unexpected token"},
        {R"~("f::<u8>>")~", "unexpected token"},
        {R"~("f }{ x")~", "unexpected closing delimiter"},
        {R"~("f }")~", "unexpected closing delimiter"},
        {R"~("f /* x")~", "unterminated block comment"},
        {R"~("{ f }")~", "expected identifier"},
        {R"~("f::{g}")~", "expected identifier"},
        {R"~("Vec::<{ 1 }>::new")~", "unexpected token"},
        {R"~("f::<[u8; { 0 }]>")~", "unexpected token"},
        {R"~("f::<u8")~", "unexpected end of input, expected `>`"},
        {R"~("<T as Default>::default")~", "expected identifier"},
        {R"~("\"x\"")~", "expected identifier"},
        {R"~("#[cfg(x)] f")~", "expected identifier"},
        {R"~("f /// doc")~", "unexpected token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        Decl d = field_decl(std::string("#[asn1(default = ") + c.literal + ")]");
        Result<FieldAttrs> r = FieldAttrs::parse(d.field_attrs(), TypeAttrs{});
        ASSERT_FALSE(r) << "accepted as `" << compact(*r->default_fn) << "`";
        // Covers the complete literal as written, with its quotes, raw prefix and suffix, even
        // when only one character inside it is at fault.
        EXPECT_TRUE(is_error(d.src, r.error(), std::string("error parsing ASN.1 `default` attribute: ") + c.reason,
                             c.literal));
    }
}

// Every keyword is refused as a path segment, whatever its length or first
// letter; words that only begin like one, or are one with other letters,
// name functions.
TEST(FieldAttrs, KeywordsAreNoPathSegments) {
    // The keyword comes after a::, which shows that later segments are checked as well as the
    // first. The words run from two to eight letters and include ones that Rust merely reserves,
    // such as abstract, become and unsized.
    for (const char* keyword : {"as", "abstract", "continue", "override", "yield", "while", "typeof", "unsized",
                                "mut", "dyn", "become"}) {
        SCOPED_TRACE(keyword);
        Decl d = field_decl(std::string("#[asn1(default = \"a::") + keyword + "\")]");
        Result<FieldAttrs> r = FieldAttrs::parse(d.field_attrs(), TypeAttrs{});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, std::string("error parsing ASN.1 `default` attribute: expected identifier, "
                                                 "found keyword `") + keyword + "`");
    }
    // Near misses of the keywords: ass against as, continues against continue, Type against type.
    // The last word is the UTF-8 form of three letters, of which the outer two take two bytes
    // each. The t ends the hex escape before it, as it is no hex digit.
    for (const char* word : {"a", "ass", "abstracts", "continues", "yields", "types", "Type", "zoo", "nul",
                             "\xc3\xa9t\xc3\xa9"}) {
        SCOPED_TRACE(word);
        Decl d = field_decl(std::string("#[asn1(default = \"a::") + word + "\")]");
        Result<FieldAttrs> r = FieldAttrs::parse(d.field_attrs(), TypeAttrs{});
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(compact(*r->default_fn), std::string("a::") + word);
    }
}

// A field counts as optional when optional is "true" or a default is given. Writing "false" is the
// same as leaving the key out, and being extensible has no influence.
TEST(FieldAttrs, IsOptional) {
    struct Case {
        const char* attrs;
        bool is_optional;
    };
    const Case cases[] = {
        {"", false},
        {R"~(#[asn1(optional = "false")])~", false},
        {R"~(#[asn1(optional = "true")])~", true},
        {R"~(#[asn1(default = "f")])~", true},
        {R"~(#[asn1(extensible = "true", context_specific = "1")])~", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        Decl d = field_decl(c.attrs);
        Result<FieldAttrs> r = FieldAttrs::parse(d.field_attrs(), TypeAttrs{});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->is_optional(), c.is_optional);
    }
}

// A tag number decides first and gives a context-specific tag, even when a type is named as well.
// Without a number, a type gives its universal tag under EXPLICIT, and a field with neither has no
// tag. IMPLICIT without a number is an error whether or not there is a type, and it makes no
// difference if the mode came from the field or from the item.
TEST(FieldAttrs, Tag) {
    struct Case {
        const char* item_attrs;
        const char* field_attrs;
        const char* tag;  // nullptr: no tag; "error": the IMPLICIT error
    };
    const char* kImplicitItem = R"~(#[asn1(tag_mode = "IMPLICIT")])~";
    const Case cases[] = {
        {"", "", nullptr},
        {"", R"~(#[asn1(optional = "true")])~", nullptr},
        {"", R"~(#[asn1(type = "UTCTime")])~", "::tavrin::Tag::UtcTime"},
        {"", R"~(#[asn1(context_specific = "2", constructed = "true", type = "UTF8String")])~",
         "::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N2, }"},
        {"", R"~(#[asn1(context_specific = "0", tag_mode = "IMPLICIT")])~",
         "::tavrin::Tag::ContextSpecific { constructed: false, number: ::tavrin::TagNumber::N0, }"},
        {kImplicitItem, R"~(#[asn1(context_specific = "7")])~",
         "::tavrin::Tag::ContextSpecific { constructed: false, number: ::tavrin::TagNumber::N7, }"},
        {"", R"~(#[asn1(tag_mode = "IMPLICIT")])~", "error"},
        {"", R"~(#[asn1(tag_mode = "IMPLICIT", type = "UTF8String")])~", "error"},
        {kImplicitItem, "", "error"},
        {kImplicitItem, R"~(#[asn1(type = "UTF8String")])~", "error"},
        {kImplicitItem, R"~(#[asn1(tag_mode = "EXPLICIT", type = "IA5String")])~", "::tavrin::Tag::Ia5String"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item_attrs) + " / " + c.field_attrs);
        Decl d(c.item_attrs, c.field_attrs);
        Result<FieldAttrs> attrs = FieldAttrs::parse(d.field_attrs(), *TypeAttrs::parse(d.item_attrs()));
        // Parsing has to succeed in the error rows too. The combination of IMPLICIT and a missing
        // number is not judged until tag() is called.
        ASSERT_TRUE(attrs) << attrs.error().message;
        Result<std::optional<Tag>> tag = attrs->tag();
        // The null test comes first because a std::string must not be built from a null pointer.
        // The string is built at all because comparing two character pointers would compare
        // addresses.
        if (c.tag && std::string(c.tag) == "error") {
            ASSERT_FALSE(tag);
            // This error is about a key that is missing, so there is no source text to point at.
            // Both ends of its span are the call site, which is_error knows as <call site>.
            EXPECT_TRUE(is_error(d.src, tag.error(), "implicit tagging requires a `tag_number`", "<call site>"));
            EXPECT_EQ(tag.error().start, kCallSite);
            EXPECT_EQ(tag.error().end, kCallSite);
        } else if (c.tag) {
            ASSERT_TRUE(tag);
            // Two layers are opened in turn: the Result says that there was no error, the optional
            // that there is a tag. The branch below uses an empty optional for a field without a
            // tag, which is a success.
            ASSERT_TRUE(tag->has_value());
            EXPECT_TRUE(same_tokens((*tag)->to_tokens(), c.tag));
        } else {
            ASSERT_TRUE(tag);
            EXPECT_FALSE(tag->has_value());
        }
    }
}

// ---- decode and encode expressions -------------------------------------

TEST(FieldAttrs, DecoderAndValueEncode) {
    // Generates both directions from one set of attributes, so that the two expressions can be
    // seen to agree on the tag number and mode.
    struct Case {
        const char* item_attrs;
        const char* field_attrs;
        // With a tag number, the mode chooses between the explicit and implicit functions and
        // optional selects their _optional forms. A default goes through ContextSpecific instead
        // and supplies the fallback by calling the path. The angle brackets hold the runtime type
        // if one is named and stay empty otherwise, which leaves the type to inference. The plain
        // implicit form takes the constructed flag as a third argument.
        const char* decoder;
        // A tag number wraps the binding in ContextSpecificRef with its mode, and a named type
        // then does not appear in the expression. Without a number a named type converts the
        // binding first, through new for UTF8String and try_from for UTCTime, and an untyped field
        // encodes the binding directly.
        const char* encoder;  // of the binding `binding`
    };
    const char* kImplicitItem = R"~(#[asn1(tag_mode = "IMPLICIT")])~";
    // Priorities show where keys meet without a tag number: type with default decodes the bare
    // runtime type and leaves the fallback out of this expression, whereas default alone decodes
    // an Option and unwraps it with the function.
    const Case cases[] = {
        {"", "", "reader.decode()?", "binding.encode_value(encoder)"},
        {"", R"~(#[asn1(type = "UTF8String")])~", "::tavrin::asn1::Utf8StringRef::decode(reader)?",
         "::tavrin::asn1::Utf8StringRef::new(binding)?.encode_value(encoder)"},
        {"", R"~(#[asn1(type = "UTCTime")])~", "::tavrin::asn1::UtcTime::decode(reader)?",
         "::tavrin::asn1::UtcTime::try_from(binding)?.encode_value(encoder)"},
        {"", R"~(#[asn1(context_specific = "0", optional = "true")])~",
         "::tavrin::field::explicit_optional::<>(reader, ::tavrin::TagNumber::N0)?",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N0, "
         "tag_mode: ::tavrin::TagMode::Explicit, value: binding, }.encode_value(encoder)"},
        {"", R"~(#[asn1(context_specific = "2")])~",
         "::tavrin::field::explicit::<>(reader, ::tavrin::TagNumber::N2)?",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N2, "
         "tag_mode: ::tavrin::TagMode::Explicit, value: binding, }.encode_value(encoder)"},
        {"", R"~(#[asn1(context_specific = "4", extensible = "true")])~",
         "::tavrin::field::explicit::<>(reader, ::tavrin::TagNumber::N4)?",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N4, "
         "tag_mode: ::tavrin::TagMode::Explicit, value: binding, }.encode_value(encoder)"},
        {"", R"~(#[asn1(context_specific = "1", tag_mode = "IMPLICIT", type = "OCTET STRING", constructed = "true")])~",
         "::tavrin::field::implicit::<::tavrin::asn1::OctetStringRef>(reader, ::tavrin::TagNumber::N1, true)?",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N1, "
         "tag_mode: ::tavrin::TagMode::Implicit, value: binding, }.encode_value(encoder)"},
        {"", R"~(#[asn1(context_specific = "3", default = "f")])~",
         "::tavrin::asn1::ContextSpecific::<>::decode_explicit(reader, ::tavrin::TagNumber::N3)?"
         ".map(|cs| cs.value).unwrap_or_else(|| f())",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N3, "
         "tag_mode: ::tavrin::TagMode::Explicit, value: binding, }.encode_value(encoder)"},
        {kImplicitItem, R"~(#[asn1(context_specific = "5", optional = "true")])~",
         "::tavrin::field::implicit_optional::<>(reader, ::tavrin::TagNumber::N5)?",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N5, "
         "tag_mode: ::tavrin::TagMode::Implicit, value: binding, }.encode_value(encoder)"},
        {"", R"~(#[asn1(default = "f")])~", "Option::<>::decode(reader)?.unwrap_or_else(|| f())",
         "binding.encode_value(encoder)"},
        {"", R"~(#[asn1(type = "UTF8String", default = "f")])~", "::tavrin::asn1::Utf8StringRef::decode(reader)?",
         "::tavrin::asn1::Utf8StringRef::new(binding)?.encode_value(encoder)"},
        // Further combinations.
        {"", R"~(#[asn1(context_specific = "6", type = "BIT STRING")])~",
         "::tavrin::field::explicit::<::tavrin::asn1::BitStringRef>(reader, ::tavrin::TagNumber::N6)?",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N6, "
         "tag_mode: ::tavrin::TagMode::Explicit, value: binding, }.encode_value(encoder)"},
        {"", R"~(#[asn1(context_specific = "7", tag_mode = "IMPLICIT", default = "a::f")])~",
         "::tavrin::asn1::ContextSpecific::<>::decode_implicit(reader, ::tavrin::TagNumber::N7)?"
         ".map(|cs| cs.value).unwrap_or_else(|| a::f())",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N7, "
         "tag_mode: ::tavrin::TagMode::Implicit, value: binding, }.encode_value(encoder)"},
        {"", R"~(#[asn1(context_specific = "8", extensible = "true", optional = "true", constructed = "true")])~",
         "::tavrin::field::explicit_optional::<>(reader, ::tavrin::TagNumber::N8)?",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N8, "
         "tag_mode: ::tavrin::TagMode::Explicit, value: binding, }.encode_value(encoder)"},
        {kImplicitItem, R"~(#[asn1(context_specific = "9", tag_mode = "EXPLICIT")])~",
         "::tavrin::field::explicit::<>(reader, ::tavrin::TagNumber::N9)?",
         "::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N9, "
         "tag_mode: ::tavrin::TagMode::Explicit, value: binding, }.encode_value(encoder)"},
        // Without a tag number, the mode, `extensible` and `constructed` change nothing.
        {kImplicitItem, R"~(#[asn1(extensible = "true", constructed = "true")])~", "reader.decode()?",
         "binding.encode_value(encoder)"},
        {"", R"~(#[asn1(optional = "true")])~", "reader.decode()?", "binding.encode_value(encoder)"},
        // An OPTIONAL typed field without a tag number decodes as an `Option`
        // of the runtime type. Written as `{type_decoder}`, the expression
        // would decode a bare value that the field's `Option` lowering
        // (`.map(TryInto::try_into).transpose()?`) cannot take, and an absent
        // element would be an error; the `Option` form is the sound one.
        {"", R"~(#[asn1(type = "UTF8String", optional = "true")])~",
         "Option::<::tavrin::asn1::Utf8StringRef>::decode(reader)?",
         "::tavrin::asn1::Utf8StringRef::new(binding)?.encode_value(encoder)"},
    };
    // The tokens of the expression to encode, here a single identifier. They are the same for all
    // rows, so they are made once, and the expected encoders contain the word binding where they
    // are spliced in.
    TokenStream binding = test::tokens_of("binding");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item_attrs) + " / " + c.field_attrs);
        Decl d(c.item_attrs, c.field_attrs);
        Result<TypeAttrs> type_attrs = TypeAttrs::parse(d.item_attrs());
        ASSERT_TRUE(type_attrs);
        Result<FieldAttrs> attrs = FieldAttrs::parse(d.field_attrs(), *type_attrs);
        ASSERT_TRUE(attrs) << attrs.error().message;
        EXPECT_TRUE(same_tokens(attrs->decoder(), c.decoder));
        EXPECT_TRUE(same_tokens(attrs->value_encode(binding), c.encoder));
    }
}

// A generated expression mixes two origins: tokens made by the generator carry the call site, and
// the default path keeps the span of its literal. Errors about the function named by the user can
// then be shown at the attribute.
TEST(FieldAttrs, DecoderSplicesTheDefaultPathWithItsSpan) {
    Decl d = field_decl(R"~(#[asn1(context_specific = "3", default = "m::f")])~");
    Result<FieldAttrs> attrs = FieldAttrs::parse(d.field_attrs(), TypeAttrs{});
    ASSERT_TRUE(attrs);
    std::string spliced;
    for (const Token& t : attrs->decoder()) {
        // Skips the generated tokens, which leaves those taken from the attribute.
        if (t.span == kCallSite) continue;
        EXPECT_EQ(d.src.text_of(t.span), R"~("m::f")~");
        spliced += t.text;
    }
    // Joining the texts shows that the path was spliced in complete, in order and once: m, two
    // colons and f. A second copy or a lost colon would change the string.
    EXPECT_EQ(spliced, "m::f");
}

// ---- compile errors that quote user text -------------------------------

// Whatever a message holds, its compile error carries it as one well-formed
// string literal whose value is the message.
TEST(CompileError, MessageBecomesOneWellFormedLiteral) {
    // Each message holds something that could break a string literal if it were copied in
    // unchanged: quotes, backslashes, line breaks, control characters, or closing delimiters and
    // comment markers. The one with a null byte needs its length stated, because a std::string
    // made from the pointer alone would stop there with 4 characters; sizeof gives 19 with the
    // terminator, so 18 are kept.
    const std::string messages[] = {
        "`type = \"x\"` is unsupported",
        "back\\slash and trailing \\",
        "\\\" escaped-looking quote",
        "line\nbreak\r\ttab",
        "ends a raw string: \"# and \"## and r#\"",
        "non-ASCII: \xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x99\x82",
        std::string("nul \0 bell \x07 del \x7f", sizeof("nul \0 bell \x07 del \x7f") - 1),
        "} { ] ) */ // /* #[x]",
        "",
    };
    for (const std::string& message : messages) {
        SCOPED_TRACE(message);
        TokenStream out = to_compile_error(Error{message, 5, 9});
        // The ten tokens are two colons, core, two colons, compile_error, the exclamation mark,
        // the opening brace, the literal and the closing brace. That puts the literal at index 8
        // and the closing brace at 9.
        ASSERT_EQ(out.size(), 10u);
        TokenStream shape = out;
        // Replaces the literal in a copy, so that the fixed tokens around it are compared
        // separately from the message, whose escaped spelling is not prescribed by this test.
        shape[8] = make_literal("\"\"");
        EXPECT_TRUE(same_tokens(shape, "::core::compile_error! { \"\" }"));
        const Token& lit = out[8];
        ASSERT_EQ(lit.kind, TokenKind::Literal);
        std::optional<Literal> parsed = parse_literal(lit.text);
        ASSERT_TRUE(parsed.has_value()) << lit.text;
        EXPECT_EQ(parsed->kind, LiteralKind::Str);
        EXPECT_TRUE(parsed->suffix.empty());
        // The escaping has to be reversible: resolving the literal gives back the message byte for
        // byte, including the null byte and the empty message.
        EXPECT_EQ(parsed->value, message);
        // Read back as source, the output is the same ten tokens: the
        // literal cannot end early or swallow what follows it.
        LexResult relexed = lex(to_string(out));
        ASSERT_TRUE(relexed.ok) << relexed.message;
        ASSERT_EQ(relexed.tokens.size(), 10u);
        EXPECT_EQ(relexed.tokens[8].text, lit.text);
        EXPECT_TRUE(relexed.tokens[9].is_close());
    }
}

// Rust source and its string literals have to be valid UTF-8, so bytes that are not cannot be
// carried over. The byte ff occurs in no UTF-8 text, and c3 starts a two-byte character that is
// cut off by the end of the message. Each is replaced by U+FFFD, the bytes ef bf bd, while the
// text around them is kept.
TEST(CompileError, InvalidUtf8BecomesReplacementCharacter) {
    TokenStream out = to_compile_error(Error{"bad \xff byte \xc3", 1, 1});
    ASSERT_EQ(out.size(), 10u);
    std::optional<Literal> parsed = parse_literal(out[8].text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->value, "bad \xef\xbf\xbd byte \xef\xbf\xbd");
}

}  // namespace
}  // namespace tavrin
