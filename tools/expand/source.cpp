#include "source.hpp"

#include <optional>

#include "abi.h"
#include "lib.hpp"
#include "syntax/lexer.hpp"

namespace expand {
namespace {

// The one place that reads the core's token records.
SourceToken from_core(const tavrin::Token& t, const tavrin::SourceRange& range) {
    tvr_token abi = tavrin::abi_token(t);
    SourceToken out;
    out.kind = abi.kind;
    out.flag = abi.flag;
    out.text = std::string(t.text);
    out.begin = range.begin;
    out.end = range.end;
    return out;
}



}  // namespace

LinePosition SourceFile::position(std::size_t offset) const {
    if (offset > text.size()) offset = text.size();
    // The last line that starts at or before `offset`.
    std::size_t lo = 0, hi = line_starts.size();
    while (hi - lo > 1) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (line_starts[mid] <= offset) lo = mid; else hi = mid;
    }
    LinePosition pos;
    pos.line = lo + 1;
    for (std::size_t i = line_starts[lo]; i < offset; ++i) {
        // Count characters, not UTF-8 continuation bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++pos.column;
    }
    return pos;
}

std::string SourceFile::line_text(std::size_t line) const {
    if (line == 0 || line > line_starts.size()) return std::string();
    std::size_t begin = line_starts[line - 1];
    std::size_t end = line < line_starts.size() ? line_starts[line] : text.size();
    while (end > begin && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    return text.substr(begin, end - begin);
}

bool load_source(std::string path, std::string text, SourceFile& file, LexFailure& failure) {
    file.path = std::move(path);
    file.text = std::move(text);
    file.line_starts.assign(1, 0);
    for (std::size_t i = 0; i < file.text.size(); ++i) {
        if (file.text[i] == '\n') file.line_starts.push_back(i + 1);
    }
    // A byte order mark and a `#!` line (not `#![`) are no tokens to rustc.
    std::size_t skip = 0;
    if (file.text.compare(0, 3, "\xEF\xBB\xBF") == 0) skip = 3;
    if (file.text.compare(skip, 2, "#!") == 0 && file.text.compare(skip, 3, "#![") != 0) {
        std::size_t eol = file.text.find('\n', skip);
        skip = eol == std::string::npos ? file.text.size() : eol;
    }
    // Blank out what is skipped, so that offsets stay those of the file.
    std::string lexed_text = file.text;
    for (std::size_t i = 0; i < skip; ++i) lexed_text[i] = ' ';

    tavrin::LexResult lexed = tavrin::lex(lexed_text);
    if (!lexed.ok) {
        failure.message = lexed.message;
        failure.offset = lexed.offset;
        return false;
    }
    file.tokens.clear();
    file.tokens.reserve(lexed.tokens.size());
    for (std::size_t i = 0; i < lexed.tokens.size() && i < lexed.ranges.size(); ++i) {
        file.tokens.push_back(from_core(lexed.tokens[i], lexed.ranges[i]));
    }
    return true;
}

}  // namespace expand
