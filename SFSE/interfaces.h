#pragma once
// The host's records as the plugin reads them (64-bit Windows layout). Each
// record's kVersion is the newest layout these definitions describe.
#include <cstddef>
#include <cstdint>

namespace SFSE
{
	struct LoadInterface
	{
		// Ids for QueryInterface.
		enum : std::uint32_t
		{
			kMessaging = 1,
			kTrampoline = 2,
			kMenu = 3,
			kTask = 4
		};

		std::byte hostData[0x10];                   // 0x00, not read
		void* (*QueryInterface)(std::uint32_t id);  // 0x10, the record for an id, or null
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

		static constexpr std::uint32_t kVersion = 1;

		// Registers the listener with the host for this plugin's handle. A host
		// without a messaging interface counts as refusing; a refusal is logged.
		static bool RegisterListener(const char* sender, EventCallback callback);

		std::uint32_t interfaceVersion;  // 0x00
		// 0x08; the host answers in the low 8 bits, non-zero for success.
		std::uint8_t (*HostRegisterListener)(std::uint32_t handle, const char* sender, EventCallback callback);
	};
	static_assert(offsetof(MessagingInterface, interfaceVersion) == 0x00);
	static_assert(offsetof(MessagingInterface, HostRegisterListener) == 0x08);

	struct TrampolineInterface
	{
		static constexpr std::uint32_t kVersion = 1;

		std::uint32_t interfaceVersion;  // 0x00
		// 0x08; the pool is shared by all plugins, and one it cannot serve ends the asking plugin's load.
		void* (*AllocateFromBranchPool)(std::uint32_t handle, std::uint64_t size);
	};
	static_assert(offsetof(TrampolineInterface, interfaceVersion) == 0x00);
	static_assert(offsetof(TrampolineInterface, AllocateFromBranchPool) == 0x08);

	struct MenuInterface
	{
		static constexpr std::uint32_t kVersion = 2;

		std::uint32_t interfaceVersion;  // 0x00
	};
	static_assert(offsetof(MenuInterface, interfaceVersion) == 0x00);

	struct TaskInterface
	{
		static constexpr std::uint32_t kVersion = 1;

		std::uint32_t interfaceVersion;  // 0x00
	};
	static_assert(offsetof(TaskInterface, interfaceVersion) == 0x00);
}
