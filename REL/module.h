#pragma once
// The game module: its base, segments, version and file name.
#include "REL/segment.h"
#include "REL/version.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace REL
{
	// A loaded module: its base, its segments, and the product version and path
	// of the process's executable. One descriptor per base for the life of the
	// process; the first request for a base builds it, and that must not run
	// alongside any other request.
	class Module
	{
		struct Key
		{
			explicit Key() = default;
		};

	public:
		// Only the registry builds descriptors.
		Module(Key, std::uint64_t base);
		Module(const Module&) = delete;
		Module& operator=(const Module&) = delete;

		// The descriptor of the module at the handle; flag bits in its two lowest bits are ignored.
		static const Module& get(const void* handle);
		// The game: the process's main executable.
		static const Module& get();

		[[nodiscard]] std::uint64_t base() const noexcept { return base_; }
		[[nodiscard]] const ModuleSegment& segment(SegmentKind kind) const noexcept
		{
			return segments_[static_cast<std::size_t>(kind)];
		}
		[[nodiscard]] const Version& version() const noexcept { return version_; }
		[[nodiscard]] const std::wstring& filename() const noexcept { return filename_; }

	private:
		std::uint64_t base_ { 0 };
		Segments segments_ {};
		Version version_ {};
		std::wstring filename_;
	};

	// The readable bytes that start at the base of a mapped module: its headers'
	// pages at least, however long the loader made them; none if nothing is
	// mapped there.
	std::span<const std::byte> mapped_headers(std::uint64_t base);

	// The full path of the process's main executable, at most 261 characters,
	// or "[ProcessHost]". The view is valid until the next call.
	std::wstring_view process_host_name();

	// The US English ProductVersion of a file; no value if it has none or it is not a version.
	std::optional<Version> read_product_version(const std::wstring& path);
}
