// A lexer of Rust source text into the core's tokens. The compiler lexes the
// user's items itself; this one serves the `default = "path"` strings, the
// quasi-quote templates of the emitters, and tests and tools.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "syntax/token.hpp"

namespace tavrin {

// Byte offsets [begin, end) of a token in the lexed text. For an Open token
// the whole group, for a Close token its closing delimiter.
struct SourceRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct LexResult {
    bool ok = false;
    TokenStream tokens;
    Vec<SourceRange> ranges;  // one per token
    std::string message;              // when !ok
    std::size_t offset = 0;           // when !ok: where the fault is
};

enum class SpanMode {
    Same,        // every token gets the given span
    Sequential,  // token i gets span `span + i`, so a span id names its range
};

enum class TextMode {
    Interned,  // token texts are interned (see token.hpp): the tokens may outlive `src`
    View,      // identifiers and literals view `src`, which must outlive the tokens
};

// Lexes `src` as the compiler would: lifetimes as a joint `'` and an
// identifier, doc comments as `#[doc = "..."]` attributes, punctuation joint
// when the next character is punctuation too. Groups must balance.
// Texts the lexer makes up (doc comments as literals) are always interned.
LexResult lex(std::string_view src, SpanId span = kCallSite, SpanMode mode = SpanMode::Same,
              TextMode text = TextMode::Interned);

}  // namespace tavrin
