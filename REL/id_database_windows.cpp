/*
 * Creates the process's one database, after the memory its destructor still uses.
 */
#include "REL/id_database.h"

#include "REL/shared_table_memory_windows.h"

namespace REL
{
	IDDatabase& IDDatabase::get()
	{
		static WindowsSharedTableMemory memory;
		static IDDatabase database { memory, RunningGame::get() };
		return database;
	}
}
