// Errors that reach users as compile errors, and the result type of every
// fallible constructor.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <new>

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

// Throws InvariantError: a Result was read as what it does not hold. Out of
// line, so that the many reads of results stay a test and a call.
[[noreturn]] void result_misread();

// A value or an Error. A tagged union rather than std::variant: every
// fallible constructor instantiates it, and it should cost the compiler (and
// the program) no more than the two members it holds.
template <typename T>
class [[nodiscard]] Result {
public:
    // A value is moved (or copied) straight into place, not through a
    // parameter of its own.
    Result(T&& value) : ok_(true) { new (&value_) T(std::move(value)); }
    Result(const T& value) : ok_(true) { new (&value_) T(value); }
    Result(Error&& error) : ok_(false) { new (&error_) Error(std::move(error)); }
    Result(const Error& error) : ok_(false) { new (&error_) Error(error); }
    Result(Result&& other) noexcept : ok_(other.ok_) {
        if (ok_) {
            new (&value_) T(std::move(other.value_));
        } else {
            new (&error_) Error(std::move(other.error_));
        }
    }
    Result(const Result& other) : ok_(other.ok_) {
        if (ok_) {
            new (&value_) T(other.value_);
        } else {
            new (&error_) Error(other.error_);
        }
    }
    Result& operator=(Result other) noexcept {
        destroy();
        ok_ = other.ok_;
        if (ok_) {
            new (&value_) T(std::move(other.value_));
        } else {
            new (&error_) Error(std::move(other.error_));
        }
        return *this;
    }
    ~Result() { destroy(); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }

    // Reading the member that is not there is a bug of the core.
    T& value() & { return check(ok_), value_; }
    const T& value() const& { return check(ok_), value_; }
    T&& value() && { return check(ok_), std::move(value_); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const& { return check(!ok_), error_; }
    Error&& error() && { return check(!ok_), std::move(error_); }

private:
    static void check(bool present) {
        if (!present) result_misread();
    }
    void destroy() {
        if (ok_) {
            value_.~T();
        } else {
            error_.~Error();
        }
    }

    bool ok_;
    union {
        T value_;
        Error error_;
    };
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
