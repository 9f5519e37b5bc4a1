#include "tests/wine/long_path_process.h"

#include <winternl.h>

#include <cstddef>

namespace harness
{
	namespace
	{
		// RTL_USER_PROCESS_INFORMATION on x64:
		// 00 Length | 08 Process | 10 Thread | 18 ClientId (16) | 28 ImageInformation (0x40)
		struct ProcessInformation
		{
			ULONG length;
			HANDLE process;
			HANDLE thread;
			CLIENT_ID client_id;
			std::byte image_information[0x40];
		};
		static_assert(offsetof(ProcessInformation, process) == 0x08);
		static_assert(offsetof(ProcessInformation, thread) == 0x10);
		static_assert(offsetof(ProcessInformation, image_information) == 0x28);
		static_assert(sizeof(ProcessInformation) == 0x68);

		using CreateParameters = NTSTATUS(NTAPI*)(RTL_USER_PROCESS_PARAMETERS**, const UNICODE_STRING* image,
		    const UNICODE_STRING* dll_path, const UNICODE_STRING* directory, const UNICODE_STRING* command,
		    void* environment, const UNICODE_STRING* title, const UNICODE_STRING* desktop, const UNICODE_STRING* shell,
		    const UNICODE_STRING* runtime, ULONG flags);
		using DestroyParameters = NTSTATUS(NTAPI*)(RTL_USER_PROCESS_PARAMETERS*);
		using CreateUserProcess = NTSTATUS(NTAPI*)(UNICODE_STRING* nt_image, ULONG attributes,
		    RTL_USER_PROCESS_PARAMETERS*, void* process_security, void* thread_security, HANDLE parent,
		    BOOLEAN inherit_handles, HANDLE debug_port, HANDLE token, ProcessInformation*);
		constexpr ULONG kParametersNormalized = 1;

		UNICODE_STRING counted(const std::wstring& text)
		{
			const auto bytes = static_cast<USHORT>(text.size() * sizeof(wchar_t));
			return { bytes, static_cast<USHORT>(bytes + sizeof(wchar_t)), const_cast<wchar_t*>(text.c_str()) };
		}

		template <class Function>
		Function ntdll(const char* name)
		{
			// Through void*, since FARPROC's own type says nothing about the export's.
			return reinterpret_cast<Function>(
			    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
		}
	}

	HANDLE start_long_path_process(
	    const std::filesystem::path& program, const std::wstring& command, const std::filesystem::path& directory)
	{
		const std::wstring image = program.wstring();
		const std::wstring nt_image = L"\\??\\" + image;
		const std::wstring folder = (directory / L"").wstring();
		auto image_text = counted(image);
		auto nt_image_text = counted(nt_image);
		auto folder_text = counted(folder);
		auto command_text = counted(command);

		RTL_USER_PROCESS_PARAMETERS* parameters = nullptr;
		NTSTATUS status = ntdll<CreateParameters>("RtlCreateProcessParametersEx")(&parameters, &image_text, nullptr,
		    &folder_text, &command_text, nullptr, nullptr, nullptr, nullptr, nullptr, kParametersNormalized);
		ProcessInformation started {};
		started.length = sizeof started;
		if (status == 0) {
			status = ntdll<CreateUserProcess>("RtlCreateUserProcess")(&nt_image_text, OBJ_CASE_INSENSITIVE, parameters,
			    nullptr, nullptr, nullptr, FALSE, nullptr, nullptr, &started);
			ntdll<DestroyParameters>("RtlDestroyProcessParameters")(parameters);
		}
		if (status != 0) {
			SetLastError(static_cast<DWORD>(status));
			return nullptr;
		}
		// The first thread starts suspended.
		ResumeThread(started.thread);
		CloseHandle(started.thread);
		return started.process;
	}
}
