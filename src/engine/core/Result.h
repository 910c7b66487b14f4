/*
 * Carries either a value or an error text in one return object, so a caller tests it before
 * reading the value. Both constructors convert implicitly, which lets a function return a plain
 * value or Fail(...) directly. The void form stores just an optional failure, so an empty one
 * means success.
 */
#pragma once
// Failures are values at every boundary: a Result holds either a value or an error text.

#include <optional>
#include <string>
#include <utility>
#include <variant>

struct Failure {
    std::string message;
};

// Makes a failure that converts to any Result<T>.
inline Failure Fail(std::string message) { return Failure{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state(std::in_place_index<1>, std::move(failure)) {}

    bool IsOk() const { return state.index() == 0; }
    explicit operator bool() const { return IsOk(); }

    // Throws std::bad_variant_access when the result holds a failure, so test IsOk first;
    // operator* and operator-> go through here as well.
    T& Value() & { return std::get<0>(state); }
    const T& Value() const& { return std::get<0>(state); }
    T&& Value() && { return std::get<0>(std::move(state)); }
    T ValueOr(T fallback) const { return IsOk() ? std::get<0>(state) : std::move(fallback); }

    // The error text; empty for a success.
    const std::string& Error() const {
        // A static string gives the returned reference something that outlives the call.
        static const std::string none;
        return IsOk() ? none : std::get<1>(state).message;
    }
    Failure TakeFailure() const { return std::get<1>(state); }

    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() { return Value(); }
    const T& operator*() const { return Value(); }

private:
    std::variant<T, Failure> state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure error) : failure(std::move(error)) {}
    static Result Ok() { return {}; }

    bool IsOk() const { return !failure.has_value(); }
    explicit operator bool() const { return IsOk(); }
    const std::string& Error() const {
        static const std::string none;
        return failure ? failure->message : none;
    }
    // Requires a failure: dereferencing an empty optional is undefined.
    Failure TakeFailure() const { return *failure; }

private:
    std::optional<Failure> failure;
};

using Status = Result<void>;
