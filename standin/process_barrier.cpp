#include "standin/process_barrier.h"

#include "standin/imports.h"

#include <atomic>

namespace process_barrier
{
	namespace
	{
		using Serialise = void(WINAPI*)();
		Serialise system_serialise = nullptr;

		// A protection change of a page that is present and dirty makes the kernel flush
		// its mapping on every processor that may hold it: those running the process's
		// threads, each by an interrupt.
		void WINAPI serialise()
		{
			static const auto page =
			    static_cast<std::atomic<int>*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
			DWORD previous;
			VirtualProtect(page, 4096, PAGE_READWRITE, &previous);
			page->fetch_add(1);
			VirtualProtect(page, 4096, PAGE_NOACCESS, &previous);
			system_serialise();
		}
	}

	bool serve(HMODULE module)
	{
		const auto previous = imports::replace(module, "FlushProcessWriteBuffers", &serialise);
		if (previous && previous != &serialise) {
			system_serialise = previous;
		}
		return previous;
	}
}
