#include "diagnostic.hpp"

#include <algorithm>
#include <vector>

namespace expand {
namespace {

// A source line as displayed: tabs as four spaces.
std::string display(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\t') out += "    "; else out += c;
    }
    return out;
}

// Display columns of the first `chars` characters of `line`.
std::size_t columns(const std::string& line, std::size_t chars) {
    std::size_t cols = 0, seen = 0;
    for (std::size_t i = 0; i < line.size() && seen < chars; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c & 0xC0) == 0x80) continue;
        cols += c == '\t' ? 4 : 1;
        ++seen;
    }
    return cols;
}

std::string padded(std::size_t n, std::size_t width) {
    std::string s = std::to_string(n);
    return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

}  // namespace

std::string render(const SourceFile& file, const Diagnostic& d) {
    std::size_t end = std::max(d.begin, d.end);
    LinePosition start = file.position(d.begin);
    // The last character of the span; an empty span marks the one at `begin`.
    LinePosition last = end > d.begin ? file.position(end - 1) : start;
    // Step back over continuation bytes to the start of the last character.
    if (end > d.begin) {
        std::size_t at = end - 1;
        while (at > d.begin && (static_cast<unsigned char>(file.text[at]) & 0xC0) == 0x80) --at;
        last = file.position(at);
    }

    LinePosition second_start, second_last;
    bool secondary = false;
    if (d.has_secondary && d.secondary_end > d.secondary_begin) {
        second_start = file.position(d.secondary_begin);
        second_last = file.position(d.secondary_end - 1);
        secondary = second_start.line == second_last.line && second_start.line > last.line &&
                    start.line == last.line;
    }

    std::string out = "error" + (d.code.empty() ? std::string() : "[" + d.code + "]") + ": " + d.message + "\n";
    std::size_t width = std::to_string(secondary ? second_last.line : last.line).size();
    std::string gutter(width, ' ');
    out += gutter + "--> " + file.path + ":" + std::to_string(start.line) + ":" + std::to_string(start.column) + "\n";
    out += gutter + " |\n";
    auto source_line = [&](std::size_t line, const std::string& margin) {
        std::string text = display(file.line_text(line));
        std::string row = padded(line, width) + " |";
        if (!margin.empty() || !text.empty()) row += " " + margin + text;
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out += row + "\n";
    };

    if (start.line == last.line) {
        std::string line = file.line_text(start.line);
        std::size_t from = columns(line, start.column - 1);
        std::size_t to = columns(line, last.column);  // just past the last character
        source_line(start.line, "");
        out += gutter + " | " + std::string(from, ' ') + std::string(std::max<std::size_t>(to - from, 1), '^') +
               (d.label.empty() ? "" : " " + d.label) + "\n";
        if (secondary) {
            std::size_t gap = second_start.line - start.line;
            if (gap == 2) source_line(start.line + 1, "");
            if (gap > 2) out += "...\n";
            std::string line2 = file.line_text(second_start.line);
            std::size_t from2 = columns(line2, second_start.column - 1);
            std::size_t to2 = columns(line2, second_last.column);
            source_line(second_start.line, "");
            out += gutter + " | " + std::string(from2, ' ') + std::string(std::max<std::size_t>(to2 - from2, 1), '-') +
                   (d.secondary_label.empty() ? "" : " " + d.secondary_label) + "\n";
        }
    } else {
        std::string first = file.line_text(start.line);
        // Only blanks before the span on its first line: the compiler then
        // draws `/` instead of an underline to the start.
        std::size_t blanks = first.find_first_not_of(" \t");
        std::size_t start_byte = d.begin - file.line_starts[start.line - 1];
        bool at_line_start = blanks == std::string::npos || blanks >= start_byte;

        // Lines shown: the first, up to three after it, the one before the
        // last, and the last; a gap of one line is shown, longer ones elided.
        std::vector<std::size_t> shown{start.line};
        std::size_t middle = std::min(start.line + 4, last.line);
        for (std::size_t l = start.line + 1; l < middle; ++l) shown.push_back(l);
        if (middle < last.line - 1) shown.push_back(last.line - 1);
        shown.push_back(last.line);

        if (at_line_start) {
            source_line(start.line, "/ ");
        } else {
            source_line(start.line, "  ");
            std::size_t from = columns(first, start.column - 1);
            out += gutter + " |  " + std::string(from + 1, '_') + "^\n";
        }
        for (std::size_t n = 1; n < shown.size(); ++n) {
            std::size_t gap = shown[n] - shown[n - 1];
            if (gap == 2) {
                source_line(shown[n] - 1, "| ");
            } else if (gap > 2) {
                out += "..." + std::string(width + 2 > 3 ? width + 2 - 3 : 0, ' ') + " |\n";
            }
            source_line(shown[n], "| ");
        }
        std::string end_line = file.line_text(last.line);
        std::size_t to = columns(end_line, last.column - 1);  // the last character's column
        out += gutter + " | |" + std::string(to + 1, '_') + "^\n";
    }
    if (!d.note.empty()) out += gutter + " |\n" + gutter + " = " + d.note + "\n";
    out += "\n";
    return out;
}

}  // namespace expand
