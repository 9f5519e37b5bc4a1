#pragma once
// The plugin's binding to the host: the handle and the four interface records,
// stored once per process at preload and read through the accessors.
#include "SFSE/interfaces.h"
#include "support/log.h"

#include <cstdint>
#include <mutex>

namespace SFSE
{
	// Ends the process through the fatal report when the load interface is null.
	// Starts the host-side log, builds the game module's descriptor and, on the
	// first call only, stores the handle and the interface records.
	void Init(const LoadInterface* a_intfc, bool a_log = true) noexcept;

	// Read without the store's lock: the host finishes preload before anything
	// else runs. 0xFFFFFFFF and nulls until SFSE::Init has run.
	std::uint32_t plugin_handle() noexcept;
	const MessagingInterface* messaging_interface() noexcept;
	const TrampolineInterface* trampoline_interface() noexcept;
	const MenuInterface* menu_interface() noexcept;
	const TaskInterface* task_interface() noexcept;

	namespace detail
	{
		// The host's record for an id, or null; a record newer than T is used as T and logged.
		template <class T>
		const T* QueryInterface(const LoadInterface* a_intfc, std::uint32_t a_id)
		{
			const auto record = static_cast<const T*>(a_intfc->QueryInterface(a_id));
			if (record && record->interfaceVersion > T::kVersion) {
				vlog::warn("interface definition is out of date");
			}
			return record;
		}

		struct InterfaceStore
		{
			std::uint32_t plugin_handle { 0xFFFFFFFF };
			const TrampolineInterface* trampoline_interface { nullptr };
			const MessagingInterface* messaging_interface { nullptr };
			const MenuInterface* menu_interface { nullptr };
			const TaskInterface* task_interface { nullptr };
			std::mutex lock;
			bool bound { false };

			// The process-wide store.
			static InterfaceStore& get() noexcept;

			// Takes the handle and the records from the host; once bound, the store never changes.
			void bind(const LoadInterface* a_intfc);

			bool register_listener(const char* a_sender, MessagingInterface::EventCallback a_callback) const;
		};
	}
}
