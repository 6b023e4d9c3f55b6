// tavrin-expand: shows what the derives generate for the items of a Rust
// source file, without a nightly compiler.
//
//   tavrin-expand FILE.rs [--item NAME] [--no-rustfmt] [--inline]
//
// Every struct, enum and union (at the top level and in inline modules) that
// derives `Choice`, `Enumerated`, `Sequence` or `ValueOrd` goes through the
// same entry point the compiler calls, with the tokens the compiler would
// hand it. The implementations are printed as Rust (through rustfmt when it
// is on PATH); errors are printed as the compiler prints them.
//
// Exit status: 0 when every derive succeeded, 1 when one failed, 2 when the
// arguments are wrong or the file cannot be read or is not Rust source text.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "abi.h"
#include "diagnostic.hpp"
#include "printer.hpp"
#include "scan.hpp"
#include "source.hpp"
#include "syntax/literal.hpp"

namespace {

using expand::Diagnostic;
using expand::OutToken;

// Reads one Rust file, runs its derives through the C entry point and reports the outcome on
// stdout and stderr. `main` parses the options, checks the bytes for UTF-8 before lexing them,
// then scans the tokens for derive requests and filters these by item. `Expander` turns each
// request into output tokens and diagnostics, which `main` lays out either as a listing or as
// edits to the source text. Requests, spans and diagnostics all refer to bytes or tokens of the
// one loaded `SourceFile`, so it has to stay unchanged until the last error is rendered.
const char kUsage[] =
    "usage: tavrin-expand FILE.rs [--item NAME] [--no-rustfmt] [--inline]\n"
    "\n"
    "Prints what the derives Choice, Enumerated, Sequence and ValueOrd generate\n"
    "for the items of FILE.rs, and their errors as the compiler reports them.\n"
    "\n"
    "  --item NAME    only the item NAME (or `module::NAME`)\n"
    "  --no-rustfmt   lay the code out without rustfmt, even when it is installed\n"
    "  --inline       print the whole file, each derive replaced by its output\n"
    "  --input        print the tokens that each derive receives, one line each\n";

// The settings `parse_args` fills in. `item_given`, not an empty `item`, tells whether a filter is
// on, so `--item ""` still filters. When both `input_only` and `inline_file` are set, `main` acts
// on `input_only`, because it tests that first and returns.
struct Options {
    std::string path;
    std::string item;
    bool item_given = false;
    bool use_rustfmt = true;
    bool inline_file = false;
    bool input_only = false;
};

// Parses the arguments; false on a usage error.
bool parse_args(int argc, char** argv, Options& opts) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--item") {
            // A trailing `--item` has no value to take. Otherwise the next argument is consumed
            // whatever it looks like, so a value that starts with `-` is not read as an option.
            if (i + 1 >= argc) return false;
            opts.item = argv[++i];
            opts.item_given = true;
        } else if (arg == "--no-rustfmt") {
            opts.use_rustfmt = false;
        } else if (arg == "--inline") {
            opts.inline_file = true;
        } else if (arg == "--input") {
            opts.input_only = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            // Help ends the process here with status 0, so arguments after it are not looked at
            // and a missing file name is no error.
            std::exit(0);
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            // A lone `-` does not get here: it counts as a path, and `read_file` takes it to mean
            // standard input.
            std::fprintf(stderr, "error: unknown option `%s`\n", arg.c_str());
            return false;
        } else if (opts.path.empty()) {
            opts.path = arg;
        } else {
            std::fprintf(stderr, "error: more than one input file\n");
            return false;
        }
    }
    return !opts.path.empty();
}

// Appends the whole file to `text`, so the caller passes an empty string. On failure `error` holds
// the system's message, and `text` may already hold the part read before the error. Binary mode
// keeps the bytes as they are on disk, which the byte offsets used for spans depend on.
bool read_file(const std::string& path, std::string& text, std::string& error) {
    FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // `fread` returns 0 both at the end of the file and on an error; `ferror` tells them apart and
    // has to be asked before the stream is closed.
    bool ok = !std::ferror(f);
    if (!ok) error = std::strerror(errno);
    if (f != stdin) std::fclose(f);
    return ok;
}

// The offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t invalid_utf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xC3 has the top bits 110, so n is 2. A
        // continuation byte (0x80 to 0xBF) cannot start a character and gives 0, as do bytes from
        // 0xF8 up. A sequence cut off by the end of the text is reported at its lead byte.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return i;
        // Keeps the payload bits of the lead byte; each continuation byte then adds six more. For
        // C3 A9 that is 3, then 3 * 64 + 0x29 = 0xE9.
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point that needs n bytes, indexed by n. It rejects overlong forms: C0
        // 80 decodes to 0, below the 0x80 that two bytes require. Surrogates and values above
        // 0x10FFFF are rejected too, although their bit patterns are well formed.
        static const std::uint32_t min_for[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min_for[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += n;
    }
    return std::string::npos;
}

// What one derive returned: its implementations, and its errors.
struct Expansion {
    std::vector<OutToken> all;    // everything, errors included
    std::vector<OutToken> items;  // without the compile-error invocations
    std::vector<Diagnostic> errors;
};

// Runs requests against one source file, which it holds by reference and which must therefore
// outlive it. It keeps no state between calls to `run`.
class Expander {
public:
    explicit Expander(const expand::SourceFile& file) : file_(file) {}

    // Passes the request's tokens to `tvr_derive`, copies what comes back and lets `split_errors`
    // sort it into items and errors. A nonzero status becomes a single diagnostic at the call
    // site, with `all` and `items` left empty.
    Expansion run(const expand::DeriveRequest& r) {
        Expansion e;
        // The input as the Rust layer flattens it: span ids from 1 in token
        // order, 0 for the call site.
        std::vector<tvr_token> input;
        input.reserve(r.input.size());
        for (std::size_t k = 0; k < r.input.size(); ++k) {
            const expand::SourceToken& t = file_.tokens[r.input[k]];
            tvr_token f{};
            f.kind = t.kind;
            f.flag = t.flag;
            f.span = static_cast<std::uint32_t>(k + 1);
            // The pointer borrows the text held in `file_.tokens`, so those tokens must not change
            // during the call. Empty text is passed as null with length 0.
            f.text = t.text.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(t.text.data());
            f.len = t.text.size();
            input.push_back(f);
        }
        tvr_output out;
        int status = tvr_derive(r.derive, input.data(), input.size(), &out);
        if (status != 0) {
            // The message is copied into a string before `tvr_output_free`, since `out.message`
            // must not be read after that. The token loop below likewise copies each text before
            // its own free.
            std::string message = out.message == nullptr ? std::string("(no message)")
                                                         : std::string(reinterpret_cast<const char*>(out.message),
                                                                       out.message_len);
            tvr_output_free(&out);
            Diagnostic d = expand::error_at("proc-macro derive panicked", r.call_site_begin, r.call_site_end);
            d.note = "help: message: " + message;
            e.errors.push_back(std::move(d));
            return e;
        }
        for (std::size_t i = 0; i < out.len; ++i) {
            const tvr_token& t = out.tokens[i];
            OutToken o;
            o.kind = t.kind;
            o.flag = t.flag;
            o.span = t.span;
            if (t.text != nullptr) o.text.assign(reinterpret_cast<const char*>(t.text), t.len);
            e.all.push_back(std::move(o));
        }
        tvr_output_free(&out);
        split_errors(r, e);
        return e;
    }

private:
    // The byte range that span id `id` names in the request's input.
    void range_of(const expand::DeriveRequest& r, std::uint32_t id, std::size_t& begin, std::size_t& end) const {
        // Ids are one more than the index into `r.input`, so id 1 is `r.input[0]`. Id 0 and ids
        // past the input fall back to the call site, which keeps the index in range.
        if (id == 0 || id > r.input.size()) {
            begin = r.call_site_begin;
            end = r.call_site_end;
            return;
        }
        const expand::SourceToken& t = file_.tokens[r.input[id - 1]];
        begin = t.begin;
        end = t.end;
    }

    // Moves every top-level `compile_error! { "..." }` invocation, with the
    // path before it (`::core::`), out of the output into a diagnostic that
    // spans from its first token's span to its group's span.
    void split_errors(const expand::DeriveRequest& r, Expansion& e) {
        const std::vector<OutToken>& t = e.all;
        // Group nesting of the tokens kept so far. A `compile_error` inside a group, such as a
        // function body, is left in `items` as ordinary code.
        int depth = 0;
        std::size_t i = 0;
        while (i < t.size()) {
            if (depth == 0 && t[i].kind == TVR_IDENT && t[i].text == "compile_error" && i + 2 < t.size() &&
                t[i + 1].kind == TVR_PUNCT && t[i + 1].text == "!" && t[i + 2].kind == TVR_OPEN) {
                // Back over `::core::` (already copied to `items`).
                std::size_t start = i;
                // Each round steps over one `::` and the identifier before it, if there is one.
                // For `::core::compile_error`, with `compile_error` at index 5, `start` goes 5, 3,
                // 2, 0.
                while (start >= 2 && t[start - 1].kind == TVR_PUNCT && t[start - 1].text == ":" &&
                       t[start - 2].kind == TVR_PUNCT && t[start - 2].text == ":") {
                    start -= 2;
                    if (start >= 1 && t[start - 1].kind == TVR_IDENT && t[start - 1].text != "compile_error") {
                        --start;
                    }
                }
                // Takes the path tokens back off `items`: five of them in the `::core::` case. The
                // `min` keeps the unsigned subtraction from wrapping.
                e.items.resize(e.items.size() - std::min(e.items.size(), i - start));
                std::size_t close = i + 2;
                int level = 0;
                std::string message;
                // Finds the delimiter that closes the group opened at i + 2. The first literal
                // directly inside the group becomes the message, unquoted if it parses and as
                // written if not; literals in nested groups are passed over.
                for (; close < t.size(); ++close) {
                    if (t[close].kind == TVR_OPEN) ++level;
                    if (t[close].kind == TVR_CLOSE && --level == 0) break;
                    if (level == 1 && t[close].kind == TVR_LITERAL && message.empty()) {
                        std::optional<tavrin::Literal> lit = tavrin::parse_literal(t[close].text);
                        message = lit ? lit->value : t[close].text;
                    }
                }
                Diagnostic d;
                d.message = message;
                std::size_t b1, e1, b2, e2;
                range_of(r, t[start].span, b1, e1);
                range_of(r, t[i + 2].span, b2, e2);
                d.begin = b1;
                // Keeps the range from running backwards when the group's span lies before the
                // first token's. With b1 = 40, e1 = 44 and e2 = 20, the end is 44, so just the
                // first token is marked.
                d.end = e2 > b1 ? e2 : e1;
                // With both spans at the call site, the error points at no token of the input, so
                // the note names the derive it came from.
                if (t[start].span == 0 && t[i + 2].span == 0) {
                    d.note = "note: this error originates in the derive macro `" + r.derive_path +
                             "` (in Nightly builds, run with -Z macro-backtrace for more info)";
                }
                e.errors.push_back(std::move(d));
                // The whole invocation is skipped, its delimiters included, so `depth` needs no
                // adjustment.
                i = close + 1;
                // The `;` that may end the invocation.
                if (i < t.size() && t[i].kind == TVR_PUNCT && t[i].text == ";") ++i;
                continue;
            }
            if (t[i].kind == TVR_OPEN) ++depth;
            if (t[i].kind == TVR_CLOSE) --depth;
            e.items.push_back(t[i]);
            ++i;
        }
    }

    const expand::SourceFile& file_;
};

// Falls back to the text as given when `rustfmt` reports failure, so a missing formatter costs the
// layout but not the output.
std::string layout(const std::string& text, bool use_rustfmt) {
    std::string formatted;
    if (use_rustfmt && expand::rustfmt(text, formatted)) return formatted;
    return text;
}

// The derive's name and its input on one line: tokens apart, except that a
// joint punct is written right before the next token; each group as its
// delimiters around its tokens.
std::string input_line(const expand::SourceFile& file, const expand::DeriveRequest& r) {
    static const char* const open[] = {"(", "[", "{", "(/*none*/"};
    static const char* const close[] = {")", "]", "}", "/*none*/)"};
    std::string line = r.derive_name + " ";
    for (std::size_t index : r.input) {
        const expand::SourceToken& t = file.tokens[index];
        // For group tokens the flag selects the delimiter. Values above `TVR_NONE` are treated as
        // `TVR_NONE`, which bounds the index into the two tables.
        std::uint8_t delim = t.flag <= TVR_NONE ? t.flag : static_cast<std::uint8_t>(TVR_NONE);
        if (t.kind == TVR_OPEN) {
            line += open[delim];
        } else if (t.kind == TVR_CLOSE) {
            line += close[delim];
        } else {
            line += t.text;
        }
        // A `::` arrives as a joint `:` and a second one that is not joint, so it prints as `::`
        // followed by one space.
        if (!(t.kind == TVR_PUNCT && t.flag == 1)) line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

// The name shown in headings and matched against `--item`: `a::b` and `Foo` give `a::b::Foo`, and
// an item at the top level gives just its name.
std::string item_path(const expand::DeriveRequest& r) {
    std::string name = r.item_name.empty() ? std::string("<unnamed>") : r.item_name;
    return r.module_path.empty() ? name : r.module_path + "::" + name;
}

}  // namespace

int main(int argc, char** argv) {
    Options opts;
    if (!parse_args(argc, argv, opts)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string text, error;
    if (!read_file(opts.path, text, error)) {
        std::fprintf(stderr, "error: couldn't read `%s`: %s\n", opts.path.c_str(), error.c_str());
        return 2;
    }
    expand::SourceFile file;
    std::size_t bad = invalid_utf8(text);
    if (bad != std::string::npos) {
        // Show where, with the text up to there (which is valid).
        text.resize(bad);
        expand::LexFailure unused;
        // The result is ignored, because text cut off at a bad byte may well fail to lex. `render`
        // needs just the path, the text and the line positions, so `load_source` has to set these
        // even when it fails.
        expand::load_source(opts.path, text, file, unused);
        std::fputs(expand::render(file, expand::error_at("couldn't read `" + opts.path + "`: stream did not contain valid UTF-8", bad, bad)).c_str(), stderr);
        return 2;
    }
    expand::LexFailure failure;
    if (!expand::load_source(opts.path, std::move(text), file, failure)) {
        // Widens the span to one whole character, so that a multi-byte one is not split: a
        // two-byte character at offset 10 gives the end 11, then 12. The clamp covers a failure at
        // the very end of the text.
        std::size_t end = failure.offset + 1;
        while (end < file.text.size() && (static_cast<unsigned char>(file.text[end]) & 0xC0) == 0x80) ++end;
        if (end > file.text.size()) end = file.text.size();
        std::fputs(expand::render(file, expand::error_at(failure.message, failure.offset, end)).c_str(), stderr);
        return 2;
    }

    expand::ScanResult scanned = expand::scan(file);
    // Points into `scanned.requests`, which must not be modified while these pointers are in use.
    std::vector<const expand::DeriveRequest*> requests;
    for (const expand::DeriveRequest& r : scanned.requests) {
        // A bare name matches in every module, so `--item Foo` can select both `a::Foo` and
        // `b::Foo`; the full path picks out one module.
        if (!opts.item_given || r.item_name == opts.item || item_path(r) == opts.item) requests.push_back(&r);
    }
    if (opts.item_given && requests.empty()) {
        std::fprintf(stderr,
                     "error: no item named `%s` in `%s` derives `Choice`, `Enumerated`, `Sequence` or `ValueOrd`\n",
                     opts.item.c_str(), opts.path.c_str());
        return 2;
    }

    // Errors keyed by where their derive attribute is, so that they come
    // out in the order the compiler expands the derives.
    std::vector<std::pair<std::size_t, Diagnostic>> errors;
    auto add_errors = [&](const expand::DeriveRequest& r, const std::vector<Diagnostic>& ds) {
        for (const Diagnostic& d : ds) errors.emplace_back(r.call_site_begin, d);
    };
    // Misplaced derives belong to no request, so they are reported just when the whole file is
    // being expanded.
    if (!opts.item_given) {
        for (const expand::Misplaced& m : scanned.misplaced) {
            Diagnostic d;
            d.code = "E0774";
            d.message = "`derive` may only be applied to `struct`s, `enum`s and `union`s";
            d.begin = m.begin;
            d.end = m.end;
            d.label = "not applicable here";
            d.has_secondary = m.item_end > m.item_begin;
            d.secondary_begin = m.item_begin;
            d.secondary_end = m.item_end;
            d.secondary_label = "not a `struct`, `enum` or `union`";
            errors.emplace_back(m.begin, d);
        }
    }
    Expander expander(file);
    std::string out;
    // Returns before anything is expanded, so neither derive errors nor misplaced derives are
    // printed and the status is 0.
    if (opts.input_only) {
        for (const expand::DeriveRequest* r : requests) out += input_line(file, *r);
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    if (opts.inline_file) {
        // The file with our derives cut from their attributes and each
        // derive's whole output after its item.
        struct Edit {
            std::size_t at, end;
            std::string text;
        };
        std::vector<Edit> edits;
        for (const expand::ByteRange& r : scanned.removals) edits.push_back(Edit{r.begin, r.end, ""});
        for (const expand::DeriveRequest* r : requests) {
            Expansion e = expander.run(*r);
            add_errors(*r, e.errors);
            std::string code = layout(expand::format_tokens(e.all), opts.use_rustfmt);
            // An insertion is an edit with an empty range. It sits at the end of the item, so the
            // item's own text is copied first.
            edits.push_back(Edit{r->item_end, r->item_end, "\n" + code});
        }
        // Stable, so that several derives on one item, which insert at the same offset, keep the
        // order of their requests.
        std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
        std::size_t pos = 0;
        for (const Edit& e : edits) {
            if (e.at < pos) continue;  // overlaps an earlier cut
            // `pos` is the first source byte not yet handled. With a cut 10..25 and an insertion
            // at 60, this copies 0..10, skips to 25, copies 25..60, adds the code and leaves the
            // rest to the final append. An edit exactly at `pos` is still applied, which lets
            // insertions share an offset.
            out.append(file.text, pos, e.at - pos);
            out += e.text;
            pos = e.end;
        }
        out.append(file.text, pos, std::string::npos);
    } else {
        std::string code;
        for (const expand::DeriveRequest* r : requests) {
            Expansion e = expander.run(*r);
            add_errors(*r, e.errors);
            // A derive that produced nothing but errors gets no heading. One that returned both
            // keeps its items here, and its errors follow on stderr.
            if (!e.errors.empty() && e.items.empty()) continue;
            expand::LinePosition at = file.position(r->call_site_begin);
            code += "// " + r->derive_name + " for " + item_path(*r) + " (" + file.path + ":" +
                    std::to_string(at.line) + ")\n";
            code += expand::format_tokens(e.items) + "\n";
        }
        // Drops the separating newline added after the last block. All blocks are then formatted
        // in one go, unlike the inline mode, which formats each derive separately.
        if (!code.empty()) code.pop_back();
        out = layout(code, opts.use_rustfmt);
        if (requests.empty() && errors.empty()) {
            std::fprintf(stderr, "note: no item in `%s` derives `Choice`, `Enumerated`, `Sequence` or `ValueOrd`\n",
                         opts.path.c_str());
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Flushed before the errors are written, so that the code comes first when both streams go to
    // the same terminal.
    std::fflush(stdout);
    std::stable_sort(errors.begin(), errors.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, d] : errors) {
        std::string rendered = expand::render(file, d);
        std::fwrite(rendered.data(), 1, rendered.size(), stderr);
    }
    if (!errors.empty()) {
        std::fprintf(stderr, "error: aborting due to %s\n\n",
                     errors.size() == 1 ? "1 previous error" : (std::to_string(errors.size()) + " previous errors").c_str());
        // Collects the distinct codes. Two misplaced derives both carry E0774, so they leave one
        // entry and the hint is printed once; errors from the derives themselves have no code and
        // do not count.
        std::vector<std::string> codes;
        for (const auto& [at, d] : errors) {
            if (!d.code.empty() && std::find(codes.begin(), codes.end(), d.code) == codes.end()) codes.push_back(d.code);
        }
        if (codes.size() == 1) {
            std::fprintf(stderr, "For more information about this error, try `rustc --explain %s`.\n", codes[0].c_str());
        }
        return 1;
    }
    return 0;
}
