# Run by CPack after the install into its staging folders, one per package: what a Debian package does
# differently from an install into a prefix.
# - A Debian game lives in /usr/games (a prefix's bin/; from either it finds ../share/squadrun/res).
# - The program is stripped as Debian's tools strip it: no symbols, no .comment or .note section.
# - A bundled font that is byte for byte a font package's file becomes a relative link to it (the data
#   package depends on those packages); their licence texts then come with them, in /usr/share/doc.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(game "${root}/game/usr")
set(data "${root}/data/usr")
if(NOT EXISTS "${game}/bin/squadrun")
  message(FATAL_ERROR "debian-layout.cmake: no program at ${game}/bin/squadrun")
endif()
file(MAKE_DIRECTORY "${game}/games")
file(RENAME "${game}/bin/squadrun" "${game}/games/squadrun")
file(REMOVE_RECURSE "${game}/bin")
execute_process(COMMAND "${CPACK_SQUADRUN_STRIP}" --remove-section=.comment --remove-section=.note
                        --strip-unneeded "${game}/games/squadrun" RESULT_VARIABLE stripped)
if(NOT stripped EQUAL 0)
  message(FATAL_ERROR "debian-layout.cmake: ${CPACK_SQUADRUN_STRIP} failed on the program")
endif()

set(res "${data}/share/squadrun/res")
set(linked 0)
foreach(pair IN LISTS CPACK_SQUADRUN_FONTS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 system)
  set(system_file "/usr/share/${system}")
  if(EXISTS "${system_file}" AND EXISTS "${res}/${name}")
    file(SHA256 "${system_file}" want)
    file(SHA256 "${res}/${name}" have)
    if(want STREQUAL have)
      # From share/squadrun/res/font/ up to share/.
      file(REMOVE "${res}/${name}")
      file(CREATE_LINK "../../../${system}" "${res}/${name}" SYMBOLIC)
      math(EXPR linked "${linked} + 1")
    else()
      message(STATUS "debian-layout.cmake: ${name} differs from ${system_file}; it stays bundled")
    endif()
  endif()
endforeach()
list(LENGTH CPACK_SQUADRUN_FONTS fonts)
if(linked EQUAL fonts)
  file(GLOB licences "${res}/font/LICENSE-*.txt")
  file(REMOVE ${licences})
endif()
