// The parsed view of the item a derive is applied to, and its parser.
//
// Every element views its own tokens in the input, spans included, so that
// what is spliced into generated code points back into the user's
// declaration. The views are into the tokens handed to `parse_item`, which
// must outlive the item and every model built from it (the input outlives
// the derive call).
#pragma once

#include <optional>
#include <string>

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace tavrin {

enum class AttrStyle { Path, NameValue, List };

// One outer attribute, `#[...]`.
struct Attribute {
    TokenRange tokens;  // the whole attribute, from `#` to `]`
    TokenRange path;    // e.g. `asn1`, `other::asn1`
    AttrStyle style = AttrStyle::Path;
    // List: the group's delimiter and contents; NameValue: the tokens after `=`.
    Delim delim = Delim::Paren;
    TokenRange args;
    SpanId args_end = kCallSite;  // List: the span of the closing delimiter

    // True when the path is exactly the single identifier `name`.
    bool path_is(std::string_view name) const;
    TokenRange range() const { return tokens; }
};

// The outer attributes of one element, in order: a view of those that its
// DeriveItem keeps (or of a vector, which must outlive the view).
class AttrList {
public:
    AttrList() = default;
    AttrList(const Attribute* begin, const Attribute* end) : begin_(begin), end_(end) {}
    AttrList(const Vec<Attribute>& attrs) : begin_(attrs.data()), end_(attrs.data() + attrs.size()) {}

    const Attribute* begin() const { return begin_; }
    const Attribute* end() const { return end_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
    bool empty() const { return begin_ == end_; }
    const Attribute& operator[](std::size_t i) const { return begin_[i]; }

private:
    const Attribute* begin_ = nullptr;
    const Attribute* end_ = nullptr;
};

struct Field {
    AttrList attrs;
    TokenRange vis;
    std::optional<Token> ident;  // absent for the fields of tuple structs and variants
    TokenRange ty;
    TokenRange tokens;  // the whole field, from its first token to the last token of its type
};

enum class FieldsStyle { Named, Unnamed, Unit };

struct Fields {
    FieldsStyle style = FieldsStyle::Unit;
    Vec<Field> fields;
};

struct Variant {
    AttrList attrs;
    Token ident;
    Fields fields;
    std::optional<TokenRange> discriminant;  // the expression after `=`
    TokenRange tokens;  // the whole variant, from its first attribute to its discriminant
};

enum class GenericKind { Lifetime, Type, Const };

struct GenericParam {
    GenericKind kind = GenericKind::Type;
    TokenStream attrs;            // its attributes, as written
    TokenStream name;             // the lifetime (`'` and identifier) or the identifier
    TokenStream colon;            // the `:` if written
    TokenStream bounds;           // Lifetime/Type: bounds as written; Const: the type
    TokenStream const_kw;         // Const: `const`
    TokenStream default_value;    // the tokens after `=`, if any
    std::optional<Token> comma;   // the comma written after the parameter
};

struct Generics {
    std::optional<Token> lt;  // the declaration's own `<` and `>`, when written
    std::optional<Token> gt;
    Vec<GenericParam> params;
    std::optional<Token> where_kw;
    TokenStream where_predicates;  // with their commas as written

    // The first lifetime parameter, if any.
    const GenericParam* first_lifetime() const;
};

enum class ItemKind { Struct, Enum, Union };

struct DeriveItem {
    AttrList attrs;
    TokenRange vis;
    ItemKind kind = ItemKind::Struct;
    Token ident;
    Generics generics;
    Fields fields;                  // Struct and Union
    Vec<Variant> variants;  // Enum
    // Every outer attribute of the item, its fields and its variants, which
    // their lists view: one allocation for all of them. A moved item keeps
    // it (and the views stay valid); a copy would not, so there is none.
    Vec<Attribute> attribute_store;

    DeriveItem() = default;
    DeriveItem(DeriveItem&&) = default;
    DeriveItem& operator=(DeriveItem&&) = default;
    DeriveItem(const DeriveItem&) = delete;
    DeriveItem& operator=(const DeriveItem&) = delete;
};

// Parses the tokens the compiler hands to a derive: one struct, enum or union
// declaration and nothing after it.
Result<DeriveItem> parse_item(const TokenStream& input);

// Parses one outer attribute at `*pos` (which must be `#`), advancing `*pos`.
Result<Attribute> parse_attribute(const Token** pos, const Token* end);

// A lifetime parameter with no attributes and no bounds.
GenericParam lifetime_param(const TokenStream& lifetime);

}  // namespace tavrin
