# Running the build's own programs on the build machine. Natively a program runs as it is. In a
# cross build CMake puts CMAKE_CROSSCOMPILING_EMULATOR in front of the tests it starts itself, but
# not in front of a program that a test starts (a Python script, std::system, popen, exec) nor of a
# custom command; for those, squadrun_program() gives a small launcher script that starts the
# target through the emulator with the same arguments, exit status and process id (exec).

# Sets <var> to a path that runs <target> on this machine with the arguments it is given.
function(squadrun_program var target)
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    # Beside the program, so what it finds beside itself (the res folder) is beside its launcher too.
    set(launcher $<TARGET_FILE_DIR:${target}>/${target}-qemu)
    set(words "")
    foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
      string(APPEND words "'${word}' ")
    endforeach()
    get_property(made GLOBAL PROPERTY squadrun_launcher_${target})
    if(NOT made) # one file(GENERATE) per output, however many folders ask for it
      file(GENERATE OUTPUT ${launcher}
           CONTENT "#!/bin/sh\nexec ${words}'$<TARGET_FILE:${target}>' \"$@\"\n"
           FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      set_property(GLOBAL PROPERTY squadrun_launcher_${target} ON)
    endif()
    set(${var} ${launcher} PARENT_SCOPE)
  else()
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()
