// Finds the items of a source file that derive one of the four derives, and
// forms for each the token stream that the compiler hands that derive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "source.hpp"

namespace expand {

// One derive to run: which, on which item, with which input.
struct DeriveRequest {
    std::uint32_t derive = 0;  // TVR_CHOICE, ...
    std::string derive_name;   // "Sequence", ...
    std::string derive_path;   // as written: "Sequence", "tavrin_derive::Sequence", ...
    std::string item_name;     // "" when the item has no name token
    std::string module_path;   // "a::b" for an item in `mod a { mod b { .. } }`
    // The derive's path in the attribute (`Sequence`, `tavrin_derive::Sequence`):
    // the call site, where messages about the derive itself point.
    std::size_t call_site_begin = 0;
    std::size_t call_site_end = 0;
    // Indices into SourceFile::tokens: the item as the derive receives it.
    // The attribute that names the derive, and every `derive` attribute
    // before it, are left out, as the compiler has expanded them by then.
    std::vector<std::size_t> input;
    std::size_t item_end = 0;  // byte offset just past the item
};

// A byte range of the file, for rewriting it.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A `derive` attribute naming one of the four on something other than a
// struct, enum or union.
struct Misplaced {
    std::size_t begin = 0;  // the attribute, `#` to `]`
    std::size_t end = 0;
    std::size_t item_begin = 0;  // the item after its attributes
    std::size_t item_end = 0;
};

struct ScanResult {
    std::vector<DeriveRequest> requests;  // in the order the compiler runs them
    std::vector<Misplaced> misplaced;
    // What to cut from the file so that it no longer names the four derives:
    // whole attributes, or single entries of a `derive(...)` list.
    std::vector<ByteRange> removals;
};

// Scans the items at the top level of `file` and, recursively, in inline
// `mod name { ... }` blocks.
ScanResult scan(const SourceFile& file);

}  // namespace expand
