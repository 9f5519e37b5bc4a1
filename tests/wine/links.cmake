# cmake -DLINKS=FOLDER -P links.cmake: the My Games Data folders of the guard's
# link tests, as Unix links, which Windows programs under Wine see as the
# folders they point to; Wine cannot make a link itself. The tests make the
# folders the links point to.
foreach(documents_and_target "to-game-data;game/Data" "to-elsewhere;elsewhere")
  list(GET documents_and_target 0 documents)
  list(GET documents_and_target 1 target)
  file(MAKE_DIRECTORY "${LINKS}/${documents}/My Games/Starfield")
  file(CREATE_LINK "${LINKS}/${target}" "${LINKS}/${documents}/My Games/Starfield/Data" SYMBOLIC)
endforeach()
