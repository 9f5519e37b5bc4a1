#pragma once
// A fatal report raised as an exception by code that holds what other
// processes wait for: the catch site shows it once the scopes in between have
// let go, so nothing waits on the box.
#include <source_location>
#include <string>
#include <utility>

struct DeferredReport
{
	explicit DeferredReport(std::string text, const std::source_location& where = std::source_location::current()) :
	    message(std::move(text)),
	    site(where)
	{
	}

	std::string message;
	std::source_location site;
};
