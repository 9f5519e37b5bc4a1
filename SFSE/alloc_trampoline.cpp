#include "SFSE/patch/trampoline.h"

namespace SFSE
{
	void alloc_trampoline(std::size_t size)
	{
		// Never the host's branch pool: a pool that earlier plugins have filled stops
		// the game inside the asking plugin's load, instead of answering null.
		default_trampoline().create(size);
	}
}
