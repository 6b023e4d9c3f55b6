/*
 * Checks tag numbers, modes and classes read from text, and turns them into token streams for the
 * generated code. The number parsers share one digit reader and differ only in their upper bound,
 * so later code can rely on the range of a number. The streams are built on first use and held in
 * thread-local storage, where an empty stream means "not built yet". Callers get references into
 * that storage, so a reference must not outlive its thread. A tag's stream is assembled from its
 * number's stream, which is kept separately.
 */
#include "tag.hpp"

#include "syntax/error.hpp"
#include "syntax/quote.hpp"

namespace tavrin {

namespace {

// Digits after an optional `+`, at most `max`.
bool parse_number(std::string_view text, std::uint64_t max, std::uint64_t* out) {
    // One sign at most is dropped: "+7" gives 7, while "+" alone is then empty and "++7" stops at
    // the second sign. `out` is written only on success.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // With max 30, "031" goes 0, 3, 31 and fails at the last digit. The callers' bounds fit in
        // 32 bits, so the next multiplication by ten stays well inside 64.
        if (value > max) return false;  // checked at every digit: never overflows
    }
    *out = value;
    return true;
}

// Token streams kept by a key, at addresses that never change: a table of
// keys in order, each beside a stream allocated once.
class KeptTokens {
public:
    KeptTokens() = default;
    // Each entry owns its stream through a plain pointer that the destructor deletes, so a copy
    // would delete the same streams twice.
    KeptTokens(const KeptTokens&) = delete;
    KeptTokens& operator=(const KeptTokens&) = delete;
    ~KeptTokens() {
        for (Entry& e : entries_) delete e.tokens;
    }

    // The stream kept for `key`, empty when new.
    TokenStream& get(std::uint64_t key) {
        // Binary search for the first entry whose key is not below `key`. That index is either the
        // match or the place where a new entry keeps the table sorted: with keys 40 and 90, asking
        // for 50 ends at index 1.
        std::size_t lo = 0, hi = entries_.size();
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            if (entries_[mid].key < key) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        if (lo < entries_.size() && entries_[lo].key == key) return *entries_[lo].tokens;
        entries_.reserve(entries_.size() + 1);  // so that the insert below cannot throw
        auto* tokens = new TokenStream();
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(lo), Entry{key, tokens});
        return *tokens;
    }

private:
    struct Entry {
        std::uint64_t key;
        TokenStream* tokens;
    };
    Vec<Entry> entries_;
};

}  // namespace

Parsed<TagNumber> TagNumber::from_str(std::string_view text) {
    std::uint64_t value = 0;
    if (!parse_number(text, 30, &value)) return ParseError{};
    // The bound passed to the parser makes this narrowing lossless, and likewise in
    // `from_str_any`, whose bound is the largest 32-bit value.
    return TagNumber(static_cast<std::uint32_t>(value));
}

Parsed<TagNumber> TagNumber::from_str_any(std::string_view text) {
    std::uint64_t value = 0;
    if (!parse_number(text, 0xFFFFFFFFu, &value)) return ParseError{};
    return TagNumber(static_cast<std::uint32_t>(value));
}

// The emitters name the few tags and tag numbers there are over and over:
// each is quoted once per thread (where its texts live) and kept. A number
// above 30 is a call of the runtime's constructor, kept likewise.
const TokenStream& TagNumber::to_tokens() const {
    if (value_ > 30) {
        static thread_local KeptTokens made_large;
        TokenStream& tokens = made_large.get(value_);
        // The stream is assigned only after `quote` returns, so if that throws, the entry stays
        // empty and the next call builds it again.
        if (tokens.empty()) {
            tokens = quote("@TagNumber::new($n)"_tpl, {{"n", make_literal(std::to_string(value_))}});
        }
        return tokens;
    }
    // Larger numbers have returned above, so `value_` is a valid index into the 31 slots and into
    // `kNames`.
    static thread_local TokenStream made[31];
    TokenStream& tokens = made[value_];
    if (!tokens.empty()) return tokens;
    static const char* const kNames[] = {"N0",  "N1",  "N2",  "N3",  "N4",  "N5",  "N6",  "N7",
                                         "N8",  "N9",  "N10", "N11", "N12", "N13", "N14", "N15",
                                         "N16", "N17", "N18", "N19", "N20", "N21", "N22", "N23",
                                         "N24", "N25", "N26", "N27", "N28", "N29", "N30"};
    Token n;  // a literal's text needs no interning
    n.kind = TokenKind::Ident;
    n.text = kNames[value_];
    tokens = quote("@TagNumber::$n"_tpl, {{"n", n}});
    return tokens;
}

Parsed<TagMode> tag_mode_from_str(std::string_view text) {
    if (text == "EXPLICIT" || text == "explicit") return TagMode::Explicit;
    if (text == "IMPLICIT" || text == "implicit") return TagMode::Implicit;
    return ParseError{};
}

const TokenStream& to_tokens(TagMode mode) {
    static thread_local TokenStream made[2];
    TokenStream& tokens = made[mode == TagMode::Explicit ? 0 : 1];
    if (tokens.empty()) tokens = quote(mode == TagMode::Explicit ? "@TagMode::Explicit" : "@TagMode::Implicit");
    return tokens;
}

const char* class_key(TagClass cls) {
    switch (cls) {
        case TagClass::Application: return "application";
        case TagClass::Private: return "private";
        case TagClass::ContextSpecific: break;
    }
    return "context_specific";
}

Token class_ident(TagClass cls) {
    Token t;  // the texts are in constant storage
    t.kind = TokenKind::Ident;
    switch (cls) {
        case TagClass::Application: t.text = "Application"; break;
        case TagClass::Private: t.text = "Private"; break;
        case TagClass::ContextSpecific: t.text = "ContextSpecific"; break;
    }
    return t;
}

const TokenStream& to_tokens(TagClass cls) {
    static thread_local TokenStream made[3];
    // The enumerator's value is the index, so a new class needs a larger array here.
    TokenStream& tokens = made[static_cast<int>(cls)];
    if (tokens.empty()) tokens = quote("@Class::$class"_tpl, {{"class", class_ident(cls)}});
    return tokens;
}

Tag Tag::Universal(Asn1Type type) {
    // A universal tag is told apart by `universal` alone, but `TagNumber` has no default
    // constructor and its other one is private, so a zero comes from the parser, which accepts
    // "0".
    return Tag{Kind::Universal, type, false, TagNumber::from_str("0").value()};
}

Tag Tag::ContextSpecific(bool constructed, TagNumber number) {
    // `BitString` only fills the `universal` field, which has no meaning for this kind.
    return Tag{Kind::ContextSpecific, Asn1Type::BitString, constructed, number};
}

Tag Tag::OfClass(TagClass cls, bool constructed, TagNumber number) {
    Kind kind = cls == TagClass::Application ? Kind::Application
                : cls == TagClass::Private   ? Kind::Private
                                             : Kind::ContextSpecific;
    return Tag{kind, Asn1Type::BitString, constructed, number};
}

TagClass Tag::tag_class() const {
    if (kind == Kind::Application) return TagClass::Application;
    if (kind == Kind::Private) return TagClass::Private;
    // A universal tag would also end up here, so callers test `kind` first, as `to_tokens` does.
    return TagClass::ContextSpecific;
}

const TokenStream& Tag::to_tokens() const {
    if (kind == Kind::Universal) return asn1_type_tag(universal);
    auto make = [&] {
        return quote("@Tag::$class { constructed: $constructed, number: $number, }"_tpl,
                     {{"class", class_ident(tag_class())},
                      {"constructed", make_ident(constructed ? "true" : "false")},
                      {"number", number.to_tokens()}});
    };
    // The number needs its own test because `OfClass` can pair this class with a number above 30,
    // which would run past the array; such a tag goes to the keyed table below.
    if (kind == Kind::ContextSpecific && number.value() <= 30) {
        static thread_local TokenStream made[2][31];
        TokenStream& tokens = made[constructed ? 1 : 0][number.value()];
        if (tokens.empty()) tokens = make();
        return tokens;
    }
    static thread_local KeptTokens made_other;
    // The number fills the low 32 bits, `constructed` is bit 32 and the kind starts at bit 33, so
    // different tags never share a key. Constructed application 5 gives (2 << 33) | (1 << 32) | 5,
    // which is 0x500000005.
    std::uint64_t key = (static_cast<std::uint64_t>(kind) << 33) | (static_cast<std::uint64_t>(constructed) << 32) |
                        number.value();
    TokenStream& tokens = made_other.get(key);
    if (tokens.empty()) tokens = make();
    return tokens;
}

void explicit_own_tag_encoder_into(TokenStream& out, const Vec<Hole>& holes) {
    // Both generated methods delegate to `ExplicitInner`, so the reported length and the written
    // bytes come from the same implementation and have to agree there.
    quote_into(out,
        "#[automatically_derived] impl$impl_generics @EncodeValue for $ident$type_generics $where_clause {"
        "    fn value_len(&self) -> @Result<@Length> { @asn1::ExplicitInner::element_len(self) }"
        "    fn encode_value(&self, writer: &mut impl @Writer) -> @Result<()> {"
        "        @asn1::ExplicitInner::encode_element(self, writer)"
        "    }"
        "}"_tpl,
        holes);
}

}  // namespace tavrin
