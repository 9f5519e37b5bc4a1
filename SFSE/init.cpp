#include "REL/module.h"
#include "SFSE/api.h"
#include "SFSE/default_log.h"
#include "support/report.h"

namespace SFSE
{
	// The flag is part of the host library's signature; the binding is the same either way.
	void Init(const LoadInterface* a_intfc, bool) noexcept
	{
		if (!a_intfc) {
			report_and_terminate("interface is null");
		}
		log::install_default_log();
		REL::Module::get();
		detail::InterfaceStore::get().bind(a_intfc);
	}
}
