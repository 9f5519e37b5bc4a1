/*
 * Binds interface stores to a fake host and checks what they keep, what they ask for and what they
 * log. Binding reads the plugin's handle and then queries four records by id; a listener is later
 * registered through the messaging record. The fake's functions are static and reach their host
 * through one shared pointer, so the host made last answers every call. The tests bind stores of
 * their own and leave the process-wide one unbound, which two of them rely on.
 */
#include "SFSE/api.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
	using SFSE::MessagingInterface;

	// A host whose load interface hands out the records below and notes every call.
	struct FakeHost
	{
		std::uint32_t handle;
		// Ids that query answers with null, as a host without those records would.
		std::vector<std::uint32_t> missing;
		// What the host returns for a registration: zero refuses, anything else accepts.
		std::uint8_t register_answer = 1;

		SFSE::LoadInterface load {};
		// The versions given here, 1, 1, 2 and 1, are the newest that the store accepts without a
		// warning.
		MessagingInterface messaging { 1, &register_listener };
		SFSE::TrampolineInterface trampoline { 1, nullptr };
		SFSE::MenuInterface menu { 2 };
		SFSE::TaskInterface task { 1 };

		std::vector<std::string> calls;
		struct Registration
		{
			std::uint32_t handle;
			std::string sender;
			MessagingInterface::EventCallback callback;
		};
		std::vector<Registration> registrations;

		// The host's functions take no context: the newest host answers.
		static inline FakeHost* active = nullptr;

		// A new host takes over from one that is still alive, whose functions then answer for the
		// new one.
		explicit FakeHost(std::uint32_t a_handle = 7) : handle(a_handle)
		{
			load.QueryInterface = &query;
			load.GetPluginHandle = &plugin_handle;
			active = this;
		}
		// Clears the pointer even if an older host is still alive, so no host function may be
		// called after this until another host is made.
		~FakeHost() { active = nullptr; }
		FakeHost(const FakeHost&) = delete;

		static void* query(std::uint32_t id)
		{
			// Noted before the id is looked at, so queries for missing records are recorded too.
			active->calls.push_back("query " + std::to_string(id));
			if (std::ranges::find(active->missing, id) != active->missing.end()) {
				return nullptr;
			}
			switch (id) {
			case 1: return &active->messaging;
			case 2: return &active->trampoline;
			case 3: return &active->menu;
			case 4: return &active->task;
			default: return nullptr;
			}
		}

		static std::uint32_t plugin_handle()
		{
			active->calls.push_back("handle");
			return active->handle;
		}

		static std::uint8_t register_listener(
		    std::uint32_t handle, const char* sender, MessagingInterface::EventCallback callback)
		{
			// The name is copied into a string, so the record does not depend on the caller's
			// pointer.
			active->registrations.push_back({ handle, sender, callback });
			return active->register_answer;
		}
	};

	void listener(MessagingInterface::Message*) {}

	const std::string kOutOfDate = "warning: interface definition is out of date";
	const std::string kRefused = "error: Failed to register messaging listener for SFSE";
}

TEST(InterfaceStore, AccessorsGiveTheInitialValuesUntilBound)
{
	// Nothing in the native tests binds the process-wide store.
	EXPECT_EQ(SFSE::plugin_handle(), 0xFFFFFFFFu);
	EXPECT_EQ(SFSE::messaging_interface(), nullptr);
	EXPECT_EQ(SFSE::trampoline_interface(), nullptr);
	EXPECT_EQ(SFSE::menu_interface(), nullptr);
	EXPECT_EQ(SFSE::task_interface(), nullptr);
	EXPECT_FALSE(SFSE::detail::InterfaceStore::get().bound);
}

TEST(InterfaceStore, BindTakesTheHandleThenTheFourRecordsInIdOrder)
{
	FakeHost host;
	SFSE::detail::InterfaceStore store;
	store.bind(&host.load);

	// The whole list is compared, so an extra query, a repeated one or another order fails as
	// well.
	EXPECT_EQ(host.calls, (std::vector<std::string> { "handle", "query 1", "query 2", "query 3", "query 4" }));
	EXPECT_TRUE(store.bound);
	EXPECT_EQ(store.plugin_handle, 7u);
	EXPECT_EQ(store.messaging_interface, &host.messaging);
	EXPECT_EQ(store.trampoline_interface, &host.trampoline);
	EXPECT_EQ(store.menu_interface, &host.menu);
	EXPECT_EQ(store.task_interface, &host.task);
}

TEST(InterfaceStore, ASecondBindKeepsTheFirstHostsValues)
{
	FakeHost first { 1 };
	SFSE::detail::InterfaceStore store;
	store.bind(&first.load);
	// The second host is active from here on, so any call made by the second bind would show in
	// second.calls.
	FakeHost second { 2 };
	store.bind(&second.load);

	EXPECT_TRUE(second.calls.empty());
	EXPECT_EQ(store.plugin_handle, 1u);
	EXPECT_EQ(store.messaging_interface, &first.messaging);
	EXPECT_EQ(store.trampoline_interface, &first.trampoline);
	EXPECT_EQ(store.menu_interface, &first.menu);
	EXPECT_EQ(store.task_interface, &first.task);
}

TEST(InterfaceStore, MissingRecordsStayNullInSilence)
{
	FakeHost host;
	// All four records are absent, yet the handle is still taken and nothing is logged; the
	// absence shows only as null pointers.
	host.missing = { 1, 2, 3, 4 };
	const LogCapture log;
	SFSE::detail::InterfaceStore store;
	store.bind(&host.load);

	EXPECT_TRUE(log.lines().empty());
	EXPECT_EQ(store.plugin_handle, 7u);
	EXPECT_EQ(store.messaging_interface, nullptr);
	EXPECT_EQ(store.trampoline_interface, nullptr);
	EXPECT_EQ(store.menu_interface, nullptr);
	EXPECT_EQ(store.task_interface, nullptr);
}

TEST(InterfaceStore, OnlyARecordNewerThanItsDefinitionIsLoggedAndItIsStillUsed)
{
	struct Case
	{
		std::uint32_t messaging, trampoline, menu, task;
		std::size_t warnings;
	};
	// The first row holds the definitions' own versions. Older records pass in silence, and each
	// newer one adds a warning, so the last row gives four. Its 0xFFFFFFFF must be compared
	// unsigned: as a signed number it would be -1 and pass for old.
	const Case cases[] = {
		{ 1, 1, 2, 1, 0 },
		{ 0, 0, 0, 0, 0 },
		{ 2, 1, 2, 1, 1 },
		{ 1, 1, 3, 1, 1 },
		{ 1, 2, 2, 1, 1 },
		{ 1, 1, 2, 2, 1 },
		{ 1, 1, 1, 0, 0 },
		{ 0xFFFFFFFF, 9, 3, 2, 4 },
	};
	for (const auto& [messaging, trampoline, menu, task, warnings] : cases) {
		SCOPED_TRACE(testing::Message() << messaging << " " << trampoline << " " << menu << " " << task);
		FakeHost host;
		host.messaging.interfaceVersion = messaging;
		host.trampoline.interfaceVersion = trampoline;
		host.menu.interfaceVersion = menu;
		host.task.interfaceVersion = task;
		const LogCapture log;
		SFSE::detail::InterfaceStore store;
		store.bind(&host.load);

		// The parentheses matter: they build as many copies of the line as there are warnings.
		EXPECT_EQ(log.lines(), std::vector<std::string>(warnings, kOutOfDate));
		EXPECT_EQ(store.messaging_interface, &host.messaging);
		EXPECT_EQ(store.trampoline_interface, &host.trampoline);
		EXPECT_EQ(store.menu_interface, &host.menu);
		EXPECT_EQ(store.task_interface, &host.task);
	}
}

TEST(InterfaceStore, ListenerGoesToTheHostWithThePluginsHandle)
{
	FakeHost host { 42 };
	SFSE::detail::InterfaceStore store;
	store.bind(&host.load);
	// The host's answer lives in its low 8 bits, and any non-zero value there is a yes.
	for (const std::uint8_t answer : { 1, 0x80, 0xFF }) {
		host.register_answer = answer;
		const LogCapture log;
		EXPECT_TRUE(store.register_listener("SFSE", &listener)) << int { answer };
		EXPECT_TRUE(log.lines().empty());
	}
	// One registration for each of the three answers, so each call reached the host exactly once.
	ASSERT_EQ(host.registrations.size(), 3u);
	EXPECT_EQ(host.registrations[0].handle, 42u);
	EXPECT_EQ(host.registrations[0].sender, "SFSE");
	EXPECT_EQ(host.registrations[0].callback, &listener);
}

TEST(InterfaceStore, RefusedOrImpossibleRegistrationIsLoggedAsAnError)
{
	FakeHost refusing;
	refusing.register_answer = 0;
	SFSE::detail::InterfaceStore with_messaging;
	with_messaging.bind(&refusing.load);
	{
		const LogCapture log;
		EXPECT_FALSE(with_messaging.register_listener("SFSE", &listener));
		EXPECT_EQ(log.lines(), std::vector<std::string> { kRefused });
	}
	// The host was asked once and its refusal was final: there is no second attempt.
	EXPECT_EQ(refusing.registrations.size(), 1u);

	FakeHost without;
	// Without the messaging record there is no function to call, so registering must fail before
	// it reaches the host, with the same log line as a refusal.
	without.missing = { 1 };
	SFSE::detail::InterfaceStore no_messaging;
	no_messaging.bind(&without.load);
	{
		const LogCapture log;
		EXPECT_FALSE(no_messaging.register_listener("SFSE", &listener));
		EXPECT_EQ(log.lines(), std::vector<std::string> { kRefused });
	}
	{
		// The process-wide store is unbound here: the public entry refuses the same way.
		const LogCapture log;
		EXPECT_FALSE(MessagingInterface::RegisterListener("SFSE", &listener));
		EXPECT_EQ(log.lines(), std::vector<std::string> { kRefused });
	}
}
