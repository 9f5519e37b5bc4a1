#include "standin/plugin_calls.h"

#include "standin/game.h"
#include "standin/imports.h"
#include "standin/transcript.h"

#include <atomic>
#include <cstdint>

namespace plugin_calls
{
	namespace
	{
		Refusals refused;

		using AddHandler = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
		AddHandler system_add_handler = nullptr;
		constexpr int kMostHandlers = 8;
		ULONG handler_first[kMostHandlers];
		std::atomic<int> handlers { 0 };

		using Protect = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD, PDWORD);
		Protect system_protect = nullptr;

		PVOID WINAPI add_handler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler)
		{
			if (const int n = handlers.load(); n < kMostHandlers) {
				handler_first[n] = first;
				handlers = n + 1;
			}
			if (refused.handler) {
				SetLastError(ERROR_NOT_ENOUGH_MEMORY);
				return nullptr;
			}
			return system_add_handler(first, handler);
		}

		BOOL WINAPI protect(LPVOID address, SIZE_T size, DWORD protection, PDWORD previous)
		{
			if (refused.protection_site) {
				const auto site = reinterpret_cast<std::uintptr_t>(game::site(refused.protection_site).call);
				const auto start = reinterpret_cast<std::uintptr_t>(address);
				if (protection == PAGE_EXECUTE_READWRITE && start < site + 5 && site < start + size) {
					SetLastError(ERROR_ACCESS_DENIED);
					return FALSE;
				}
			}
			return system_protect(address, size, protection, previous);
		}
	}

	void watch(HMODULE plugin, const Refusals& refusals)
	{
		refused = refusals;
		system_add_handler = imports::replace(plugin, "AddVectoredExceptionHandler", &add_handler);
		system_protect = imports::replace(plugin, "VirtualProtect", &protect);
		if (!system_add_handler || !system_protect) {
			transcript::note("plugin's imports: not found");
		}
	}

	void note()
	{
		for (int i = 0; i < handlers.load(); ++i) {
			transcript::note("plugin's exception handler: first={}", handler_first[i]);
		}
	}
}
