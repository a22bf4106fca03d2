# cmake -DSITE=<site folder> -DSOURCE=<web/site> -DICONS=<icons folder> -P MakeSite.cmake
# Copies the page's files next to the program's and writes sw.js with the build's name and file list.
foreach(f index.html boot.js manifest.webmanifest)
  configure_file(${SOURCE}/${f} ${SITE}/${f} COPYONLY)
endforeach()
foreach(f icon-192.png icon-512.png icon-maskable-512.png)
  configure_file(${ICONS}/${f} ${SITE}/${f} COPYONLY)
endforeach()

set(files index.html boot.js manifest.webmanifest icon-192.png icon-512.png icon-maskable-512.png
          squadrun.js squadrun.wasm squadrun.data)
set(hashes "")
set(list "\"./\"")
foreach(f ${files})
  file(SHA256 ${SITE}/${f} h)
  string(APPEND hashes "${h} ${f}\n")
  string(APPEND list ", \"${f}\"")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING "${build}" 0 16 SITE_BUILD)
set(SITE_FILES "${list}")
configure_file(${SOURCE}/sw.js.in ${SITE}/sw.js @ONLY)
