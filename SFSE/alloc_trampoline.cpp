#include "REL/module.h"
#include "SFSE/default_trampoline.h"

namespace SFSE
{
	void alloc_trampoline(std::size_t size)
	{
		// Never the host's branch pool: a pool that earlier plugins have filled stops
		// the game inside the asking plugin's load, instead of answering null. The
		// block is looked for from just past the game's executable code.
		const auto& code = REL::Module::get().segment(REL::SegmentKind::text_exec);
		default_trampoline().create(size, code.address + code.size);
	}
}
