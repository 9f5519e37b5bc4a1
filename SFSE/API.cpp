/*
 * Holds the plugin handle and the host's interface pointers in one process-wide store, which bind
 * fills and the free functions read. Listener registration also passes through the store, because
 * the host call needs both the handle and the messaging record.
 */
#include "SFSE/API.h"

namespace SFSE
{
	namespace detail
	{
		InterfaceStore& InterfaceStore::get() noexcept
		{
			// Constructed on first use; the language makes concurrent first callers wait for that
			// one construction.
			static InterfaceStore store;
			return store;
		}

		void InterfaceStore::bind(const LoadInterface* a_intfc)
		{
			const std::scoped_lock guard { lock };
			// A repeated call returns before asking the host for anything, even if it brings
			// another load interface.
			if (bound) {
				return;
			}
			pluginHandle = a_intfc->GetPluginHandle();
			// In id order, so any warnings are logged in that order too.
			messagingInterface = QueryInterface<MessagingInterface>(a_intfc, LoadInterface::kMessaging);
			trampolineInterface = QueryInterface<TrampolineInterface>(a_intfc, LoadInterface::kTrampoline);
			menuInterface = QueryInterface<MenuInterface>(a_intfc, LoadInterface::kMenu);
			taskInterface = QueryInterface<TaskInterface>(a_intfc, LoadInterface::kTask);
			// Set last: if something above throws, the store still counts as unbound and a later
			// call fills it again.
			bound = true;
		}

		bool InterfaceStore::register_listener(const char* a_sender, MessagingInterface::EventCallback a_callback) const
		{
			// A missing messaging record short-circuits to false, so it is logged and returned
			// just like a refusal by the host.
			const bool accepted =
			    messagingInterface && messagingInterface->HostRegisterListener(pluginHandle, a_sender, a_callback) != 0;
			if (!accepted) {
				vlog::error("Failed to register messaging listener for {}", a_sender);
			}
			return accepted;
		}
	}

	bool MessagingInterface::RegisterListener(const char* sender, EventCallback callback)
	{
		return detail::InterfaceStore::get().register_listener(sender, callback);
	}

	std::uint32_t plugin_handle() noexcept
	{
		return detail::InterfaceStore::get().pluginHandle;
	}

	const MessagingInterface* messaging_interface() noexcept
	{
		return detail::InterfaceStore::get().messagingInterface;
	}

	const TrampolineInterface* trampoline_interface() noexcept
	{
		return detail::InterfaceStore::get().trampolineInterface;
	}

	const MenuInterface* menu_interface() noexcept
	{
		return detail::InterfaceStore::get().menuInterface;
	}

	const TaskInterface* task_interface() noexcept
	{
		return detail::InterfaceStore::get().taskInterface;
	}
}
