// Rust text from the core's output tokens: the tool's own line breaking and
// indentation, or rustfmt's when it is installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace expand {

// An output token as the C ABI returns it (kind and flag as in abi.h).
struct OutToken {
    std::uint8_t kind = 0;
    std::uint8_t flag = 0;
    std::uint32_t span = 0;
    std::string text;
};

// Formats tokens as Rust source, one item or statement a line, blocks
// indented by four spaces. Lexing the text gives back the same tokens; puncts
// are written apart only where together they would read as another operator.
std::string format_tokens(const std::vector<OutToken>& tokens);

// Runs `rustfmt` over `text`. Returns false, leaving `out` alone, when
// rustfmt is not on PATH or fails.
bool rustfmt(const std::string& text, std::string& out);

}  // namespace expand
