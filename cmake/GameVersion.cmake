# Writes a header that spells a game version for C++ and resource scripts:
# PREFIX_PARTS (1, 10, 31, 0), PREFIX_TEXT ("1.10.31.0") and PREFIX_DASHED ("1-10-31-0", as in library file names).
function(vantrel_game_version_header version_text version_prefix path)
  string(REPLACE "." ", " version_parts "${version_text}")
  string(REPLACE "." "-" version_dashed "${version_text}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/game_version.h.in ${path} @ONLY)
endfunction()
