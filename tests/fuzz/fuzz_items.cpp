// Structure-aware fuzzing of the four derives: the input drives a generator
// of derive-shaped items (attributes with any keys and values, groups of
// every delimiter including invisible ones, generics with bounds and where
// clauses, lifetimes, raw identifiers, literals of every kind, thousands of
// fields), handed to the core as the Rust layer hands tokens over. Every
// output is checked against the properties of output_check.hpp.
//
// An input that holds a NUL byte is Rust source before it and edit choices
// after it: the items found in the source (seeds from the test fixtures) are
// edited by the choices. Without a NUL, the whole input drives the generator.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "abi.h"
#include "output_check.hpp"
#include "syntax/lexer.hpp"

namespace {

// A token that owns its text, so that items can be copied, edited and outlive the lexed source.
// `flag` is 1 for a joint punctuation character, the delimiter for an opening or closing token,
// and 0 for the rest. `run` turns these into the ABI form that points into `text`.
struct Tok {
    std::uint8_t kind;
    std::uint8_t flag;
    std::string text;
};
using Toks = std::vector<Tok>;

// Caps that keep one input fast while still reaching scale: thousands of
// fields, hundreds of nesting levels.
constexpr std::size_t kMaxTokens = 20000;
// Bounds the recursion of `soup`, `type` and `type_path`. Deeper nesting comes from `nested` and
// from `edit`, which use loops and so cannot exhaust the fuzzer's own stack.
constexpr int kMaxDepth = 6;

// Appends tokens to `out` while drawing its choices from the provider. Methods call each other
// along the grammar, from `item` down to `type` and `soup`, and a method that opens a group also
// closes it, so the delimiters balance even when the token budget runs out halfway.
class Gen {
public:
    explicit Gen(FuzzedDataProvider& d) : d_(d) {}

    Toks out;

    // A soft limit: loops test it before starting another element, but what has been started is
    // still finished, so `out` can end up somewhat longer than `kMaxTokens`.
    bool full() const { return out.size() >= kMaxTokens; }

    void ident(std::string s) { out.push_back(Tok{TVR_IDENT, 0, std::move(s)}); }
    void punct(char c, bool joint = false) { out.push_back(Tok{TVR_PUNCT, joint ? std::uint8_t(1) : std::uint8_t(0), std::string(1, c)}); }
    void literal(std::string s) { out.push_back(Tok{TVR_LITERAL, 0, std::move(s)}); }
    // Group tokens carry no text; `run` passes that on as a null pointer with length 0.
    void open(std::uint8_t d) { out.push_back(Tok{TVR_OPEN, d, {}}); }
    void close(std::uint8_t d) { out.push_back(Tok{TVR_CLOSE, d, {}}); }
    // The first colon is joint, which is what makes the two characters read as one `::`.
    void path_sep() {
        punct(':', true);
        punct(':');
    }
    // Rust token streams give a lifetime as a joint apostrophe followed by an identifier, so `'a`
    // takes two tokens.
    void lifetime(const std::string& name) {
        punct('\'', true);
        ident(name);
    }
    // True for one of `one_in` equally likely values. The provider returns the lower bound once
    // its data is used up, so from then on this returns true, and a branch guarded by `coin(150)`
    // is taken on a short input.
    bool coin(int one_in) { return d_.ConsumeIntegralInRange<int>(0, one_in - 1) == 0; }

    // Names: the ones the derives look at, raw and Unicode ones, plain ones.
    std::string name() {
        static const char* names[] = {"asn1", "repr", "type", "r#type", "r#struct", "r#match", "self", "Self",
                                      "crate", "super", "_", "u8", "u16", "u32", "u64", "i8", "Option", "Vec",
                                      "str", "where", "pub", "in", "const", "dyn", "impl", "fn", "for", "a", "b",
                                      "T", "N", "\xc3\xa9t\xc3\xa9", "\xce\xbb", "compile_error", "tavrin",
                                      "ContextSpecific", "reader", "header", "encoder", "writer", "other",
                                      "__tavrin_lifetime", "doc", "allow", "derive", "cfg", "Sequence", "default",
                                      "optional", "context_specific", "tag_mode", "extensible", "constructed"};
        // One name in three is `f0` to `f40`. `field` forms its names from the index in the same
        // way, so duplicate field names can arise.
        if (coin(3)) return "f" + std::to_string(d_.ConsumeIntegralInRange<int>(0, 40));
        return names[d_.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)];
    }

    // Text that a string literal's value may hold: quotes, backslashes,
    // `"#`, newlines, control and non-ASCII characters, braces.
    std::string value_text() {
        static const char* known[] = {
            "true", "false", "EXPLICIT", "IMPLICIT", "explicit", "implicit", "0", "1", "30", "31", "255", "256",
            "+5", "-1", "007", " 1", "UTF8String", "BIT STRING", "OCTET STRING", "IA5String", "PrintableString",
            "TeletexString", "VideotexString", "UTCTime", "GeneralizedTime", "ENUMERATED", "INTEGER", "SEQUENCE",
            "a", "a::b", "::a::b", "a::<u8>::c", "a::<{b}>", "a::<'b>", "a::<1u8>", "a::<0x>", "a::<1e>",
            "a::<\"s\">", "r#crate", "r#self::f", "r#_", "r#fn", "self::f", "crate::f", "super::f", "Self::f",
            "\xc3\xa9", "\xf0\x9f\xa6\x80", "fo\xc2\xa0o", "a b", "a::", "::", "<", "a<b>", "a::<b<c>>",
            "a::<b>>", "fn", "_", "a.b", "a::<[u8; 4]>", "a::<(u8,)>", "a::<&'a str>", "1.5", "/* c */ a",
            "a // c", "a\\b", "\"", "\"#", "#\"", "\n", "\r\n", "\t", "\x01", "\x7f", ""};
        // Two draws in three give a listed value; the rest are joined from up to 12 pieces, which
        // may also give an empty string.
        if (!coin(3)) return known[d_.ConsumeIntegralInRange<std::size_t>(0, std::size(known) - 1)];
        static const char* pieces[] = {"a", "\"", "\\", "#", "\"#", "\n", "\r", "\t", " ", "{", "}", "\xc3\xa9",
                                       "\xe2\x82\xac", "\xf0\x9f\x98\x80", "'", "::", "<", ">", "0", "\x00"};
        std::string s;
        int n = d_.ConsumeIntegralInRange<int>(0, 12);
        for (int i = 0; i < n; ++i) {
            std::size_t k = d_.ConsumeIntegralInRange<std::size_t>(0, std::size(pieces) - 1);
            // The last piece is a NUL, which a conversion from a C string would turn into empty
            // text, so it is built by length instead.
            s += k == std::size(pieces) - 1 ? std::string(1, '\0') : std::string(pieces[k]);
        }
        return s;
    }

    // `value` written as a Rust literal in one of the forms that give it.
    std::string string_literal_of(const std::string& v) {
        switch (d_.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: {  // raw, with enough hashes
                // One `#` more than the longest run after a quote.
                std::size_t hashes = 0;
                // For the value `a"#b` the quote is followed by one `#`, so `hashes` becomes 2 and
                // the result is `r##"a"#b"##`. A value without quotes needs no hashes and becomes
                // `r"..."`.
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (v[i] != '"') continue;
                    std::size_t run = 0;
                    while (i + 1 + run < v.size() && v[i + 1 + run] == '#') ++run;
                    hashes = std::max(hashes, run + 1);
                }
                // Leaving the switch here falls back to the plain escaped form at the end, since a
                // raw string has no escapes with which to write these characters.
                if (v.find('\r') != std::string::npos || v.find('\0') != std::string::npos) break;
                return "r" + std::string(hashes, '#') + "\"" + v + "\"" + std::string(hashes, '#');
            }
            case 1: {  // every character escaped as \u{..} or \x..
                std::string s = "\"";
                for (unsigned char c : v) {
                    char buf[12];
                    // In a Rust string `\x` reaches only up to 7f, so `a` becomes `\x61` while the
                    // bytes of a non-ASCII character are copied unchanged, which keeps its UTF-8
                    // sequence whole.
                    if (c < 0x80) {
                        std::snprintf(buf, sizeof buf, "\\x%02x", c);
                        s += buf;
                    } else {
                        s += static_cast<char>(c);
                    }
                }
                return s + "\"";
            }
            case 2: return "\"" + escape(v) + "\"suffix";  // a suffix the derive must refuse
            case 3: return "\"\\\n   " + escape(v) + "\"";  // a line continuation first
            default: break;
        }
        return "\"" + escape(v) + "\"";
    }

    // Rewrites the six characters below as two-character escapes and copies other bytes, including
    // UTF-8 sequences and the remaining control characters. For example, a quote followed by a
    // newline becomes `\"\n`, four characters.
    static std::string escape(const std::string& v) {
        std::string s;
        for (char c : v) {
            switch (c) {
                case '"': s += "\\\""; break;
                case '\\': s += "\\\\"; break;
                case '\n': s += "\\n"; break;
                case '\r': s += "\\r"; break;
                case '\t': s += "\\t"; break;
                case '\0': s += "\\0"; break;
                default: s += c;
            }
        }
        return s;
    }

    // A literal of any kind, now and then one the compiler would not lex.
    std::string any_literal() {
        static const char* others[] = {
            "0", "1", "7u8", "30", "0x1f", "0b101", "0o17", "1_000", "255u8", "256", "65536u32", "4294967296",
            "340282366920938463463374607431768211455", "18446744073709551616u128", "-1", "-0", "1.5", "1e3",
            "2.5f32", "1f64", "0x1F_u16", "1usize", "1i8", "'a'", "'\\''", "'\\u{1F600}'", "'\xc3\xa9'", "b'a'",
            "b'\\xff'", "b\"bytes\\xff\"", "br#\"raw\"#", "c\"cstr\"", "cr\"raw\"", "\"\"", "r\"\"", "true",
            "\"unterminated", "'ab'", "0x", "1e", "\"bad\\q\"", "b\"\xc3\xa9\""};
        if (coin(2)) return string_literal_of(value_text());
        // These texts go straight into a token without passing through the lexer, so the core also
        // meets malformed ones such as `0x` or an unterminated string.
        return others[d_.ConsumeIntegralInRange<std::size_t>(0, std::size(others) - 1)];
    }

    // Any one token, or a group of random ones.
    void soup(int depth) {
        // Values 3 and 4 both give a group, so two draws in five recurse. A group at `kMaxDepth`
        // stays empty, which ends the recursion.
        switch (d_.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: ident(name()); break;
            case 1: {
                static const char p[] = "=<>!~+-*/%^&|@.,;:#$?'";
                // `sizeof p` counts the terminating NUL, so the last usable index is two less than
                // it.
                punct(p[d_.ConsumeIntegralInRange<std::size_t>(0, sizeof p - 2)], coin(2));
                break;
            }
            case 2: literal(any_literal()); break;
            default: {
                std::uint8_t d = d_.ConsumeIntegralInRange<std::uint8_t>(0, 3);
                open(d);
                int n = depth < kMaxDepth ? d_.ConsumeIntegralInRange<int>(0, 4) : 0;
                for (int i = 0; i < n && !full(); ++i) soup(depth + 1);
                close(d);
            }
        }
    }

    // `n` groups of random delimiters around what `inner` emits; iterative,
    // so the depth can be in the thousands.
    template <typename F>
    void nested(std::size_t n, F inner) {
        // Remembers the delimiters actually opened, which may be fewer than `n` if the token
        // budget runs out. Closing them in reverse order then matches each opening token: `( [ {`
        // is followed by `} ] )`.
        std::vector<std::uint8_t> delims;
        for (std::size_t i = 0; i < n && !full(); ++i) {
            delims.push_back(d_.ConsumeIntegralInRange<std::uint8_t>(0, 3));
            open(delims.back());
        }
        inner();
        // The decrement is part of the test so that the unsigned index stops after 0 instead of
        // wrapping around.
        for (std::size_t i = delims.size(); i-- > 0;) close(delims[i]);
    }

    // Sometimes wrapped in an invisible group, as a `macro_rules!` fragment.
    template <typename F>
    void maybe_invisible(F inner) {
        // `inner` runs exactly once on either path, so it may draw choices and append tokens
        // freely.
        if (coin(6)) {
            open(TVR_NONE);
            inner();
            close(TVR_NONE);
        } else {
            inner();
        }
    }

    // Emits one argument of an attribute, in the usual shape `key = "value"`, with a small chance
    // at each step of a different shape: a path as the key, no `=`, something other than a
    // literal, or a literal that is not a string.
    void asn1_pair() {
        static const char* keys[] = {"type", "context_specific", "tag_mode", "optional", "default", "extensible",
                                     "constructed", "tag_number", "r#type", "unknown"};
        if (coin(8)) {
            ident(name());
            path_sep();
            ident(name());
        } else {
            ident(keys[d_.ConsumeIntegralInRange<std::size_t>(0, std::size(keys) - 1)]);
        }
        if (coin(12)) return;  // no `=`
        punct('=');
        // At this depth `soup` gives a single token or an empty group, so the malformed value
        // stays short.
        if (coin(12)) return soup(kMaxDepth);  // no string literal
        maybe_invisible([&] { literal(coin(8) ? any_literal() : string_literal_of(value_text())); });
    }

    // Emits `#[...]`, rarely `#![...]`. The content is an optional path prefix and a name,
    // followed by nothing, by `= literal` or by a delimited argument list.
    void attribute() {
        punct('#');
        if (coin(30)) punct('!');
        open(TVR_BRACKET);
        // The early returns below leave the lambda alone, so the invisible group, if there is one,
        // and the outer bracket are still closed.
        maybe_invisible([&] {
            switch (d_.ConsumeIntegralInRange<int>(0, 7)) {
                case 0: ident("repr"); break;
                case 1: ident("doc"); break;
                case 2:
                    path_sep();
                    ident("asn1");
                    break;
                case 3:
                    ident(name());
                    path_sep();
                    ident("asn1");
                    break;
                case 4: ident(name()); break;
                default: ident("asn1");
            }
            int form = d_.ConsumeIntegralInRange<int>(0, 9);
            if (form == 0) return;
            if (form == 1) {
                punct('=');
                literal(any_literal());
                return;
            }
            // Forms 5 to 9 give the usual parentheses, half of the draws; 2, 3 and 4 give a
            // bracket, a brace and an invisible group.
            std::uint8_t d = form == 2 ? TVR_BRACKET : form == 3 ? TVR_BRACE : form == 4 ? TVR_NONE : TVR_PAREN;
            if (coin(200)) {  // a deep group
                // Stands in for the argument list and opens and closes its own groups, hence the
                // return before `open(d)`.
                nested(d_.ConsumeIntegralInRange<std::size_t>(1, 5000), [] {});
                return;
            }
            open(d);
            // Now and then a huge argument list: tens of thousands of tokens.
            int pairs = coin(300) ? d_.ConsumeIntegralInRange<int>(1000, 6000) : d_.ConsumeIntegralInRange<int>(0, 4);
            // Drawn once for the whole list and without regard to the attribute's name, so `asn1`
            // can carry `repr` arguments and the other way round.
            bool repr_like = coin(3);
            for (int i = 0; i < pairs && !full(); ++i) {
                // One separator in twenty is left out, so that neighbouring arguments run
                // together.
                if (i > 0 && !coin(20)) punct(',');
                if (repr_like) {
                    static const char* reprs[] = {"u8", "u16", "u32", "u64", "C", "i8", "usize", "r#u8", "align"};
                    ident(reprs[d_.ConsumeIntegralInRange<std::size_t>(0, std::size(reprs) - 1)]);
                    if (coin(10)) soup(0);
                } else if (coin(15)) {
                    soup(0);
                } else {
                    asn1_pair();
                }
            }
            // This also applies to an empty list, which then reads `(,)`.
            if (coin(10)) punct(',');
            close(d);
        });
        close(TVR_BRACKET);
    }

    void attributes(int max) {
        int n = d_.ConsumeIntegralInRange<int>(0, max);
        for (int i = 0; i < n && !full(); ++i) attribute();
    }

    // Half of the draws add no visibility. Case 3 is an invisible group that may be empty, the
    // shape in which a `macro_rules!` visibility fragment can arrive.
    void visibility() {
        switch (d_.ConsumeIntegralInRange<int>(0, 7)) {
            case 0: ident("pub"); break;
            case 1:
                ident("pub");
                open(TVR_PAREN);
                ident(coin(2) ? "crate" : "super");
                close(TVR_PAREN);
                break;
            case 2:
                ident("pub");
                open(TVR_PAREN);
                ident("in");
                ident("a");
                path_sep();
                ident("b");
                close(TVR_PAREN);
                break;
            case 3:
                open(TVR_NONE);
                if (coin(2)) ident("pub");
                close(TVR_NONE);
                break;
            default: break;
        }
    }

    // Emits `<...>` with up to three arguments in random order, so a lifetime may follow a type.
    // Angle brackets are plain punctuation here, not group tokens. Nested types get `depth + 1`,
    // which makes the recursion through `type_path` end.
    void generic_args(int depth) {
        punct('<');
        int n = d_.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < n && !full(); ++i) {
            if (i > 0) punct(',');
            switch (d_.ConsumeIntegralInRange<int>(0, 4)) {
                case 0: lifetime(coin(2) ? "a" : "static"); break;
                case 1: literal(any_literal()); break;
                case 2:
                    ident("Item");
                    punct('=');
                    type(depth + 1);
                    break;
                case 3:
                    open(TVR_BRACE);
                    ident("N");
                    close(TVR_BRACE);
                    break;
                default: type(depth + 1);
            }
        }
        punct('>');
    }

    void type_path(int depth) {
        if (coin(6)) path_sep();
        int segments = d_.ConsumeIntegralInRange<int>(1, 3);
        for (int i = 0; i < segments; ++i) {
            if (i > 0) path_sep();
            ident(name());
            // At `kMaxDepth` a path gets no arguments, which breaks the cycle from `type` through
            // `generic_args` back to `type`.
            if (coin(3) && depth < kMaxDepth) {
                // Gives the form with `::` before the `<`, as in `Vec::<u8>`.
                if (coin(4)) path_sep();
                generic_args(depth);
            }
        }
    }

    // Emits one type, or random tokens in its place in case 8. Each direct recursive call passes
    // `depth + 1`, so nesting stops at `kMaxDepth`.
    void type(int depth) {
        // Even with the budget used up a token is emitted, so a caller that has written `&` or
        // `name:` still gets a type after it.
        if (full()) return ident("u8");
        if (depth >= kMaxDepth) return ident(coin(2) ? "u8" : "T");
        switch (d_.ConsumeIntegralInRange<int>(0, 13)) {
            case 0:
                punct('&');
                if (coin(2)) lifetime("a");
                if (coin(3)) ident("mut");
                return type(depth + 1);
            case 1:
                open(TVR_BRACKET);
                type(depth + 1);
                if (coin(2)) {
                    punct(';');
                    literal("4");
                }
                return close(TVR_BRACKET);
            case 2: {
                open(TVR_PAREN);
                int n = d_.ConsumeIntegralInRange<int>(0, 3);
                for (int i = 0; i < n; ++i) {
                    type(depth + 1);
                    // The comma follows every element, so one element gives the tuple `(u8,)`
                    // rather than a type in parentheses, and none gives `()`.
                    punct(',');
                }
                return close(TVR_PAREN);
            }
            case 3:
                ident(coin(2) ? "fn" : "Fn");
                open(TVR_PAREN);
                type(depth + 1);
                close(TVR_PAREN);
                // The joint `-` and the `>` form the arrow of a function's return type.
                punct('-', true);
                punct('>');
                return type(depth + 1);
            case 4:
                ident(coin(2) ? "dyn" : "impl");
                type_path(depth + 1);
                punct('+');
                lifetime("a");
                return;
            case 5:
                // A qualified path of the form `<T as Trait>::Output`, whose angle brackets
                // enclose a complete type and a complete path.
                punct('<');
                type(depth + 1);
                ident("as");
                type_path(depth + 1);
                punct('>');
                path_sep();
                return ident("Output");
            case 6: return maybe_invisible([&] { type(depth + 1); });
            case 7:
                open(TVR_NONE);
                type(depth + 1);
                return close(TVR_NONE);
            case 8: return soup(depth);
            // One such draw in 150 allows up to 5000 levels, the others up to 8; the innermost
            // content is a plain `u8`, so the depth costs no recursion here.
            case 9: return nested(d_.ConsumeIntegralInRange<std::size_t>(1, coin(150) ? 5000 : 8), [&] { ident("u8"); });
            default: return type_path(depth);
        }
    }

    // Emits up to three bounds joined by `+`. None is possible too, which leaves a bare colon as
    // in `T:`, a form Rust accepts.
    void bounds(int depth) {
        int n = d_.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < n; ++i) {
            if (i > 0) punct('+');
            switch (d_.ConsumeIntegralInRange<int>(0, 4)) {
                case 0: lifetime("b"); break;
                case 1:
                    punct('?');
                    ident("Sized");
                    break;
                case 2:
                    ident("for");
                    punct('<');
                    lifetime("x");
                    punct('>');
                    type(depth + 1);
                    break;
                default: type_path(depth + 1);
            }
        }
    }

    // Emits nothing for one draw in three, otherwise `<...>` with up to four parameters. The kind
    // of each is drawn independently and the names come from small sets, so repeated names and
    // lifetimes after types both occur.
    void generics() {
        if (coin(3)) return;
        punct('<');
        int n = d_.ConsumeIntegralInRange<int>(0, 4);
        for (int i = 0; i < n && !full(); ++i) {
            if (coin(6)) attribute();
            switch (d_.ConsumeIntegralInRange<int>(0, 2)) {
                case 0:
                    lifetime(coin(2) ? "a" : "r#b");
                    if (coin(2)) {
                        punct(':');
                        bounds(0);
                    }
                    break;
                case 1:
                    ident(coin(2) ? "T" : "U");
                    if (coin(2)) {
                        punct(':');
                        bounds(0);
                    }
                    if (coin(4)) {
                        punct('=');
                        type(0);
                    }
                    break;
                default:
                    ident("const");
                    ident("N");
                    punct(':');
                    ident("usize");
                    if (coin(3)) {
                        punct('=');
                        // The default of a const parameter is written as a brace group, `{3}`, so
                        // a brace can appear in the header before the item's body.
                        open(TVR_BRACE);
                        literal("3");
                        close(TVR_BRACE);
                    }
            }
            // Separators between parameters are fixed; the draw decides about a trailing comma.
            if (i + 1 < n || coin(3)) punct(',');
        }
        if (coin(30)) soup(0);
        punct('>');
    }

    // Two draws in three emit nothing. Otherwise `where` is followed by up to three predicates,
    // possibly none, each relating two lifetimes or bounding a type that may start with `for<'x>`.
    void where_clause() {
        if (!coin(3)) return;
        ident("where");
        int n = d_.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < n; ++i) {
            if (coin(2)) {
                lifetime("a");
                punct(':');
                lifetime("b");
            } else {
                if (coin(4)) {
                    ident("for");
                    punct('<');
                    lifetime("x");
                    punct('>');
                }
                type(1);
                punct(':');
                bounds(0);
            }
            if (i + 1 < n || coin(2)) punct(',');
        }
    }

    // Emits attributes, visibility, an optional name and a type. A tuple field passes `named` as
    // false and skips the name and colon; one named field in forty lacks its colon.
    void field(bool named, int index) {
        attributes(3);
        visibility();
        if (named) {
            ident(coin(4) ? name() : "f" + std::to_string(index));
            if (!coin(40)) punct(':');
        }
        type(0);
    }

    // Fields in a group; now and then thousands of them.
    void fields(std::uint8_t delim, bool named) {
        open(delim);
        bool many = coin(150);
        int n = many ? d_.ConsumeIntegralInRange<int>(500, 3000) : d_.ConsumeIntegralInRange<int>(0, 5);
        for (int i = 0; i < n && !full(); ++i) {
            // The first three elements are still drawn in full, so a huge list also holds varied
            // fields.
            if (many && i > 2) {
                // Cheap copies of a plain field, so that scale costs no input.
                ident("f" + std::to_string(i));
                punct(':');
                ident("u8");
            } else {
                field(named, i);
            }
            // Each separator takes a draw, also after a copied field. Once the input is used up
            // that draw gives `;`.
            if (i + 1 < n || coin(2)) punct(coin(40) ? ';' : ',');
        }
        close(delim);
    }

    // Emits `V<index>` or a drawn name, then a body: one draw in five each for parenthesised
    // fields, braced fields and a single unnamed type, and two in five for none. A discriminant
    // may follow whichever body was chosen.
    void variant(int index) {
        attributes(3);
        if (coin(30)) visibility();
        ident(coin(4) ? name() : "V" + std::to_string(index));
        switch (d_.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: fields(TVR_PAREN, false); break;
            case 1: fields(TVR_BRACE, true); break;
            case 2: {
                open(TVR_PAREN);
                type(0);
                close(TVR_PAREN);
                break;
            }
            default: break;
        }
        if (coin(2)) {
            punct('=');
            // A quarter of the discriminants are a sum such as `7u8 + 1`, an expression rather
            // than one literal.
            if (coin(4)) {
                literal(any_literal());
                punct('+');
                literal("1");
            } else {
                maybe_invisible([&] { literal(coin(2) ? std::to_string(index) : any_literal()); });
            }
        }
    }

    void variants() {
        open(TVR_BRACE);
        bool many = coin(150);
        int n = many ? d_.ConsumeIntegralInRange<int>(500, 3000) : d_.ConsumeIntegralInRange<int>(0, 5);
        for (int i = 0; i < n && !full(); ++i) {
            // As in `fields`, the first three variants are drawn in full and the rest are plain
            // names, half of them with their own index as discriminant, such as `V3 = 3`.
            if (many && i > 2) {
                ident("V" + std::to_string(i));
                if (coin(2)) {
                    punct('=');
                    literal(std::to_string(i));
                }
            } else {
                variant(i);
            }
            if (i + 1 < n || coin(2)) punct(',');
        }
        close(TVR_BRACE);
    }

    // Emits a whole item. With no input left the draws give `pub struct f0`, no generics, a
    // parenthesised list of 500 fields, an empty `where`, `;` and one more identifier, so even an
    // empty input reaches a large item.
    void item() {
        attributes(4);
        visibility();
        int kind = d_.ConsumeIntegralInRange<int>(0, 20);
        // Of the 21 values, 9 give a struct, 9 an enum, 2 a union and 1 a function, which is no
        // item a derive can be placed on.
        const char* keyword = kind < 9 ? "struct" : kind < 18 ? "enum" : kind < 20 ? "union" : "fn";
        ident(keyword);
        ident(coin(5) ? name() : "S");
        generics();
        if (keyword[0] == 'e') {
            where_clause();
            variants();
        } else if (keyword[0] == 's' && coin(4)) {
            // In Rust the `where` clause of a tuple struct comes after its fields and before the
            // `;`, while the other forms have it before the body.
            fields(TVR_PAREN, false);
            where_clause();
            punct(';');
        } else if (keyword[0] == 's' && coin(8)) {
            where_clause();
            punct(';');
        } else {
            where_clause();
            fields(TVR_BRACE, true);
        }
        if (coin(40)) soup(0);  // something after the item
    }

    // Held by reference, so the provider must outlive the generator. Several generators over one
    // provider continue from the same position instead of repeating choices.
    FuzzedDataProvider& d_;
};

// The items of lexed source text: from their attributes to their body, so
// that whole test files serve as seeds.
std::vector<Toks> items_of(std::string_view src) {
    tavrin::LexResult lexed = tavrin::lex(src);
    std::vector<Toks> items;
    // Source that does not lex yields no items, and `run_input` then has nothing to run.
    if (!lexed.ok) return items;
    const tavrin::TokenStream& t = lexed.tokens;
    auto to_tok = [](const tavrin::Token& x) {
        std::uint8_t kind = static_cast<std::uint8_t>(x.kind);
        std::uint8_t flag = x.kind == tavrin::TokenKind::Punct ? (x.joint ? 1 : 0) : static_cast<std::uint8_t>(x.delim);
        return Tok{kind, flag, std::string(x.text)};
    };
    // Scan all levels: items inside functions and modules count too.
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Matches the keyword wherever it stands. The scan goes on from the next token, not from
        // the end of the item found, so items nested in one another are each collected.
        if (!(t[i].is_ident("struct") || t[i].is_ident("enum") || t[i].is_ident("union"))) continue;
        std::size_t begin = i;
        // Back over `pub(...)` and attributes `# [ ... ]`.
        while (begin > 0) {
            std::size_t b = begin;
            if (t[b - 1].is_ident("pub")) {
                --begin;
                continue;
            }
            if (t[b - 1].kind == tavrin::TokenKind::Close) {
                int depth = 0;
                std::size_t k = b - 1;
                // Walks back to the matching opening token, counting +1 for a closing one and -1
                // for an opening one. For `#[a] struct` it starts at `]` with depth 1 and reaches
                // 0 at `[`; the `#` before that becomes the new `begin`.
                for (;; --k) {
                    depth += t[k].kind == tavrin::TokenKind::Close ? 1 : t[k].kind == tavrin::TokenKind::Open ? -1 : 0;
                    if (depth == 0 || k == 0) break;
                }
                if (depth == 0 && k > 0 && t[k - 1].is_punct('#')) {
                    begin = k - 1;
                    continue;
                }
                if (depth == 0 && k > 0 && t[k - 1].is_ident("pub")) {
                    begin = k - 1;
                    continue;
                }
            }
            // Another kind of token ends the walk. That includes the body of a preceding item and
            // an inner attribute `#![...]`, whose bracket follows `!` rather than `#`.
            break;
        }
        // Forward to the body: a brace group or `;` at this level.
        std::size_t end = i + 1;
        while (end < t.size()) {
            // The semicolon belongs to the item, so `end` moves past it; a closing token belongs
            // to the surrounding group and stays outside.
            if (t[end].is_punct(';')) {
                ++end;
                break;
            }
            if (t[end].is_close()) break;
            if (t[end].is_open()) {
                bool brace = t[end].is_open(tavrin::Delim::Brace);
                // Jumps over a whole group, so a `;` inside it, as in `[u8; 4]`, does not end the
                // item. After parentheses the scan goes on to find the `;` of a tuple struct.
                end = static_cast<std::size_t>(tavrin::skip_tree(&t[end], t.data() + t.size()) - t.data());
                if (brace) break;
                continue;
            }
            ++end;
        }
        Toks item;
        for (std::size_t k = begin; k < end; ++k) item.push_back(to_tok(t[k]));
        items.push_back(std::move(item));
        // Limits the work that one source file can cause.
        if (items.size() >= 16) break;
    }
    return items;
}

// Edits a seed item: invisible groups around trees, literals and names
// replaced, attributes inserted, fields copied, trees nested deep.
Toks edit(Toks item, FuzzedDataProvider& d) {
    int edits = d.ConsumeIntegralInRange<int>(0, 8);
    for (int e = 0; e < edits && !item.empty(); ++e) {
        std::size_t at = d.ConsumeIntegralInRange<std::size_t>(0, item.size() - 1);
        // The end of the tree that starts at `at`.
        auto tree_end = [&](std::size_t i) {
            // A token that opens no group is a tree of its own. For a group the count returns to 0
            // at its closing token, and the result is the index after it; without a matching
            // closing token the tree reaches to the end of the item.
            if (item[i].kind != TVR_OPEN) return i + 1;
            int depth = 0;
            for (std::size_t k = i; k < item.size(); ++k) {
                depth += item[k].kind == TVR_OPEN ? 1 : item[k].kind == TVR_CLOSE ? -1 : 0;
                if (depth == 0) return k + 1;
            }
            return item.size();
        };
        // A closing token starts no tree, so this edit is used up without effect.
        if (item[at].kind == TVR_CLOSE) continue;
        // A new generator per edit starts with an empty `out`, while its choices continue from the
        // shared provider.
        Gen g(d);
        switch (d.ConsumeIntegralInRange<int>(0, 6)) {
            case 0: {  // an invisible group around a tree
                std::size_t end = tree_end(at);
                // The later position comes first: inserting at `at` would move `end` by one. For a
                // tree at 2 to 5 the closing token goes in at 5, then the opening one at 2.
                item.insert(item.begin() + static_cast<long>(end), Tok{TVR_CLOSE, TVR_NONE, {}});
                item.insert(item.begin() + static_cast<long>(at), Tok{TVR_OPEN, TVR_NONE, {}});
                break;
            }
            case 1:
                if (item[at].kind == TVR_LITERAL) item[at].text = g.any_literal();
                break;
            case 2:
                if (item[at].kind == TVR_IDENT) item[at].text = g.name();
                break;
            case 3: {  // an attribute before this token
                g.attribute();
                item.insert(item.begin() + static_cast<long>(at), g.out.begin(), g.out.end());
                break;
            }
            case 4: {  // copies of the comma-separated element that starts here
                std::size_t end = at;
                // Steps by whole trees, so a comma inside a group does not end the element. The
                // scan stops at a comma on this level, at the closing token of the surrounding
                // group or at the end of the item.
                while (end < item.size() && !(item[end].kind == TVR_PUNCT && item[end].text == ",") &&
                       item[end].kind != TVR_CLOSE)
                    end = tree_end(end);
                // An element with no comma after it is left alone, since its copies would run
                // together.
                if (end >= item.size() || item[end].kind != TVR_PUNCT) break;
                // The piece includes its comma: at the start of `a: u8, b: u8` it is `a: u8,`, so
                // copies can be placed one after another right behind it.
                Toks piece(item.begin() + static_cast<long>(at), item.begin() + static_cast<long>(end) + 1);
                std::size_t copies = d.ConsumeIntegralInRange<std::size_t>(1, d.ConsumeBool() ? 3 : 3000);
                Toks many;
                for (std::size_t c = 0; c < copies && many.size() < kMaxTokens; ++c) {
                    many.insert(many.end(), piece.begin(), piece.end());
                }
                item.insert(item.begin() + static_cast<long>(end) + 1, many.begin(), many.end());
                break;
            }
            case 5: {  // a tree nested deep
                std::size_t end = tree_end(at);
                std::size_t depth = d.ConsumeIntegralInRange<std::size_t>(1, d.ConsumeBool() ? 4 : 5000);
                std::uint8_t delim = d.ConsumeIntegralInRange<std::uint8_t>(0, 3);
                // One delimiter is used for all levels, so the same number of closing and opening
                // tokens matches up. The closing ones go in first to keep `at` valid.
                item.insert(item.begin() + static_cast<long>(end), depth, Tok{TVR_CLOSE, delim, {}});
                item.insert(item.begin() + static_cast<long>(at), depth, Tok{TVR_OPEN, delim, {}});
                break;
            }
            default:  // a random token
                g.soup(0);
                item.insert(item.begin() + static_cast<long>(at), g.out.begin(), g.out.end());
        }
        // Stops further growth once the item exceeds 80000 tokens; the edit that crossed the limit
        // is kept.
        if (item.size() > 4 * kMaxTokens) break;
    }
    return item;
}

// Tokens as text for the report of a fault; invisible groups as `«...»`.
std::string render(const std::vector<tavrin_check::Owned>& tokens, std::size_t limit = 4000) {
    // Indexed by the delimiter flag, in the same order in both arrays; the mask below keeps an
    // unexpected flag within the four entries.
    static const char* opens[] = {"(", "[", "{", "\xc2\xab"};
    static const char* closes[] = {")", "]", "}", "\xc2\xbb"};
    std::string s;
    for (const tavrin_check::Owned& t : tokens) {
        if (s.size() > limit) return s + " ...";
        if (t.kind == TVR_OPEN || t.kind == TVR_CLOSE) {
            s += (t.kind == TVR_OPEN ? opens : closes)[t.flag & 3];
        } else {
            s += t.text;
        }
        // No space follows a joint character, so `::` and `'a` print as they are written in Rust.
        s += t.kind == TVR_PUNCT && t.flag ? "" : " ";
    }
    return s;
}

// Zero means that nothing has been timed yet, which `run` uses to register the exit report once.
double g_slowest_ms = 0;
std::size_t g_slowest_tokens = 0;

// Filled by the entry point rather than by `run`, which sees tokens and not the bytes they came
// from.
std::vector<std::uint8_t> g_slowest_input;

// At exit: the time of the slowest input, which is kept in the file that
// TAVRIN_FUZZ_SLOWEST names, if set, for a closer look.
void report_slowest() {
    std::fprintf(stderr, "slowest input: %.1f ms (%zu tokens)\n", g_slowest_ms, g_slowest_tokens);
    if (const char* path = std::getenv("TAVRIN_FUZZ_SLOWEST")) {
        if (std::FILE* f = std::fopen(path, "wb")) {
            std::fwrite(g_slowest_input.data(), 1, g_slowest_input.size(), f);
            std::fclose(f);
        }
    }
}

// Hands one item to every derive from `TVR_CHOICE` to `TVR_VALUE_ORD` and checks the outputs. The
// ABI tokens point into the strings of `item`, which must stay unchanged until the last call is
// done.
void run(const Toks& item) {
    std::vector<tvr_token> flat(item.size());
    for (std::size_t i = 0; i < item.size(); ++i) {
        flat[i].kind = item[i].kind;
        flat[i].flag = item[i].flag;
        // Spans are positions counted from 1, so different tokens have different spans and a span
        // in an output leads back to its input token.
        flat[i].span = static_cast<std::uint32_t>(i + 1);
        flat[i].text = item[i].text.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(item[i].text.data());
        flat[i].len = item[i].text.size();
    }
    // The time covers all derives and the checks on their outputs, not just the calls into the
    // core.
    auto start = std::chrono::steady_clock::now();
    for (std::uint32_t derive = TVR_CHOICE; derive <= TVR_VALUE_ORD; ++derive) {
        std::string fault = tavrin_check::check_derive(derive, flat.data(), flat.size());
        if (!fault.empty()) {
            std::vector<tavrin_check::Owned> in;
            for (const tvr_token& t : flat) in.push_back({t.kind, t.flag, t.span, std::string(tavrin_check::text_of(t))});
            // The check returns only a description of the fault, so the derive is called again to
            // get the output for the report.
            tavrin_check::CallResult r = tavrin_check::call(derive, flat.data(), flat.size());
            std::fprintf(stderr, "derive %u: %s\ninput:  %s\noutput: %s\n", derive, fault.c_str(), render(in).c_str(),
                         render(r.tokens).c_str());
            // Aborting makes libFuzzer record a crash and save the input for replay.
            std::abort();
        }
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > g_slowest_ms) {
        if (g_slowest_ms == 0) std::atexit(report_slowest);
        g_slowest_ms = ms;
        g_slowest_tokens = item.size();
    }
}

void run_input(const std::uint8_t* data, std::size_t size);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    double slowest = g_slowest_ms;
    run_input(data, size);
    // One input can hold several items; it is kept if at least one of them set a new record during
    // this call.
    if (g_slowest_ms > slowest) g_slowest_input.assign(data, data + size);
    return 0;
}

namespace {

void run_input(const std::uint8_t* data, std::size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t nul = all.find('\0');
    if (nul != std::string_view::npos) {
        // For nine bytes of source, a NUL at index 9 puts the first choice at index 10. If nothing
        // follows the NUL, the number of edits comes out as 0 and the items run as they stand,
        // which suits plain seed files.
        FuzzedDataProvider choices(data + nul + 1, size - nul - 1);
        // The items draw from one provider in turn, so the choices spent on an item shift those
        // left for the next.
        for (Toks& item : items_of(all.substr(0, nul))) run(edit(std::move(item), choices));
        return;
    }
    FuzzedDataProvider d(data, size);
    Gen g(d);
    g.item();
    run(g.out);
}

}  // namespace
