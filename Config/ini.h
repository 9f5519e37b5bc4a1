#pragma once
// The INI settings file format.
#include "Config/binding_map.h"
#include "Config/ini_store.h"
#include "Config/misspelt_keys.h"
#include "Config/parser.h"
#include "support/error.h"

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace DKUtil::Config::detail
{
	class Ini final : public IParser
	{
	public:
		Ini(std::uint32_t id, std::string full_path, BindingMap& map);
		~Ini() override;

		void Parse(const char* text) override;
		void Generate() override;
		void Write(std::string_view path) override;

		void err_mismatch(
		    std::string_view reason, std::string_view key, std::string_view expected, std::string_view value);

	private:
		// The given text, or the file's, checked and handed to the store.
		Result<void> Load(const char* text);
		// Reported from Parse, which names itself as the failing operation.
		void ReportLoadFailure(
		    std::string_view why, const std::source_location& site = std::source_location::current());
		// The store would merge such a key with the bound one, so it is left out and named.
		void WarnMisspelt(const MisspeltKey& misspelt);

		const std::uint32_t id_;
		const std::string filepath_;
		BindingMap& map_;
		IniStore ini_;
	};
}
