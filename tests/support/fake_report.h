#pragma once
// Natively the fatal report throws, so tests can see its message and site.
#include <stdexcept>
#include <string>

struct FatalReport : std::runtime_error
{
	using std::runtime_error::runtime_error;
};
