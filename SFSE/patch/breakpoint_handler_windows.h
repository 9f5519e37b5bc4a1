#pragma once
// The process's exception handler while Vantrel writes calls: a thread that meets
// a site's breakpoint waits in it until the call is whole, and a store into the
// code that faults comes back refused.
#include <windows.h>

namespace SFSE
{
	LONG CALLBACK breakpoint_handler(EXCEPTION_POINTERS* exception);
}
