// A second plugin's copy of the address library code: each file name loaded
// is one more IDDatabase in the process, sharing the named table.
#include "REL/id_database.h"

extern "C" __declspec(dllexport) std::uint64_t probe_id2offset(std::uint64_t id)
{
	return REL::IDDatabase::get().id2offset(id);
}
