#include "attributes.hpp"

#include <array>
#include <new>
#include <type_traits>

#include "syntax/lexer.hpp"
#include "syntax/literal.hpp"
#include "syntax/quote.hpp"

namespace tavrin {
namespace {

// Words that cannot name a path segment. `self`, `Self`, `super` and `crate`
// are keywords too, but may start a path.
constexpr std::string_view kKeywords[] = {
    "abstract", "as",     "async",   "await", "become",  "box",   "break",  "const",    "continue",
    "do",       "dyn",    "else",    "enum",  "extern",  "false", "final",  "fn",       "for",
    "if",       "impl",   "in",      "let",   "loop",    "macro", "match",  "mod",      "move",
    "mut",      "override", "priv",  "pub",   "ref",     "return", "static", "struct",  "trait",
    "true",     "try",    "type",    "typeof", "unsafe", "unsized", "use",  "virtual",  "where",
    "while",    "yield",
};

bool is_keyword(std::string_view word) {
    // Only the keywords from the first to the last with the word's first
    // letter are compared (all of them lie there, in whatever order).
    struct Run {
        unsigned char begin = 0, end = 0;
    };
    static const auto kRuns = [] {
        std::array<Run, 26> runs{};
        constexpr std::size_t count = sizeof kKeywords / sizeof kKeywords[0];
        for (std::size_t i = 0; i < count; ++i) {
            Run& run = runs[static_cast<std::size_t>(kKeywords[i][0] - 'a')];
            if (run.begin == run.end) run.begin = static_cast<unsigned char>(i);
            run.end = static_cast<unsigned char>(i + 1);
        }
        return runs;
    }();
    if (word.size() < 2 || word.size() > 8 || word[0] < 'a' || word[0] > 'z') return false;
    const Run& run = kRuns[static_cast<std::size_t>(word[0] - 'a')];
    for (std::size_t i = run.begin; i < run.end; ++i) {
        if (kKeywords[i].size() == word.size() && kKeywords[i] == word) return true;
    }
    return false;
}

Error fail_at(const Token* p, const Token* end, const std::string& expected) {
    if (p == end) return error_at(kCallSite, "unexpected end of input, expected " + expected);
    return error_at(*p, "expected " + expected);
}

// Why reading a path stopped short, at the token where it stopped. The
// message is only written when the error is reported: some callers try a
// path and take something else when there is none.
enum class PathFault { None, Identifier, Keyword, Angle, Brace };

Error path_error(PathFault fault, const Token* p, const Token* end) {
    switch (fault) {
        case PathFault::Keyword: return error_at(*p, "expected identifier, found keyword `" + p->text + "`");
        case PathFault::Angle: return fail_at(p, end, "`>`");
        case PathFault::Brace: return error_at(*p, "unexpected token");
        case PathFault::None:
        case PathFault::Identifier: break;
    }
    return fail_at(p, end, "identifier");
}

// `<...>` at `*p`, balanced; the arguments of a path segment.
PathFault read_generic_args(const Token** pos, const Token* end) {
    const Token* p = *pos;
    long depth = 0;
    const Token* prev = nullptr;
    do {
        if (p == end) {
            *pos = p;
            return PathFault::Angle;
        }
        if (p->is_open(Delim::Brace)) {
            *pos = p;
            return PathFault::Brace;
        }
        if (p->is_punct('<')) ++depth;
        if (p->is_punct('>') && !(prev && prev->joint && (prev->is_punct('-') || prev->is_punct('=')))) --depth;
        const Token* next = skip_tree(p, end);
        // Brace groups may not hide inside other groups either.
        for (const Token* q = p; q != next; ++q) {
            if (q->is_open(Delim::Brace)) {
                *pos = q;
                return PathFault::Brace;
            }
        }
        prev = p;
        p = next;
    } while (depth > 0);
    *pos = p;
    return PathFault::None;
}

// `parse_path` without its messages: `*pos` moves past the path, or to
// where reading stopped.
PathFault read_path(const Token** pos, const Token* end) {
    const Token* p = *pos;
    PathFault fault = PathFault::None;
    if (is_path_sep(p, end)) p += 2;
    while (true) {
        if (p == end || p->kind != TokenKind::Ident || p->text == "_") {
            fault = PathFault::Identifier;
            break;
        }
        if (is_keyword(p->text)) {
            fault = PathFault::Keyword;
            break;
        }
        ++p;
        const Token* args = p;
        if (is_path_sep(p, end) && p + 2 != end && (p + 2)->is_punct('<')) args = p + 2;
        if (args != end && args->is_punct('<')) {
            p = args;
            fault = read_generic_args(&p, end);
            if (fault != PathFault::None) break;
        }
        if (!is_path_sep(p, end)) break;
        p += 2;
    }
    *pos = p;
    return fault;
}

// The value of a string literal token: a view of its body when it holds no
// escape, else its decoded value interned. Nothing when `t` is no string
// literal.
std::optional<std::string_view> string_value(const Token& t) {
    if (t.kind != TokenKind::Literal) return std::nullopt;
    std::string_view value, suffix;
    if (plain_string_literal(t.text, &value, &suffix)) return value;
    std::optional<Literal> lit = parse_literal(t.text);
    if (!lit || lit->kind != LiteralKind::Str) return std::nullopt;
    return std::string_view(intern(lit->value));
}

// The suffix of a string literal that `string_value` has read.
std::string literal_suffix(const Token& t) {
    std::string_view value, suffix;
    if (plain_string_literal(t.text, &value, &suffix)) return std::string(suffix);
    std::optional<Literal> lit = parse_literal(t.text);
    return lit ? lit->suffix : std::string();
}

Error duplicate(const AttrNameValue& pair, std::string_view key) {
    return pair.error("duplicate ASN.1 `" + std::string(key) + "` attribute");
}

// A literal that the compiler lexes as one: it decodes, its suffix is ASCII,
// and a decimal number has no exponent without digits (`1e`, `1e_u8`).
bool well_formed_literal(std::string_view text) {
    std::optional<Literal> lit = parse_literal(text);
    if (!lit) return false;
    for (char c : lit->suffix)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    const std::string& v = lit->value;
    bool number = lit->kind == LiteralKind::Integer || lit->kind == LiteralKind::Float;
    bool prefixed = v.size() > 1 && v[0] == '0' && (v[1] == 'x' || v[1] == 'o' || v[1] == 'b');
    if (!number || prefixed) return true;
    if (!lit->suffix.empty() && (lit->suffix[0] == 'e' || lit->suffix[0] == 'E')) return false;
    std::size_t e = v.find_first_of("eE");
    return e == std::string::npos || v.find_first_of("0123456789", e) != std::string::npos;
}

// The tokens of the common `default` strings, `a`, `a::b` or `::a::b`
// (ASCII identifiers), as the lexer would make them, without it. False for
// any other text, which is left to the lexer.
bool lex_plain_path(std::string_view text, SpanId span, TokenStream& out) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    if (text.size() >= 2 && text[0] == ':' && text[1] == ':') i = 2;
    while (true) {
        if (i == text.size() || !letter(text[i])) return false;
        while (i < text.size() && (letter(text[i]) || digit(text[i]))) ++i;
        if (i == text.size()) break;
        if (text.size() - i < 2 || text[i] != ':' || text[i + 1] != ':') return false;
        i += 2;
    }
    // The same walk again, now making the tokens: the first `:` of each
    // `::` is joint to the second, which is followed by a letter.
    out.reserve(text.size() / 2 + 1);
    i = 0;
    while (i < text.size()) {
        if (text[i] == ':') {
            out.push_back(make_punct(':', true, span));
            out.push_back(make_punct(':', false, span));
            i += 2;
            continue;
        }
        std::size_t start = i;
        while (i < text.size() && text[i] != ':') ++i;
        Token ident;
        ident.kind = TokenKind::Ident;
        ident.span = span;
        ident.text = text.substr(start, i - start);
        out.push_back(ident);
    }
    return true;
}

// Reads the `default` string as exactly one path, each token given the
// literal's span.
Result<TokenStream> parse_default_path(const AttrNameValue& pair) {
    auto fail = [&](const std::string& reason) {
        return error_at(pair.value, "error parsing ASN.1 `default` attribute: " + reason);
    };
    // A string literal that ends in its quote has no suffix.
    if (pair.value.text.empty() || pair.value.text.back() != '"') {
        std::string suffix = literal_suffix(pair.value);
        if (!suffix.empty()) return fail("unexpected suffix `" + suffix + "` on string literal");
    }
    // The value is in the input or interned: the tokens may view it.
    TokenStream tokens;
    if (!lex_plain_path(pair.value_string, pair.value.span, tokens)) {
        LexResult lexed = lex(pair.value_string, pair.value.span, SpanMode::Same, TextMode::View);
        if (!lexed.ok) return fail(lexed.message);
        // Our lexer finds token boundaries only; what the compiler would refuse
        // to take back must be refused here, or rebuilding the output fails.
        for (const Token& t : lexed.tokens) {
            if (t.kind == TokenKind::Ident && t.text.size() > 2 && t.text.compare(0, 2, "r#") == 0) {
                std::string_view name = std::string_view(t.text).substr(2);
                for (std::string_view word : {"crate", "self", "super", "Self", "_"}) {
                    if (name == word) return fail("`" + std::string(name) + "` cannot be a raw identifier");
                }
            }
            if (t.kind == TokenKind::Literal && !well_formed_literal(t.text)) {
                return fail("invalid literal `" + t.text + "`");
            }
        }
        tokens = std::move(lexed.tokens);
    }
    const Token* p = tokens.data();
    const Token* end = p + tokens.size();
    Result<TokenRange> path = parse_path(&p, end);
    if (!path) return fail(path.error().message);
    if (p != end) return fail("unexpected token");
    return tokens;  // the path is all of it
}

}  // namespace

Result<TokenRange> parse_path(const Token** pos, const Token* end) {
    const Token* first = *pos;
    PathFault fault = read_path(pos, end);
    if (fault != PathFault::None) return path_error(fault, *pos, end);
    return TokenRange(first, *pos);
}

bool AttrNameValue::is(std::string_view key) const { return name.size() == 1 && name.begin->is_ident(key); }

Result<AttrNameValue> AttrNameValue::parse(const Token** pos, const Token* end) {
    AttrNameValue pair;
    const Token* p = *pos;
    // The usual key is one word before its `=`: a path of one segment, or
    // `type`.
    PathFault fault = PathFault::None;
    if (p != end && p->kind == TokenKind::Ident && p + 1 != end && (p + 1)->is_punct('=') && p->text != "_" &&
        (!is_keyword(p->text) || p->text == "type")) {
        pair.name = TokenRange(p, p + 1);
        ++p;
    } else if ((fault = read_path(&p, end)) == PathFault::None) {
        pair.name = TokenRange(*pos, p);
    } else if (p != end && p->is_ident("type")) {
        // `type` is no path, but it is a key: read it where the path stopped.
        pair.name = TokenRange(p, p + 1);
        ++p;
    } else {
        return path_error(fault, p, end);
    }
    if (p == end || !p->is_punct('=')) return error_at(p == end ? kCallSite : p->span, "expected `=`");
    ++p;
    if (p == end) return error_at(kCallSite, "unexpected end of input, expected string literal");
    // A literal from a `macro_rules!` fragment arrives in an invisible group.
    const Token* lit = p;
    const Token* next = skip_tree(p, end);
    if (p->is_open(Delim::None) && next - p == 3) lit = p + 1;
    std::optional<std::string_view> value = string_value(*lit);
    if (!value) return error_at(*lit, "expected string literal");
    pair.value = *lit;
    pair.value_string = *value;
    *pos = next;
    return pair;
}

namespace {

// The pairs of one attribute, appended to `pairs`.
template <typename List>
Status parse_pairs(const Attribute& attribute, List& pairs) {
    if (attribute.style == AttrStyle::Path) {
        return error_over(attribute.range(), "expected attribute arguments in parentheses: #[asn1(...)]");
    }
    if (attribute.style == AttrStyle::NameValue) {
        return error_over(attribute.range(), "expected parentheses: #[asn1(...)]");
    }
    const Token* p = attribute.args.begin;
    const Token* end = attribute.args.end;
    while (p != end) {
        TVR_ASSIGN(AttrNameValue pair, AttrNameValue::parse(&p, end));
        pairs.push_back(std::move(pair));
        if (p == end) break;
        if (!p->is_punct(',')) return error_at(*p, "expected `,`");
        ++p;
    }
    return ok_status();
}

}  // namespace

Result<Vec<AttrNameValue>> AttrNameValue::parse_attribute(const Attribute& attribute) {
    Vec<AttrNameValue> pairs;
    TVR_TRY(parse_pairs(attribute, pairs));
    return pairs;
}

namespace {

// The pairs of the `asn1` attributes of one field or item, appended to `list`.
template <typename List>
Status pairs_of(AttrList attributes, List& list) {
    for (const Attribute& attribute : attributes) {
        if (!attribute.path_is("asn1")) continue;
        Status parsed = parse_pairs(attribute, list);
        if (!parsed) return error_over(attribute.range(), parsed.error().message);
    }
    return ok_status();
}

// The pairs that one field or item is read from: seldom more than a few,
// held in place, the rest in a vector.
// A pair is plain data: the storage in place is left uninitialised until a
// pair is copied there.
class PairList {
public:
    PairList() = default;
    PairList(const PairList&) = delete;
    PairList& operator=(const PairList&) = delete;

    void push_back(const AttrNameValue& pair) {
        if (size_ < kInPlace) {
            new (&in_place_[size_ * sizeof(AttrNameValue)]) AttrNameValue(pair);
        } else {
            more_.push_back(pair);
        }
        ++size_;
    }
    std::size_t size() const { return size_; }
    const AttrNameValue& operator[](std::size_t i) const {
        if (i >= kInPlace) return more_[i - kInPlace];
        return *std::launder(reinterpret_cast<const AttrNameValue*>(&in_place_[i * sizeof(AttrNameValue)]));
    }

private:
    static_assert(std::is_trivially_copyable_v<AttrNameValue> && std::is_trivially_destructible_v<AttrNameValue>);
    static constexpr std::size_t kInPlace = 6;
    alignas(AttrNameValue) unsigned char in_place_[kInPlace * sizeof(AttrNameValue)];
    Vec<AttrNameValue> more_;
    std::size_t size_ = 0;
};

}  // namespace

Status AttrNameValue::from_attributes(AttrList attributes, Vec<AttrNameValue>& list) {
    list.reserve(list.size() + 4);  // seldom more settings than that
    return pairs_of(attributes, list);
}

namespace {

template <typename T, typename Parse>
Result<std::optional<T>> convert(const AttrNameValue& pair, std::string_view key, Parse parse) {
    if (!pair.is(key)) return std::optional<T>();
    Parsed<T> parsed = parse(pair.value_string);
    if (!parsed.ok()) return pair.error("error parsing attribute");
    return std::optional<T>(parsed.value());
}

Parsed<bool> bool_from_str(std::string_view text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return ParseError{};
}

}  // namespace

Result<std::optional<TagNumber>> AttrNameValue::parse_tag_number(std::string_view key) const {
    return convert<TagNumber>(*this, key, TagNumber::from_str);
}

Result<std::optional<TagMode>> AttrNameValue::parse_tag_mode(std::string_view key) const {
    return convert<TagMode>(*this, key, tag_mode_from_str);
}

Result<std::optional<Asn1Type>> AttrNameValue::parse_asn1_type(std::string_view key) const {
    return convert<Asn1Type>(*this, key, asn1_type_from_str);
}

Result<std::optional<bool>> AttrNameValue::parse_bool(std::string_view key) const {
    return convert<bool>(*this, key, bool_from_str);
}

std::optional<std::string> AttrNameValue::parse_string(std::string_view key) const {
    if (!is(key)) return std::nullopt;
    return std::string(value_string);
}

namespace {

// The class whose key `pair` is, if it is one of `context_specific`,
// `application` and `private`.
std::optional<TagClass> class_key_of(const AttrNameValue& pair) {
    for (TagClass cls : {TagClass::ContextSpecific, TagClass::Application, TagClass::Private}) {
        if (pair.is(class_key(cls))) return cls;
    }
    return std::nullopt;
}

// Reads the number of a class key into `number` and `cls`: converted
// first, then checked against a key read before.
Status take_class(const AttrNameValue& pair, TagClass cls, std::optional<TagNumber>& number, TagClass& slot_class) {
    Parsed<TagNumber> parsed =
        cls == TagClass::ContextSpecific ? TagNumber::from_str(pair.value_string) : TagNumber::from_str_any(pair.value_string);
    if (!parsed.ok()) return pair.error("error parsing attribute");
    if (number && slot_class == cls) return duplicate(pair, class_key(cls));
    if (number) {
        return pair.error("`" + std::string(class_key(cls)) + "` cannot be combined with `" +
                          class_key(slot_class) + "`: a tag has one class");
    }
    number = parsed.value();
    slot_class = cls;
    return ok_status();
}

}  // namespace

Result<TypeAttrs> TypeAttrs::parse(AttrList attributes) {
    PairList pairs;
    TVR_TRY(pairs_of(attributes, pairs));
    std::optional<TagMode> mode;
    std::optional<TagNumber> number;
    TagClass cls = TagClass::ContextSpecific;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const AttrNameValue& pair = pairs[i];
        if (std::optional<TagClass> key = class_key_of(pair)) {
            TVR_TRY(take_class(pair, *key, number, cls));
            continue;
        }
        TVR_ASSIGN(std::optional<TagMode> value, pair.parse_tag_mode("tag_mode"));
        if (!value) return pair.error("invalid `asn1` attribute (valid options are `tag_mode`)");
        if (mode) return duplicate(pair, "tag_mode");
        mode = value;
    }
    TypeAttrs attrs;
    attrs.tag_mode = mode.value_or(default_tag_mode());
    if (number) attrs.own_tag = OwnTag{cls, *number};
    return attrs;
}

namespace {

// The field-level keys, told apart once for each pair.
enum class FieldKey { ContextSpecific, Application, Private, Default, Extensible, Optional, TagMode, Type, Constructed, Unknown };

FieldKey field_key(const AttrNameValue& pair) {
    if (pair.name.size() != 1 || pair.name.begin->kind != TokenKind::Ident) return FieldKey::Unknown;
    // The keys' lengths tell all but two apart.
    std::string_view name = pair.name.begin->text;
    switch (name.size()) {
        case 16: return name == "context_specific" ? FieldKey::ContextSpecific : FieldKey::Unknown;
        case 7:
            if (name == "default") return FieldKey::Default;
            return name == "private" ? FieldKey::Private : FieldKey::Unknown;
        case 10: return name == "extensible" ? FieldKey::Extensible : FieldKey::Unknown;
        case 8:
            if (name == "optional") return FieldKey::Optional;
            return name == "tag_mode" ? FieldKey::TagMode : FieldKey::Unknown;
        case 4: return name == "type" ? FieldKey::Type : FieldKey::Unknown;
        case 11:
            if (name == "constructed") return FieldKey::Constructed;
            return name == "application" ? FieldKey::Application : FieldKey::Unknown;
        default: return FieldKey::Unknown;
    }
}

// Converts the value, then checks for a duplicate, then records it.
template <typename T>
Status take(const AttrNameValue& pair, std::string_view key, Parsed<T> (*from_str)(std::string_view),
            std::optional<T>& slot) {
    Parsed<T> parsed = from_str(pair.value_string);
    if (!parsed.ok()) return pair.error("error parsing attribute");
    if (slot) return duplicate(pair, key);
    slot = parsed.value();
    return ok_status();
}

}  // namespace

Result<FieldAttrs> FieldAttrs::parse(AttrList attributes, const TypeAttrs& type_attrs) {
    PairList pairs;
    TVR_TRY(pairs_of(attributes, pairs));

    FieldAttrs attrs;  // its optional settings are filled in as they are read
    std::optional<bool> extensible, optional, constructed;
    std::optional<TagMode> tag_mode;

    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const AttrNameValue& pair = pairs[i];
        switch (field_key(pair)) {
            case FieldKey::ContextSpecific:
                TVR_TRY(take_class(pair, TagClass::ContextSpecific, attrs.context_specific, attrs.tag_class));
                break;
            case FieldKey::Application:
                TVR_TRY(take_class(pair, TagClass::Application, attrs.context_specific, attrs.tag_class));
                break;
            case FieldKey::Private:
                TVR_TRY(take_class(pair, TagClass::Private, attrs.context_specific, attrs.tag_class));
                break;
            case FieldKey::Default: {
                if (attrs.default_fn) return duplicate(pair, "default");
                TVR_ASSIGN(attrs.default_fn, parse_default_path(pair));
                break;
            }
            case FieldKey::Extensible: TVR_TRY(take(pair, "extensible", bool_from_str, extensible)); break;
            case FieldKey::Optional: TVR_TRY(take(pair, "optional", bool_from_str, optional)); break;
            case FieldKey::TagMode: TVR_TRY(take(pair, "tag_mode", tag_mode_from_str, tag_mode)); break;
            case FieldKey::Type: TVR_TRY(take(pair, "type", asn1_type_from_str, attrs.asn1_type)); break;
            case FieldKey::Constructed: TVR_TRY(take(pair, "constructed", bool_from_str, constructed)); break;
            case FieldKey::Unknown:
                return pair.error(
                    "unknown field-level `asn1` attribute (valid options are `context_specific`, `type`)");
        }
    }

    attrs.extensible = extensible.value_or(false);
    attrs.optional = optional.value_or(false);
    attrs.tag_mode = tag_mode.value_or(type_attrs.tag_mode);
    attrs.constructed = constructed.value_or(false);
    return attrs;
}

Result<std::optional<Tag>> FieldAttrs::tag() const {
    if (context_specific) return std::optional<Tag>(Tag::OfClass(tag_class, constructed, *context_specific));
    if (tag_mode == TagMode::Implicit) return error_at(kCallSite, "implicit tagging requires a `tag_number`");
    if (asn1_type) return std::optional<Tag>(Tag::Universal(*asn1_type));
    return std::optional<Tag>();
}

namespace {

// An identifier of the template's own, its text in constant storage.
Token written_ident(std::string_view name) {
    Token t;
    t.text = name;
    return t;
}

}  // namespace

void default_or_present_tail(TokenStream& out, std::size_t start, std::string_view binding, std::string_view field,
                             const TokenStream& default_fn, PresentDefault rule) {
    if (rule == PresentDefault::Reject) {
        // The runtime checks what was read, takes the value out of a
        // context-specific element, and gives the default when it is absent.
        if (field.empty()) {
            wrap_tail(out, start, "present", "@reject_default($present, reader, || $default())?"_tpl, {{"default", default_fn}});
        } else {
            wrap_tail(out, start, "present", "@reject_default_tagged($present, reader, || $default())?"_tpl,
                      {{"default", default_fn}});
        }
        return;
    }
    Token value_tokens[3] = {written_ident(binding), make_punct('.'), written_ident(field)};
    if (!field.empty() && rule == PresentDefault::Take) {
        wrap_tail(out, start, "present", "$present.map(|$name| $value)"_tpl,
                  {{"name", value_tokens[0]}, {"value", TokenRange(value_tokens, value_tokens + 3)}});
    }
    wrap_tail(out, start, "taken", "$taken.unwrap_or_else(|| $default())"_tpl, {{"default", default_fn}});
}

namespace {

// The runtime calls that read a tagged field, EXPLICIT first, then IMPLICIT:
// for a context-specific tag, and for one of another class (`$class`).
struct TaggedDecoders {
    TemplateText optional[2];  // `None` when absent
    TemplateText element[2];   // the element itself, for the DEFAULT rule
    TemplateText required[2];  // the value: the runtime reports an absent one
};

constexpr TaggedDecoders kContextSpecificDecoders = {
    {"@field::explicit_optional::<$type_params>(reader, $tag_number)?"_tpl,
     "@field::implicit_optional::<$type_params>(reader, $tag_number)?"_tpl},
    {"@asn1::ContextSpecific::<$type_params>::decode_explicit(reader, $tag_number)?"_tpl,
     "@asn1::ContextSpecific::<$type_params>::decode_implicit(reader, $tag_number)?"_tpl},
    {"@field::explicit::<$type_params>(reader, $tag_number)?"_tpl,
     "@field::implicit::<$type_params>(reader, $tag_number, $constructed)?"_tpl},
};

constexpr TaggedDecoders kOtherClassDecoders = {
    {"@field::tagged_explicit_optional::<$type_params>(reader, $class, $tag_number)?"_tpl,
     "@field::tagged_implicit_optional::<$type_params>(reader, $class, $tag_number)?"_tpl},
    {"@asn1::TaggedValue::<$type_params>::decode_explicit(reader, $class, $tag_number)?"_tpl,
     "@asn1::TaggedValue::<$type_params>::decode_implicit(reader, $class, $tag_number)?"_tpl},
    {"@field::tagged_explicit::<$type_params>(reader, $class, $tag_number)?"_tpl,
     "@field::tagged_implicit::<$type_params>(reader, $class, $tag_number, $constructed)?"_tpl},
};

// A required field is read as an OPTIONAL one is, so that an absent one is
// reported at the element that stands in its place (nothing consumed) or at
// the end of the container.
void tagged_decoder_into(const FieldAttrs& attrs, TokenStream& out, const TaggedDecoders& forms,
                         Vec<Hole>& holes, PresentDefault present) {
    std::size_t start = out.size();
    std::size_t mode = attrs.tag_mode == TagMode::Implicit ? 1 : 0;
    if (attrs.is_optional() && !attrs.default_fn) {
        quote_into(out, forms.optional[mode], holes);
        return;
    }
    if (attrs.is_optional()) {
        quote_into(out, forms.element[mode], holes);
        default_or_present_tail(out, start, "cs", "value", *attrs.default_fn, present);
        return;
    }
    // A hole refers to its tokens: this one must live through the quote.
    Token constructed = written_ident(attrs.constructed ? "true" : "false");
    holes.push_back({"constructed", constructed});
    quote_into(out, forms.required[mode], holes);
}

}  // namespace

void FieldAttrs::decoder_into(TokenStream& out, PresentDefault present) const {
    std::size_t start = out.size();
    TokenRange type_params = asn1_type ? TokenRange(asn1_type_path(*asn1_type)) : TokenRange();
    if (context_specific) {
        const TokenStream& tag_number = context_specific->to_tokens();
        Vec<Hole> holes = {{"type_params", type_params}, {"tag_number", tag_number}};
        if (other_class()) {
            holes.push_back({"class", to_tokens(tag_class)});
            tagged_decoder_into(*this, out, kOtherClassDecoders, holes, present);
        } else {
            tagged_decoder_into(*this, out, kContextSpecificDecoders, holes, present);
        }
        return;
    }
    if (default_fn) {
        if (asn1_type) {
            asn1_type_decoder_into(out, *asn1_type);
            return;
        }
        quote_into(out, "Option::<>::decode(reader)?"_tpl);
        default_or_present_tail(out, start, "value", "", *default_fn, present);
        return;
    }
    if (asn1_type) {
        // An OPTIONAL typed field may be absent: peek before decoding, so
        // that the value is an `Option` of the runtime type.
        if (optional) {
            quote_into(out, "Option::<$type_path>::decode(reader)?"_tpl, {{"type_path", type_params}});
        } else {
            asn1_type_decoder_into(out, *asn1_type);
        }
        return;
    }
    quote_into(out, "reader.decode()?"_tpl);
}

TokenStream FieldAttrs::decoder(PresentDefault present) const {
    TokenStream out;
    decoder_into(out, present);
    return out;
}

TokenStream FieldAttrs::value_encode(const TokenStream& binding) const {
    TokenStream out;
    value_encode_into(out, TokenRange(binding));
    return out;
}

void FieldAttrs::value_encode_into(TokenStream& out, TokenRange binding) const {
    if (other_class()) {
        quote_into(out,
            "@asn1::TaggedValueRef {"
            "    class: $class,"
            "    tag_number: $tag_number,"
            "    tag_mode: $tag_mode,"
            "    value: $binding,"
            "}.encode_value(encoder)"_tpl,
            {{"class", to_tokens(tag_class)},
             {"tag_number", context_specific->to_tokens()},
             {"tag_mode", to_tokens(tag_mode)},
             {"binding", binding}});
        return;
    }
    if (context_specific) {
        quote_into(out,
            "@asn1::ContextSpecificRef {"
            "    tag_number: $tag_number,"
            "    tag_mode: $tag_mode,"
            "    value: $binding,"
            "}.encode_value(encoder)"_tpl,
            {{"tag_number", context_specific->to_tokens()},
             {"tag_mode", to_tokens(tag_mode)},
             {"binding", binding}});
        return;
    }
    if (asn1_type) {
        std::size_t start = out.size();
        asn1_type_encoder_into(out, *asn1_type, binding);
        wrap_tail(out, start, "type_encoder", "$type_encoder.encode_value(encoder)"_tpl);
        return;
    }
    quote_into(out, "$binding.encode_value(encoder)"_tpl, {{"binding", binding}});
}

}  // namespace tavrin
