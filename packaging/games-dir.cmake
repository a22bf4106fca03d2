# Run by CPack after the install into its staging folder: a Debian game lives in /usr/games, while an
# install into a prefix puts the program in bin/ (from either, it finds ../share/squadrun/res).
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
if(EXISTS "${staged}/bin/squadrun")
  file(MAKE_DIRECTORY "${staged}/games")
  file(RENAME "${staged}/bin/squadrun" "${staged}/games/squadrun")
  file(REMOVE_RECURSE "${staged}/bin")
else()
  message(FATAL_ERROR "games-dir.cmake: no program at ${staged}/bin/squadrun")
endif()
