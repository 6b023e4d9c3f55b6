// Errors that reach users as compile errors, and the result type of every
// fallible constructor.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "syntax/token.hpp"

namespace tavrin {

// One message over a span range of the user's source. The core never
// combines errors: the first one found is the one reported.
struct Error {
    std::string message;
    SpanId start = kCallSite;
    SpanId end = kCallSite;
};

Error error_at(SpanId span, std::string message);
Error error_at(const Token& token, std::string message);
// Over a run of tokens: from the span of the first to the span of the last.
// An empty run falls back to the call site.
Error error_over(TokenRange range, std::string message);

// `::core::compile_error! { "message" }`: the path and `!` carry the start
// span, the braces and the literal the end span, so that the compiler reports
// the message over the whole range.
TokenStream to_compile_error(const Error& error);

// The text of `value` as a Rust string literal, escaped so that it is one
// well-formed literal whatever `value` holds. Invalid UTF-8 becomes U+FFFD.
std::string string_literal(std::string_view value);

// A broken internal invariant. Thrown only by guards that construction rules
// out; the C ABI entry turns it into a failed derive.
class InvariantError : public std::exception {
public:
    explicit InvariantError(std::string what) : what_(std::move(what)) {}
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string what_;
};

// A value or an Error.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const& { return std::get<1>(v_); }
    Error&& error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, Error> v_;
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Status(Unit{}); }

}  // namespace tavrin

// Returns the error of a failed Result from the enclosing function.
#define TVR_TRY(expr)                                         \
    do {                                                      \
        auto&& tvr_try_result_ = (expr);                      \
        if (!tvr_try_result_.ok()) return std::move(tvr_try_result_).error(); \
    } while (0)

// Declares `var` as the value of a Result, or returns its error.
#define TVR_CONCAT_INNER_(a, b) a##b
#define TVR_CONCAT_(a, b) TVR_CONCAT_INNER_(a, b)
#define TVR_ASSIGN(var, expr) TVR_ASSIGN_IMPL_(var, expr, TVR_CONCAT_(tvr_result_, __LINE__))
#define TVR_ASSIGN_IMPL_(var, expr, tmp)                  \
    auto tmp = (expr);                                    \
    if (!tmp.ok()) return std::move(tmp).error();         \
    var = std::move(tmp).value()
