// A plugin that meets the host in one of the ways the real host punishes,
// chosen at build time; the stand-in host's own tests load it in Vantrel's place.
#include "SFSE/interfaces.h"
#include "SFSE/plugin_version_data.h"

extern "C" __declspec(dllexport) const SFSE::PluginVersionData SFSEPlugin_Version {};

#if defined(PROBE_FAULTS_IN_PRELOAD)
namespace
{
	// Left as a plugin's abandoned frames may leave them, so only a host that
	// brings back its own callee-saved registers goes on.
	[[gnu::noinline]] void fault_with_registers_spoilt()
	{
		static volatile int* volatile nowhere = nullptr;
		asm volatile("mov $0xBAD1, %%rbx\n\tmov $0xBAD2, %%rsi\n\tmov $0xBAD3, %%rdi\n\tmov $0xBAD4, %%r12\n\t"
		             "mov $0xBAD5, %%r13\n\tmov $0xBAD6, %%r14\n\tmov $0xBAD7, %%r15\n\tpcmpeqd %%xmm6, %%xmm6\n\t"
		             "pcmpeqd %%xmm15, %%xmm15" ::
		                 : "rbx", "rsi", "rdi", "r12", "r13", "r14", "r15", "xmm6", "xmm15");
		*nowhere = 1;
	}
}
#endif

extern "C" __declspec(dllexport) bool SFSEPlugin_Preload(const SFSE::LoadInterface*) noexcept
{
#if defined(PROBE_FAULTS_IN_PRELOAD)
	fault_with_registers_spoilt();
#endif
#if defined(PROBE_ANSWERS_FALSE)
	return false;
#else
	return true;
#endif
}

extern "C" __declspec(dllexport) bool SFSEPlugin_Load([[maybe_unused]] const SFSE::LoadInterface* a_sfse) noexcept
{
#if defined(PROBE_ASKS_TOO_MUCH)
	// One byte more than the whole pool.
	const auto trampoline =
	    static_cast<const SFSE::TrampolineInterface*>(a_sfse->QueryInterface(SFSE::LoadInterface::kTrampoline));
	trampoline->AllocateFromBranchPool(a_sfse->GetPluginHandle(), 0x10001);
#endif
	return true;
}
