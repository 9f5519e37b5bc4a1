#include "SFSE/api.h"
#include "SFSE/trampoline.h"

namespace SFSE
{
	void alloc_trampoline(std::size_t size)
	{
		auto& trampoline = default_trampoline();
		if (const auto host = trampoline_interface()) {
			if (const auto memory = host->AllocateFromBranchPool(plugin_handle(), size)) {
				// The host's pool stays the host's: no deleter.
				trampoline.set_memory(memory, size, {});
				return;
			}
		}
		trampoline.create(size);
	}
}
