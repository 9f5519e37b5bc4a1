#pragma once
// What a porter reads in the stand-in's code: that each address library entry
// is a function's start with unwind data, and each site lies in one of its
// function's parts (the function's own unwind entry or one chained to it).
#include <string>

namespace function_parts
{
	// Empty when all of that holds; else the first entry or site that breaks it.
	std::string fault();
}
