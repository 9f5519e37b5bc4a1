#pragma once
// The project's one way to fail: the text a report shows and the check it arose
// at, carried as a value to the one place that reports it.
#include <cassert>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <variant>

struct Error
{
	std::string message;
	std::source_location site;
};

// An Error made at the check that calls this.
[[nodiscard]] inline Error fail(std::string message, const std::source_location& site = std::source_location::current())
{
	return { std::move(message), site };
}

// A value, or the Error that kept it from being made.
template <class T>
class [[nodiscard]] Result
{
public:
	Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
	Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

	[[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
	explicit operator bool() const noexcept { return ok(); }

	[[nodiscard]] T& value() & { return std::get<0>(state_); }
	[[nodiscard]] const T& value() const& { return std::get<0>(state_); }
	[[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
	T& operator*() & { return value(); }
	const T& operator*() const& { return value(); }
	T* operator->() { return &value(); }
	const T* operator->() const { return &value(); }

	[[nodiscard]] const Error& error() const& { return std::get<1>(state_); }
	[[nodiscard]] Error&& error() && { return std::get<1>(std::move(state_)); }

private:
	std::variant<T, Error> state_;
};

// Done, or the Error that stopped it.
template <>
class [[nodiscard]] Result<void>
{
public:
	Result() = default;
	Result(Error error) : error_(std::move(error)) {}

	[[nodiscard]] bool ok() const noexcept { return !error_; }
	explicit operator bool() const noexcept { return ok(); }

	[[nodiscard]] const Error& error() const&
	{
		assert(error_);
		return *error_;
	}
	[[nodiscard]] Error&& error() &&
	{
		assert(error_);
		return std::move(*error_);
	}

private:
	std::optional<Error> error_;
};
