# The Windows target must not see /usr/include as a whole: only the header-only
# libraries we use, through a folder of links made in the build tree.
set(VANTREL_HEADER_LINKS ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${VANTREL_HEADER_LINKS})
foreach(entry spdlog fmt SimpleIni.h nlohmann)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${VANTREL_HEADER_LINKS}/${entry} SYMBOLIC)
endforeach()

add_library(system_headers INTERFACE)
target_include_directories(system_headers SYSTEM INTERFACE ${VANTREL_HEADER_LINKS})
# Header-only fmt everywhere; spdlog is only included by the log bridge and setups.
target_compile_definitions(system_headers INTERFACE FMT_HEADER_ONLY)
# Log files are opened by their wide path, so a Documents folder with letters
# outside the ANSI code page still gets its log.
if(WIN32)
  target_compile_definitions(system_headers INTERFACE SPDLOG_WCHAR_FILENAMES)
endif()
