#include "scan.hpp"

#include <utility>

#include "abi.h"

namespace expand {
namespace {

struct DeriveName {
    const char* name;
    std::uint32_t id;
};
constexpr DeriveName kDerives[] = {
    {"Choice", TVR_CHOICE},
    {"Enumerated", TVR_ENUMERATED},
    {"Sequence", TVR_SEQUENCE},
    {"ValueOrd", TVR_VALUE_ORD},
};

// An attribute `#[...]` or `#![...]`: token indices of `#` and of the `]`.
struct Attribute {
    std::size_t hash = 0;
    std::size_t close = 0;
    bool inner = false;
};

// One entry of a `derive(...)` list that names one of the four.
struct OurDerive {
    const DeriveName* derive = nullptr;
    std::size_t path_begin = 0;  // token indices of the path, [begin, end)
    std::size_t path_end = 0;
};

class Scanner {
public:
    explicit Scanner(const SourceFile& file) : toks_(file.tokens) {
        // The matching CLOSE of every OPEN token.
        close_of_.assign(toks_.size(), toks_.size());
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < toks_.size(); ++i) {
            if (toks_[i].kind == TVR_OPEN) {
                open.push_back(i);
            } else if (toks_[i].kind == TVR_CLOSE && !open.empty()) {
                close_of_[open.back()] = i;
                open.pop_back();
            }
        }
    }

    ScanResult run() {
        items(0, toks_.size());
        return std::move(result_);
    }

private:
    bool is_punct(std::size_t i, char c) const {
        return i < toks_.size() && toks_[i].kind == TVR_PUNCT && toks_[i].text.size() == 1 && toks_[i].text[0] == c;
    }
    bool is_ident(std::size_t i, const char* name) const {
        return i < toks_.size() && toks_[i].kind == TVR_IDENT && toks_[i].text == name;
    }
    bool is_any_ident(std::size_t i) const { return i < toks_.size() && toks_[i].kind == TVR_IDENT; }
    bool is_open(std::size_t i, std::uint8_t delim) const {
        return i < toks_.size() && toks_[i].kind == TVR_OPEN && toks_[i].flag == delim;
    }
    // Just past the token tree at `i`, never past `end`.
    std::size_t skip_tree(std::size_t i, std::size_t end) const {
        if (i >= end) return end;
        if (toks_[i].kind == TVR_OPEN) return close_of_[i] < end ? close_of_[i] + 1 : end;
        return i + 1;
    }

    // The items of the file, and of the inline modules in it, in source
    // order. Modules are walked with an explicit stack, so that deep nesting
    // cannot exhaust the thread's stack.
    void items(std::size_t first, std::size_t last) {
        struct Body {
            std::size_t next;  // the next item's first token
            std::size_t end;
            std::size_t module;  // index into modules_, or kNone at the top
        };
        std::vector<Body> bodies{Body{first, last, kNone}};
        while (!bodies.empty()) {
            Body& body = bodies.back();
            if (body.next >= body.end) {
                bodies.pop_back();
                continue;
            }
            std::size_t i = body.next;
            const std::size_t end = body.end;
            std::vector<Attribute> attrs;
            std::size_t item_start = i;
            while (is_punct(i, '#')) {
                bool inner = is_punct(i + 1, '!');
                std::size_t open = i + (inner ? 2 : 1);
                if (open >= end || !is_open(open, TVR_BRACKET)) break;
                std::size_t close = close_of_[open];
                if (close >= end) break;
                attrs.push_back(Attribute{i, close, inner});
                i = close + 1;
            }
            // Inner attributes belong to the module, not to an item.
            if (!attrs.empty() && attrs.back().inner) {
                body.next = i;
                continue;
            }
            std::size_t k = i;
            if (is_ident(k, "pub")) {
                ++k;
                if (is_open(k, TVR_PAREN)) k = skip_tree(k, end);
            }
            std::size_t next;
            if (is_ident(k, "struct") || is_ident(k, "enum") || (is_ident(k, "union") && is_any_ident(k + 1))) {
                next = adt_end(k + 1, end);
                derives(attrs, item_start, k, next, body.module);
                body.next = next > body.next ? next : body.next + 1;
            } else if (is_ident(k, "mod") && is_any_ident(k + 1) && is_open(k + 2, TVR_BRACE) &&
                       close_of_[k + 2] < end) {
                misplaced(attrs, i, close_of_[k + 2] + 1);
                modules_.push_back(Module{body.module, k + 1});
                body.next = close_of_[k + 2] + 1;
                std::size_t inner_begin = k + 3, inner_end = close_of_[k + 2];
                bodies.push_back(Body{inner_begin, inner_end, modules_.size() - 1});  // `body` is stale now
            } else {
                next = other_item_end(k, end);
                misplaced(attrs, i, next);
                body.next = next > body.next ? next : body.next + 1;
            }
        }
    }

    // The end of a struct, enum or union whose name is at `i`: after its
    // brace group, or after the `;` of a tuple or unit struct. Generic
    // parameters are skipped by counting angle brackets.
    std::size_t adt_end(std::size_t i, std::size_t end) const {
        int angles = 0;
        while (i < end) {
            const SourceToken& t = toks_[i];
            if (t.kind == TVR_PUNCT) {
                bool arrow = i > 0 && toks_[i - 1].kind == TVR_PUNCT && toks_[i - 1].flag == 1 &&
                             (toks_[i - 1].text == "-" || toks_[i - 1].text == "=");
                if (t.text == "<") ++angles;
                if (t.text == ">" && !arrow && angles > 0) --angles;
                if (t.text == ";" && angles == 0) return i + 1;
            } else if (t.kind == TVR_OPEN && t.flag == TVR_BRACE && angles == 0) {
                return skip_tree(i, end);
            }
            i = skip_tree(i, end);
        }
        return end;
    }

    // The end of any other item that starts (after attributes and
    // visibility) at `i`: the first `;`, or for items with a body the first
    // brace group. `use`, `const`, `static`, `type` and `extern crate` items
    // may hold braces before their `;`.
    std::size_t other_item_end(std::size_t i, std::size_t end) const {
        bool to_semicolon = is_ident(i, "use") || is_ident(i, "static") || is_ident(i, "type") ||
                            (is_ident(i, "extern") && is_ident(i + 1, "crate")) ||
                            (is_ident(i, "const") && !is_ident(i + 1, "fn") && !is_ident(i + 1, "unsafe") &&
                             !is_ident(i + 1, "async") && !is_ident(i + 1, "extern"));
        while (i < end) {
            if (is_punct(i, ';')) return i + 1;
            if (!to_semicolon && is_open(i, TVR_BRACE)) return skip_tree(i, end);
            i = skip_tree(i, end);
        }
        return end;
    }

    // The comma-separated entries of the list whose OPEN token is at `open`,
    // as token index ranges [first, second).
    std::vector<std::pair<std::size_t, std::size_t>> entries(std::size_t open) const {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        std::size_t list_end = close_of_[open];
        std::size_t i = open + 1;
        while (i < list_end) {
            std::size_t entry = i;
            while (i < list_end && !is_punct(i, ',')) i = skip_tree(i, list_end);
            if (entry < i) out.emplace_back(entry, i);
            if (i < list_end) ++i;  // the comma
        }
        return out;
    }

    // Whether the attribute is `#[derive(...)]`.
    bool is_derive(const Attribute& a) const {
        std::size_t open = a.hash + 1;
        return !a.inner && is_ident(open + 1, "derive") && is_open(open + 2, TVR_PAREN) &&
               close_of_[open + 2] + 1 == a.close;
    }

    // The entries of a `derive(...)` list that name one of the four: a path
    // of `::`-separated identifiers whose last one is the derive's name.
    std::vector<OurDerive> our_derives(const Attribute& a) const {
        std::vector<OurDerive> out;
        if (!is_derive(a)) return out;
        for (auto [begin, end] : entries(a.hash + 3)) {
            bool path = toks_[end - 1].kind == TVR_IDENT;
            for (std::size_t j = begin; j < end; ++j) {
                if (toks_[j].kind != TVR_IDENT && !is_punct(j, ':')) path = false;
            }
            if (!path) continue;
            std::string name = toks_[end - 1].text;
            if (name.compare(0, 2, "r#") == 0) name.erase(0, 2);
            for (const DeriveName& d : kDerives) {
                if (name == d.name) out.push_back(OurDerive{&d, begin, end});
            }
        }
        return out;
    }

    // Records the `derive` attributes naming one of the four on the item at
    // token indices [item, item_end), which is no struct, enum or union.
    void misplaced(const std::vector<Attribute>& attrs, std::size_t item, std::size_t item_end) {
        for (const Attribute& a : attrs) {
            if (!our_derives(a).empty()) {
                Misplaced m{toks_[a.hash].begin, toks_[a.close].end, 0, 0};
                if (item < item_end && item_end <= toks_.size()) {
                    m.item_begin = toks_[item].begin;
                    m.item_end = toks_[item_end - 1].end;
                }
                result_.misplaced.push_back(m);
                remove_attribute(a);
            }
        }
    }

    void remove_attribute(const Attribute& a) {
        result_.removals.push_back(ByteRange{toks_[a.hash].begin, toks_[a.close].end});
    }

    // Cuts our entries out of a `derive(...)` list that names others too:
    // each with the comma after it, the last one with the comma before it.
    void remove_entries(const Attribute& a, const std::vector<OurDerive>& ours) {
        std::size_t list_close = a.close - 1;
        for (const OurDerive& d : ours) {
            ByteRange r{toks_[d.path_begin].begin, toks_[d.path_end - 1].end};
            if (is_punct(d.path_end, ',') && d.path_end < list_close) {
                // Up to the next entry, so that its spacing stays.
                std::size_t next = d.path_end + 1;
                r.end = next < list_close ? toks_[next].begin : toks_[d.path_end].end;
            } else if (d.path_begin > a.hash + 4 && is_punct(d.path_begin - 1, ',')) {
                r.begin = toks_[d.path_begin - 1].begin;
            }
            result_.removals.push_back(r);
        }
    }

    void derives(const std::vector<Attribute>& attrs, std::size_t item_start, std::size_t keyword,
                 std::size_t item_end, std::size_t module_index) {
        std::string name = is_any_ident(keyword + 1) ? toks_[keyword + 1].text : std::string();
        std::string module;
        bool module_known = false;
        for (std::size_t n = 0; n < attrs.size(); ++n) {
            std::vector<OurDerive> ours = our_derives(attrs[n]);
            if (ours.empty()) continue;
            if (!module_known) {
                module = module_path(module_index);
                module_known = true;
            }
            // Every derive attribute up to this one has been expanded and
            // removed by the time these derives run.
            std::vector<bool> dropped(item_end - item_start, false);
            for (std::size_t a = 0; a <= n; ++a) {
                if (!is_derive(attrs[a])) continue;
                for (std::size_t t = attrs[a].hash; t <= attrs[a].close; ++t) dropped[t - item_start] = true;
            }
            std::vector<std::size_t> input;
            for (std::size_t t = item_start; t < item_end; ++t) {
                if (!dropped[t - item_start]) input.push_back(t);
            }
            for (const OurDerive& d : ours) {
                DeriveRequest r;
                r.derive = d.derive->id;
                r.derive_name = d.derive->name;
                for (std::size_t t = d.path_begin; t < d.path_end; ++t) r.derive_path += toks_[t].text;
                r.item_name = name;
                r.module_path = module;
                r.call_site_begin = toks_[d.path_begin].begin;
                r.call_site_end = toks_[d.path_end - 1].end;
                r.input = input;
                r.item_end = toks_[item_end - 1].end;
                result_.requests.push_back(std::move(r));
            }
            if (entries(attrs[n].hash + 3).size() == ours.size()) {
                remove_attribute(attrs[n]);
            } else {
                remove_entries(attrs[n], ours);
            }
        }
    }

    // `a::b` for module `b` in `a`. Paths are built only for items that
    // derive, so that deep nesting costs memory in proportion to its depth.
    std::string module_path(std::size_t m) const {
        std::vector<const std::string*> names;
        for (; m != kNone; m = modules_[m].parent) names.push_back(&toks_[modules_[m].name].text);
        std::string path;
        for (std::size_t n = names.size(); n-- > 0;) {
            if (!path.empty()) path += "::";
            path += *names[n];
        }
        return path;
    }

    struct Module {
        std::size_t parent;  // kNone at the top
        std::size_t name;    // token index of the name
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    const std::vector<SourceToken>& toks_;
    std::vector<Module> modules_;
    std::vector<std::size_t> close_of_;
    ScanResult result_;
};

}  // namespace

ScanResult scan(const SourceFile& file) { return Scanner(file).run(); }

}  // namespace expand
