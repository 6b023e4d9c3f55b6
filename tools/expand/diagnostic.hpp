// Error messages in the compiler's layout: the message, the file, line and
// column, and the source lines under which carets mark the span.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "source.hpp"

namespace expand {

struct Diagnostic {
    std::string code;  // e.g. "E0774", or empty
    std::string message;
    std::size_t begin = 0;  // byte range of the span in the file
    std::size_t end = 0;
    std::string note;  // after `= `: "note: ...", "help: ...", or empty
    std::string label;  // after the carets, or empty
    // A second span, underlined with `-`, on a later line than the first
    // (shown when both fit on one line each).
    bool has_secondary = false;
    std::size_t secondary_begin = 0;
    std::size_t secondary_end = 0;
    std::string secondary_label;
};

inline Diagnostic error_at(std::string message, std::size_t begin, std::size_t end) {
    Diagnostic d;
    d.message = std::move(message);
    d.begin = begin;
    d.end = end;
    return d;
}

// The text of one error, ending with a blank line:
//
//   error: MESSAGE
//    --> FILE:LINE:COL
//     |
//   LINE | source line
//     |        ^^^^
std::string render(const SourceFile& file, const Diagnostic& d);

}  // namespace expand
