// A Rust source file as the tool sees it: its text, its tokens as the
// compiler would hand them to a derive (with byte ranges), and line and column
// lookup for messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace expand {

// One token of the file. `kind` and `flag` are the C ABI's (TVR_IDENT, ...;
// jointness or delimiter), so that a run of tokens crosses to the core as is.
// [begin, end): the token's bytes; for an OPEN token the whole group, for a
// CLOSE token its closing delimiter.
struct SourceToken {
    std::uint8_t kind = 0;
    std::uint8_t flag = 0;
    std::string text;
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct LinePosition {
    std::size_t line = 1;    // 1-based
    std::size_t column = 1;  // 1-based, in characters
};

struct SourceFile {
    std::string path;  // as given, for messages
    std::string text;
    std::vector<SourceToken> tokens;
    std::vector<std::size_t> line_starts;  // byte offset of every line

    LinePosition position(std::size_t offset) const;
    // Line `line` (1-based) without its line break.
    std::string line_text(std::size_t line) const;
};

// A reason why text is not Rust source, at a byte offset.
struct LexFailure {
    std::string message;
    std::size_t offset = 0;
};

// Reads and lexes a file. Returns false with `failure` set when the text does
// not lex (unbalanced delimiters, an unterminated literal, ...); `file.text`
// and its lines are filled either way.
bool load_source(std::string path, std::string text, SourceFile& file, LexFailure& failure);

}  // namespace expand
