#pragma once
// The fatal report of programs that go on after it (the native tests): it
// throws this, carrying the message, instead of ending the process.
#include <stdexcept>

struct FatalReport : std::runtime_error
{
	using std::runtime_error::runtime_error;
};
