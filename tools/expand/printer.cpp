/*
 * Lays out a flat list of Rust tokens as text in two passes, and separately can pipe finished text
 * through an external formatter. The constructor's pass marks the pipes around closure parameters,
 * because a `|` on its own does not tell them from an or-pattern or a bitwise or. `run` then
 * appends the tokens one by one: `space_between` looks only at neighbouring input tokens and those
 * marks, while the group stack, `indent_` and `angles_` decide where lines end and how deep they
 * start. Since spacing does not depend on the text written so far, its helpers can look backwards
 * or forwards freely.
 */
#include "printer.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include "abi.h"

namespace expand {
namespace {

bool punct(const OutToken& t, char c) { return t.kind == TVR_PUNCT && t.text.size() == 1 && t.text[0] == c; }
bool word(const OutToken& t) { return t.kind == TVR_IDENT || t.kind == TVR_LITERAL; }

class Formatter {
public:
    explicit Formatter(const std::vector<OutToken>& tokens) : toks_(tokens), closure_pipe_(tokens.size(), 0) {
        // The `|` that open and close closure parameters: one after `(`,
        // `,`, `=` or `move`, and the next `|` on its level.
        for (std::size_t i = 0; i < toks_.size(); ++i) {
            // A joint `|` is no opener. In `||` the second `|` follows a `|`, which is not among
            // the openers' predecessors below, so neither half gets marked.
            if (!punct(toks_[i], '|') || toks_[i].flag == 1) continue;
            bool opens = i > 0 && ((toks_[i - 1].kind == TVR_OPEN && toks_[i - 1].flag == TVR_PAREN) ||
                                   punct(toks_[i - 1], ',') || (punct(toks_[i - 1], '=') && toks_[i - 1].flag == 0) ||
                                   (toks_[i - 1].kind == TVR_IDENT && toks_[i - 1].text == "move"));
            if (!opens) continue;
            int level = 0;
            for (std::size_t j = i + 1; j < toks_.size(); ++j) {
                if (toks_[j].kind == TVR_OPEN) ++level;
                // Leaving the group that holds the opener ends the search, and the `|` stays
                // unmarked.
                if (toks_[j].kind == TVR_CLOSE && --level < 0) break;
                if (level == 0 && punct(toks_[j], '|')) {
                    closure_pipe_[i] = 1;
                    closure_pipe_[j] = 2;
                    // Resume after the closing `|`. In `|a,|` it follows a comma and would
                    // otherwise be taken for a new opener.
                    i = j;
                    break;
                }
            }
        }
    }

    // Call once per object: the output, stack and counters are not reset. No tokens give an empty
    // string, without a newline.
    std::string run() {
        for (std::size_t i = 0; i < toks_.size(); ++i) token(i);
        if (!out_.empty() && out_.back() != '\n') out_ += '\n';
        return out_;
    }

private:
    struct Group {
        std::uint8_t delim;
        bool attribute;  // the brackets of `#[...]`
        bool broken;     // a brace group laid out over lines
    };

    // Repeated calls collapse into one line break, so `;` followed by a closing `}` leaves no
    // blank line.
    void newline() {
        if (!out_.empty() && out_.back() != '\n') out_ += '\n';
        at_line_start_ = true;
    }

    // Indentation is added only when the line's first token arrives. A `}` that lowers `indent_`
    // beforehand therefore lands at the outer level, and a space due at a line start is dropped.
    void write(const std::string& s, bool space_before) {
        if (at_line_start_) {
            out_.append(4 * indent_, ' ');
            at_line_start_ = false;
        } else if (space_before) {
            out_ += ' ';
        }
        out_ += s;
    }

    bool in_braces() const { return !stack_.empty() && stack_.back().delim == TVR_BRACE; }

    // Whether a space goes between tokens `i - 1` and `i`. Tokens that would
    // lex as one (two words, or two puncts not joint) always keep it.
    bool space_between(std::size_t i) const {
        // The rules run in order and the first match decides, so moving one can change the result
        // of those below it.
        if (i == 0) return false;
        const OutToken& a = toks_[i - 1];
        const OutToken& b = toks_[i];
        // Joint means the next punct belongs to the same operator, or, for `'`, that the
        // lifetime's name follows; a space would split it.
        if (a.kind == TVR_PUNCT && a.flag == 1) return false;
        if (a.kind == TVR_PUNCT && b.kind == TVR_PUNCT) {
            if (closure_pipe_[i - 1] == 1 || closure_pipe_[i] == 2) return false;
            // Gives `&'a` and `<'a`, but `+ 'a`.
            if (punct(b, '\'')) return !(punct(a, '&') || punct(a, '<'));
            // Apart when written together they would be one operator.
            static const char* const ops[] = {"::", "->", "=>", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=",
                                              "*=", "/=", "%=", "^=", "&=", "|=", "<<", ">>", "..", ".=", "//",
                                              "/*", "*/", "<-"};
            // Two closing angles that are not joint stay `> >`: written as `>>` they would lex
            // with the first one joint. A `/` before `/` or `*` would even start a comment.
            std::string pair = a.text + b.text;
            for (const char* op : ops) {
                if (pair == op) return true;
            }
            // A single `:` takes a space, as in `x: &T`. The second half of a `::` is recognised
            // by the joint `:` before it and falls through, which keeps `::<` together.
            if (punct(a, ':') && !(i >= 2 && punct(toks_[i - 2], ':') && toks_[i - 2].flag == 1)) return true;
            // `Vec<T>::new` hugs, but in `impl<T> ::a::B` the path is a separate one and needs the
            // space.
            if (punct(a, '>') && punct(b, ':') && !arrow(i - 1)) return impl_params_close(i - 1);
            return punct(a, ',') || punct(a, ';') || (punct(a, '>') && arrow(i - 1)) || punct(a, '=') ||
                   punct(b, '=') || punct(b, '|') || punct(a, '|');
        }
        if (a.kind == TVR_OPEN && b.kind == TVR_CLOSE) return false;
        // Macro calls: `vec![` and `println!(`.
        if (b.kind == TVR_OPEN && punct(a, '!') && i >= 2 && toks_[i - 2].kind == TVR_IDENT) return false;
        // Use lists: `a::{`.
        if (b.kind == TVR_OPEN && punct(a, ':') && i >= 2 && punct(toks_[i - 2], ':')) return false;
        if (closure_pipe_[i - 1] == 1 || closure_pipe_[i] == 2) return false;
        if (word(a) && word(b)) return true;
        if (a.kind == TVR_OPEN && a.flag != TVR_BRACE) return false;
        if (b.kind == TVR_CLOSE && b.flag != TVR_BRACE) return false;
        if (b.kind == TVR_OPEN && b.flag == TVR_BRACE) return true;
        // `#[...]`, `#![...]`.
        if (b.kind == TVR_OPEN && b.flag == TVR_BRACKET &&
            (punct(a, '#') || (punct(a, '!') && i >= 2 && punct(toks_[i - 2], '#')))) {
            return false;
        }
        if (punct(b, ',') || punct(b, ';') || punct(b, '.') || punct(b, '?') || (punct(b, ':') && b.flag == 0)) {
            return false;
        }
        // `::` hugs a path segment before it and after it.
        if (punct(b, ':') && b.flag == 1) {
            // After a keyword the `::` starts a global path, so `for ::core::X` keeps its space
            // where `core::X` has none.
            return !((a.kind == TVR_IDENT && !is_keyword(a.text)) || a.kind == TVR_CLOSE);
        }
        if (punct(a, ':') && i >= 2 && punct(toks_[i - 2], ':') && toks_[i - 2].flag == 1) return false;
        if (punct(a, '.')) return false;
        // Calls, indexing and generic arguments hug what they follow.
        if ((b.kind == TVR_OPEN || punct(b, '<')) &&
            (a.kind == TVR_IDENT || a.kind == TVR_CLOSE || (punct(a, '>') && !arrow(i - 1)))) {
            // A keyword before a bracket is no call: `match (a, b)` against `f(a, b)`. A `<` hugs
            // even a keyword, as in `impl<T>`. The `>` of an arrow is excluded above, so `-> (A,
            // B)` is spaced.
            return a.kind == TVR_IDENT && b.kind == TVR_OPEN && is_keyword(a.text);
        }
        if (punct(a, '<')) return false;
        if (punct(b, '>') && generic_close(i)) return false;
        if (punct(b, '!') && a.kind == TVR_IDENT && i + 1 < toks_.size() && toks_[i + 1].kind == TVR_OPEN) {
            return false;
        }
        if (unary(i - 1)) return false;
        return true;
    }

    // Whether the `>` at `i` closes the parameters of `impl<...>`.
    bool impl_params_close(std::size_t i) const {
        int angles = 0;
        for (std::size_t j = i; j-- > 0;) {
            if (toks_[j].kind == TVR_OPEN || toks_[j].kind == TVR_CLOSE || punct(toks_[j], ';')) return false;
            if (punct(toks_[j], '>') && !arrow(j)) ++angles;
            if (punct(toks_[j], '<') && angles-- == 0) {
                return j > 0 && toks_[j - 1].kind == TVR_IDENT && toks_[j - 1].text == "impl";
            }
        }
        return false;
    }

    // `->` or `=>` ending at `i`.
    bool arrow(std::size_t i) const {
        return punct(toks_[i], '>') && i > 0 && toks_[i - 1].kind == TVR_PUNCT && toks_[i - 1].flag == 1 &&
               (punct(toks_[i - 1], '-') || punct(toks_[i - 1], '='));
    }

    // Not the full keyword list: these are words after which an operand, pattern or type starts.
    // Adding `pub`, `fn` or `crate` would put spaces into `pub(crate)`, `fn(u8)` or `crate::a`.
    static bool is_keyword(const std::string& s) {
        static const char* const kws[] = {"as",  "dyn", "else", "for",    "if",  "impl",  "in",
                                           "let", "match", "move", "mut", "return", "use", "where", "while"};
        for (const char* k : kws) {
            if (s == k) return true;
        }
        return false;
    }

    // A `>` that closes generic arguments or a qualified path rather than
    // comparing: one with an unmatched `<` before it on the same level.
    bool generic_close(std::size_t i) const {
        if (arrow(i)) return false;
        int level = 0;
        int angles = 0;
        for (std::size_t j = i; j-- > 0;) {
            const OutToken& t = toks_[j];
            if (t.kind == TVR_CLOSE) ++level;
            if (t.kind == TVR_OPEN && level-- == 0) return false;
            if (level != 0) continue;
            if (punct(t, ';')) return false;
            if (punct(t, '>') && !arrow(j)) ++angles;
            if (punct(t, '<') && angles-- == 0) return true;
        }
        return false;
    }

    // `&`, `*`, `!` or `-` used as a prefix operator.
    bool unary(std::size_t i) const {
        const OutToken& t = toks_[i];
        if (!(punct(t, '&') || punct(t, '*') || punct(t, '!') || punct(t, '-'))) return false;
        if (i == 0) return true;
        const OutToken& p = toks_[i - 1];
        if (word(p)) return p.kind == TVR_IDENT && is_keyword(p.text);
        return p.kind != TVR_CLOSE;
    }

    void token(std::size_t i) {
        const OutToken& t = toks_[i];
        switch (t.kind) {
            case TVR_OPEN: {
                const char* open = t.flag == TVR_PAREN ? "(" : t.flag == TVR_BRACKET ? "[" : t.flag == TVR_BRACE ? "{" : "";
                bool attribute = t.flag == TVR_BRACKET && i > 0 && (punct(toks_[i - 1], '#') || punct(toks_[i - 1], '!'));
                // `{}` stays on one line and adds no indentation.
                bool empty = i + 1 < toks_.size() && toks_[i + 1].kind == TVR_CLOSE;
                bool broken = t.flag == TVR_BRACE && !empty;
                write(open, space_between(i));
                stack_.push_back(Group{t.flag, attribute, broken});
                if (broken) {
                    ++indent_;
                    newline();
                }
                return;
            }
            case TVR_CLOSE: {
                const char* close = t.flag == TVR_PAREN ? ")" : t.flag == TVR_BRACKET ? "]" : t.flag == TVR_BRACE ? "}" : "";
                Group g = stack_.empty() ? Group{t.flag, false, false} : stack_.back();
                if (!stack_.empty()) stack_.pop_back();
                if (g.broken) {
                    --indent_;
                    newline();
                }
                write(close, space_between(i) && !g.broken);
                // Keeps `})`, `};`, `}.f()` and `} else` on the brace's line. A `#` is left out
                // because it starts the attribute of what follows.
                bool next_continues = i + 1 < toks_.size() &&
                                      (toks_[i + 1].kind == TVR_CLOSE || (toks_[i + 1].kind == TVR_PUNCT && !punct(toks_[i + 1], '#')) ||
                                       (toks_[i + 1].kind == TVR_IDENT && toks_[i + 1].text == "else"));
                // The group is already popped, so these tests see the one around it. Inside
                // parentheses or brackets no line ends here, which keeps a parameter's attribute
                // beside the parameter.
                if ((g.broken && (stack_.empty() || in_braces()) && !next_continues) ||
                    (g.attribute && (stack_.empty() || in_braces()))) {
                    newline();
                }
                return;
            }
            default: break;
        }
        write(t.text, space_between(i));
        // Outside every group, `<` and `>` delimit generics (an impl header's
        // parameters and arguments): their commas do not end a line. The `>`
        // of `->` is no closing bracket.
        if (stack_.empty() && punct(t, '<')) ++angles_;
        bool arrow = i > 0 && punct(toks_[i - 1], '-') && toks_[i - 1].flag != 0;
        // The check for `angles_ > 0` keeps a stray `>` from wrapping the unsigned counter.
        if (stack_.empty() && punct(t, '>') && !arrow && angles_ > 0) --angles_;
        bool in_generics = stack_.empty() && angles_ > 0;
        // Only the innermost group counts: the `;` of `[u8; 4]` and the commas of a call do not
        // break the line, even within a block.
        if ((punct(t, ';') || (punct(t, ',') && !in_generics)) && (stack_.empty() || in_braces())) newline();
    }

    // Borrowed: the caller's vector must outlive the formatter.
    const std::vector<OutToken>& toks_;
    std::vector<std::uint8_t> closure_pipe_;  // 1: opens closure parameters, 2: closes them
    std::vector<Group> stack_;
    std::string out_;
    bool at_line_start_ = true;
    std::size_t indent_ = 0;  // broken brace groups open
    std::size_t angles_ = 0;  // open `<` outside every group
};

}  // namespace

std::string format_tokens(const std::vector<OutToken>& tokens) { return Formatter(tokens).run(); }

// `popen` is opened for reading here, so the text reaches the command through a temporary file
// redirected to its stdin. `out` is assigned only after every check has passed.
bool rustfmt(const std::string& text, std::string& out) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string path = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/tavrin-expand-XXXXXX";
    // `mkstemp` writes the chosen name over the `XXXXXX` in place, hence a writable,
    // NUL-terminated copy.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    // A short write counts as failure, so a truncated source is never formatted.
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    std::string input(name.data());
    bool ok = false;
    if (written) {
        // The name is ours (mkstemp), but the directory comes from TMPDIR:
        // quote it for the shell.
        std::string quoted = "'";
        // A quote cannot be escaped inside single quotes, so each one closes the string, adds an
        // escaped quote and reopens it: `/tmp/it's` becomes `'/tmp/it'\''s'`.
        for (char c : input) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
        std::string command = "rustfmt --edition 2021 --emit stdout < " + quoted + " 2>/dev/null";
        if (FILE* p = popen(command.c_str(), "r")) {
            std::string formatted;
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) formatted.append(buf, n);
            int status = pclose(p);
            // `popen` can succeed even without the program, since it starts a shell; the shell's
            // nonzero exit status then reports it. Empty output is a failure too, so empty input
            // yields false.
            if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !formatted.empty()) {
                out = std::move(formatted);
                ok = true;
            }
        }
    }
    // Reached whether or not the write or the command succeeded, so the temporary file does not
    // stay behind.
    std::remove(input.c_str());
    return ok;
}

}  // namespace expand
