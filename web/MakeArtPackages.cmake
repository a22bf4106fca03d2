# cmake -DRES=<res folder> -DSITE=<site folder> -DPACKAGER=<file_packager.py> -DPYTHON=<python3>
#       -P MakeArtPackages.cmake
# One data package per denser art set, so a page downloads the set its canvas uses and no other:
# squadrun-<N>x.data with its loader squadrun-<N>x.js, mounted at /res. A set leaves some pictures
# to the less dense sets behind it (the engine looks a picture up in the chosen set, then in each
# less dense one); the package carries those too, from the first set that has them, so it needs no
# other package but the base one (squadrun.data, the program's own).
cmake_minimum_required(VERSION 3.20)
foreach(scale 2 3)
  set(args "")
  set(seen "")
  foreach(from RANGE ${scale} 2 -1)
    file(GLOB_RECURSE files RELATIVE ${RES}/${from}x ${RES}/${from}x/*)
    list(SORT files)
    foreach(f ${files})
      if(NOT f IN_LIST seen)
        list(APPEND seen ${f})
        list(APPEND args "${RES}/${from}x/${f}@/res/${from}x/${f}")
      endif()
    endforeach()
  endforeach()
  execute_process(
    COMMAND ${PYTHON} ${PACKAGER} squadrun-${scale}x.data --preload ${args} --js-output=squadrun-${scale}x.js
            --no-node
    WORKING_DIRECTORY ${SITE}
    OUTPUT_QUIET
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "file_packager failed for the ${scale}x art set")
  endif()
endforeach()
