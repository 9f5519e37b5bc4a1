#pragma once
// The ProductVersion text of a PE file's version resource, from its US English
// Unicode string table (040904B0), as the version functions of Windows find it.
#include "REL/pe_image.h"

#include <optional>
#include <string>

namespace tools
{
	struct VersionResource
	{
		bool present = false;                           // the file has a version resource
		std::optional<std::u16string> product_version;  // its text, up to the first zero
	};

	// Malformed resource data counts as missing, as it does for Windows.
	VersionResource read_version_resource(const REL::PeImage& image);
}
