#pragma once
// The host's records as the plugin reads them (64-bit Windows layout).
#include <cstddef>
#include <cstdint>

namespace SFSE
{
	struct LoadInterface
	{
		std::byte hostData[0x10];                   // 0x00, not read
		void* (*QueryInterface)(std::uint32_t id);  // 0x10
		std::uint32_t (*GetPluginHandle)();         // 0x18
	};
	static_assert(offsetof(LoadInterface, QueryInterface) == 0x10);
	static_assert(offsetof(LoadInterface, GetPluginHandle) == 0x18);

	struct MessagingInterface
	{
		struct Message
		{
			void* hostData;      // 0x00, not read
			std::uint32_t type;  // 0x08
		};
		static_assert(offsetof(Message, type) == 0x08);

		using EventCallback = void (*)(Message* message);
	};
}
