#include "standin/command_line.h"

#include "standin/transcript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string_view>

namespace command_line
{
	namespace
	{
		// What follows an option's '=': as given, and as UTF-8 ("" without '=').
		struct Value
		{
			std::wstring wide;
			std::string text;
		};

		std::vector<std::string> split(const std::string& text)
		{
			std::vector<std::string> parts;
			std::stringstream stream { text };
			for (std::string part; std::getline(stream, part, ',');) {
				parts.push_back(part);
			}
			return parts;
		}

		std::vector<std::uint32_t> numbers(const std::string& text)
		{
			std::vector<std::uint32_t> values;
			for (const auto& part : split(text)) {
				values.push_back(static_cast<std::uint32_t>(std::stoul(part)));
			}
			return values;
		}

		struct Option
		{
			std::string_view name;
			void (*take)(Options&, const Value&);
		};

		const Option kOptions[] = {
			{ "--plugin", [](Options& o, const Value& v) { o.plugin = v.wide; } },
			{ "--null-load-interface", [](Options& o, const Value&) { o.null_load_interface = true; } },
			{ "--missing", [](Options& o, const Value& v) { o.answers.missing = numbers(v.text); } },
			{ "--version",
			    [](Options& o, const Value& v) {
			        const auto colon = v.text.find(':');
			        const auto pair = numbers(v.text.substr(0, colon) + "," + v.text.substr(colon + 1));
			        o.answers.versions[pair[0]] = pair[1];
			    } },
			{ "--pool-left",
			    [](Options& o, const Value& v) {
			        o.pool_left = std::stoull(v.text);
			        if (*o.pool_left > 0x10000) {
				        std::fprintf(stderr, "--pool-left is at most 65536, the pool's size\n");
				        std::exit(2);
			        }
			    } },
			{ "--refuse-listener", [](Options& o, const Value&) { o.answers.refuse_listener = true; } },
			{ "--preload-twice", [](Options& o, const Value&) { o.preload_twice = true; } },
			{ "--messages", [](Options& o, const Value& v) { o.messages = numbers(v.text); } },
			{ "--boxes", [](Options& o, const Value& v) { o.boxes = split(v.text); } },
			{ "--no-steam", [](Options& o, const Value&) { o.steam = false; } },
			{ "--hammer", [](Options& o, const Value& v) { o.hammer = std::stoi(v.text); } },
			{ "--time", [](Options& o, const Value&) { o.time = true; } },
			{ "--idle", [](Options& o, const Value& v) { o.idle = std::stoi(v.text); } },
			{ "--spawner", [](Options& o, const Value&) { o.spawner = true; } },
			{ "--suspender", [](Options& o, const Value&) { o.suspender = true; } },
			{ "--suspended-thread", [](Options& o, const Value&) { o.suspended_thread = true; } },
			{ "--meet-breakpoints", [](Options& o, const Value&) { o.meet_breakpoints = true; } },
			{ "--foreign-breakpoints",
			    [](Options& o, const Value& v) { o.foreign_site = v.text.empty() ? 1 : std::stoi(v.text); } },
			{ "--own-handler-first", [](Options& o, const Value&) { o.own_handler_first = true; } },
			{ "--refuse-protection",
			    [](Options& o, const Value& v) { o.plugin_calls.refused_protection_site = std::stoi(v.text); } },
			{ "--reprotect-site",
			    [](Options& o, const Value& v) { o.plugin_calls.reprotected_site = std::stoi(v.text); } },
			{ "--refuse-handler", [](Options& o, const Value&) { o.plugin_calls.refused_handler = true; } },
			{ "--record-serialisations",
			    [](Options& o, const Value&) { o.plugin_calls.record_serialisations = true; } },
			{ "--break-site", [](Options& o, const Value& v) { o.break_site = std::stoi(v.text); } },
			{ "--hook-site", [](Options& o, const Value& v) { o.hook_site = std::stoi(v.text); } },
			{ "--retarget-site", [](Options& o, const Value& v) { o.retarget_site = std::stoi(v.text); } },
			{ "--site7-size", [](Options& o, const Value& v) { o.site7_size = std::stoull(v.text); } },
			{ "--unload", [](Options& o, const Value&) { o.unload = true; } },
			{ "--cd", [](Options& o, const Value& v) { o.directory = v.wide; } },
			{ "--sites", [](Options& o, const Value&) { o.print_sites = true; } },
			{ "--write-addrlib", [](Options& o, const Value& v) { o.addrlib_path = v.wide; } },
		};
	}

	Options parse(int argc, wchar_t** argv)
	{
		Options options;
		for (int i = 1; i < argc; ++i) {
			const std::wstring given = argv[i];
			const auto equals = given.find(L'=');
			const auto name = transcript::utf8(given.substr(0, equals));
			const Value value { given.substr(equals + 1),
				equals == std::wstring::npos ? std::string {} : transcript::utf8(given.substr(equals + 1)) };
			const auto option = std::ranges::find(kOptions, name, &Option::name);
			if (option == std::end(kOptions)) {
				std::fprintf(stderr, "unknown option %s\n", name.c_str());
				std::exit(2);
			}
			option->take(options, value);
		}
		return options;
	}
}
