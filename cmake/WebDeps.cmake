# The libraries of the wasm build, from the prefix scripts/install-web-deps.sh builds (static, from
# Debian's source packages), under the same target names as the native build's packages.
set(SQUADRUN_WASM_DEPS "${CMAKE_SOURCE_DIR}/build-web/wasm-deps" CACHE PATH
    "The folder scripts/install-web-deps.sh fills (its prefix/ and emcache/)")
set(_prefix "${SQUADRUN_WASM_DEPS}/prefix")
if(NOT EXISTS "${_prefix}/lib/libSDL2.a" OR NOT EXISTS "${_prefix}/lib/libwebp.a")
  message(FATAL_ERROR "No wasm libraries in ${_prefix}: run bash scripts/install-web-deps.sh first")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${_prefix}")
list(PREPEND CMAKE_PREFIX_PATH "${_prefix}")

find_package(SDL2 REQUIRED CONFIG)
foreach(_lib SDL2_image SDL2_ttf)
  find_package(${_lib} REQUIRED CONFIG)
  if(NOT TARGET ${_lib}::${_lib})
    add_library(${_lib}::${_lib} INTERFACE IMPORTED)
    target_link_libraries(${_lib}::${_lib} INTERFACE ${_lib}::${_lib}-static)
  endif()
endforeach()
find_package(pugixml REQUIRED CONFIG)
add_library(PkgConfig::MPG123 INTERFACE IMPORTED)
target_include_directories(PkgConfig::MPG123 INTERFACE "${_prefix}/include")
target_link_libraries(PkgConfig::MPG123 INTERFACE "${_prefix}/lib/libmpg123.a")
find_package(GTest REQUIRED CONFIG)

# Header-only libraries, copied into the prefix so the host's /usr/include never reaches the compiler.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
add_library(PkgConfig::STB INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${_prefix}/include")
target_include_directories(CLI11::CLI11 INTERFACE "${_prefix}/include")
target_include_directories(PkgConfig::STB INTERFACE "${_prefix}/include/stb")
target_link_libraries(PkgConfig::STB INTERFACE "${_prefix}/lib/libstb.a")
add_library(PkgConfig::WEBP INTERFACE IMPORTED)
target_include_directories(PkgConfig::WEBP INTERFACE "${_prefix}/include")
target_link_libraries(PkgConfig::WEBP INTERFACE "${_prefix}/lib/libwebp.a")
if(EXISTS "${_prefix}/lib/libsharpyuv.a")
  target_link_libraries(PkgConfig::WEBP INTERFACE "${_prefix}/lib/libsharpyuv.a")
endif()
set(JNI_INCLUDE_DIRS "${_prefix}/include/jni")

# CLI11 and the JSON library report errors by throwing: without exceptions --help would abort.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Every program of the wasm build is a node program (the headless program, the test suites) unless
# it sets the SQUADRUN_BROWSER property: the host's file system as it is, a synchronous start (node's
# fetch cannot read a local .wasm), main's status as the process's exit status.
set(_node "$<NOT:$<BOOL:$<TARGET_PROPERTY:SQUADRUN_BROWSER>>>")
add_link_options(-sALLOW_MEMORY_GROWTH=1
  "$<${_node}:-sNODERAWFS=1>" "$<${_node}:-sENVIRONMENT=node>" "$<${_node}:-sWASM_ASYNC_COMPILATION=0>"
  "$<${_node}:-sEXIT_RUNTIME=1>" "$<${_node}:--pre-js=${CMAKE_SOURCE_DIR}/web/node-pre.js>")
