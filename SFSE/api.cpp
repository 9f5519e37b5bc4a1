/*
 * Connects the plugin to its host: bind copies the handle and four interface records into a single
 * shared store, and the accessors below hand them out. The records stay the host's property; the
 * store only keeps pointers to them. RegisterListener ignores the object it is called on and uses
 * the stored messaging record.
 */
#include "SFSE/api.h"

namespace SFSE
{
	namespace detail
	{
		InterfaceStore& InterfaceStore::get() noexcept
		{
			static InterfaceStore store;
			return store;
		}

		void InterfaceStore::bind(const LoadInterface* a_intfc)
		{
			// Makes testing and filling one step, so of two competing calls one binds and the
			// other finds the store bound.
			const std::scoped_lock guard { lock };
			if (bound) {
				return;
			}
			plugin_handle = a_intfc->GetPluginHandle();
			// In id order, so any warnings are logged in that order too.
			messaging_interface = QueryInterface<MessagingInterface>(a_intfc, LoadInterface::kMessaging);
			// A null answer is stored as it is, so callers of the accessors have to check for it
			// even after binding.
			trampoline_interface = QueryInterface<TrampolineInterface>(a_intfc, LoadInterface::kTrampoline);
			menu_interface = QueryInterface<MenuInterface>(a_intfc, LoadInterface::kMenu);
			task_interface = QueryInterface<TaskInterface>(a_intfc, LoadInterface::kTask);
			bound = true;
		}

		bool InterfaceStore::register_listener(const char* a_sender, MessagingInterface::EventCallback a_callback) const
		{
			// The handle tells the host which plugin is listening, so registration can only
			// succeed after bind; before that the record is null and the result is false.
			const bool accepted = messaging_interface &&
			                      messaging_interface->HostRegisterListener(plugin_handle, a_sender, a_callback) != 0;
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
		return detail::InterfaceStore::get().plugin_handle;
	}

	const MessagingInterface* messaging_interface() noexcept
	{
		return detail::InterfaceStore::get().messaging_interface;
	}

	const TrampolineInterface* trampoline_interface() noexcept
	{
		return detail::InterfaceStore::get().trampoline_interface;
	}

	const MenuInterface* menu_interface() noexcept
	{
		return detail::InterfaceStore::get().menu_interface;
	}

	const TaskInterface* task_interface() noexcept
	{
		return detail::InterfaceStore::get().task_interface;
	}
}
