# cmake -DSITE=<site folder> -DSOURCE=<web/site> -DICONS=<res/icons/hicolor> -P MakeSite.cmake
# Copies the page's files next to the program's and writes sw.js with the build's name and file list.
foreach(f index.html boot.js manifest.webmanifest)
  configure_file(${SOURCE}/${f} ${SITE}/${f} COPYONLY)
endforeach()
# The asset generator's theme icons (the desktop's) serve as the page's.
foreach(size 256 512)
  configure_file(${ICONS}/${size}x${size}/apps/squadrun.png ${SITE}/icon-${size}.png COPYONLY)
endforeach()

set(files index.html boot.js manifest.webmanifest icon-256.png icon-512.png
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
