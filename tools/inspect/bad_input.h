#pragma once
// The inspector's failure for a file it cannot read, which the inspection turns into its verdict.
#include <stdexcept>

namespace inspect
{
	// An input the tool cannot inspect; the message is one line that says why.
	struct BadInput : std::runtime_error
	{
		using std::runtime_error::runtime_error;
	};
}
