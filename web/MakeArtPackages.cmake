# cmake -DRES=<res folder> -DSITE=<site folder> -DPACKAGER=<file_packager.py> -DPYTHON=<python3>
#       -P MakeArtPackages.cmake
# The page's resources as data packages (each a .data file and its loader .js), mounted at /res, so
# a page downloads the art set its canvas uses and no other:
#   squadrun-base  everything but pictures and atlases (fonts, sounds, the manifest);
#   squadrun-1x    the base art set (the pictures and atlases outside 2x/ and 3x/);
#   squadrun-2x, squadrun-3x  the denser sets.
# A set leaves some pictures to the less dense sets behind it (the engine looks a picture up in the
# chosen set, then in each less dense one); its package carries those too, from the first set that
# has them, so a page needs the base package and one art package.
cmake_minimum_required(VERSION 3.20)

function(pack name)
  execute_process(
    COMMAND ${PYTHON} ${PACKAGER} ${name}.data --preload ${ARGN} --js-output=${name}.js --no-node
    WORKING_DIRECTORY ${SITE}
    OUTPUT_QUIET
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "file_packager failed for ${name}")
  endif()
endfunction()

# The base folder's files by kind; the theme icons are the desktop's and the page's own files.
file(GLOB_RECURSE all RELATIVE ${RES} ${RES}/*)
list(SORT all)
set(base "")
set(art1 "")
foreach(f ${all})
  if(f MATCHES "^(2x|3x|icons)/" OR f STREQUAL ".assetgen.stamp")
    continue()
  endif()
  if(f MATCHES "\\.(png|jpg|jpeg|plist)$")
    list(APPEND art1 ${f})
  else()
    list(APPEND base "${RES}/${f}@/res/${f}")
  endif()
endforeach()
pack(squadrun-base ${base})

foreach(scale 1 2 3)
  set(args "")
  set(seen "")
  foreach(from RANGE ${scale} 1 -1)
    if(from EQUAL 1)
      set(files ${art1})
      set(dir "")
    else()
      file(GLOB_RECURSE files RELATIVE ${RES}/${from}x ${RES}/${from}x/*)
      list(SORT files)
      set(dir "${from}x/")
    endif()
    foreach(f ${files})
      if(NOT f IN_LIST seen)
        list(APPEND seen ${f})
        list(APPEND args "${RES}/${dir}${f}@/res/${dir}${f}")
      endif()
    endforeach()
  endforeach()
  pack(squadrun-${scale}x ${args})
endforeach()
