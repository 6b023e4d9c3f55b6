// Error messages in the compiler's layout: the message, the file, line and
// column, and the source lines under which carets mark the span.
#pragma once

#include <cstddef>
#include <string>

#include "source.hpp"

namespace expand {

struct Diagnostic {
    std::string code;  // e.g. "E0774", or empty
    std::string message;
    std::size_t begin = 0;  // byte range of the span in the file
    std::size_t end = 0;
    std::string note;  // after `= `: "note: ...", "help: ...", or empty
};

// The text of one error, ending with a blank line:
//
//   error: MESSAGE
//    --> FILE:LINE:COL
//     |
//   LINE | source line
//     |        ^^^^
std::string render(const SourceFile& file, const Diagnostic& d);

}  // namespace expand
