# Read by cpack as it starts. CPack stamps every file, folder and archive member with SOURCE_DATE_EPOCH
# when it is set: the time of the last commit (or, outside a git checkout, of the changelog's entry), so
# two runs give byte-identical packages.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_SQUADRUN_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    file(STRINGS "${CPACK_SQUADRUN_SOURCE_DIR}/packaging/changelog.in" signature REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX MATCH "[0-9][0-9]? [A-Z][a-z][a-z] [0-9][0-9][0-9][0-9] [0-9:]+" when "${signature}")
    execute_process(COMMAND date -u -d "${when}" +%s OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
endif()
