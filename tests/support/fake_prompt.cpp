#include "tests/support/fake_prompt.h"

#include "support/prompt.h"

std::vector<PromptSeen>& prompts_seen()
{
	static std::vector<PromptSeen> seen;
	return seen;
}

void report_error_prompt(std::string_view detail, const std::source_location& site)
{
	prompts_seen().push_back({ std::string { detail }, site.function_name() });
}
