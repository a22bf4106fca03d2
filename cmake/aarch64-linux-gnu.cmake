# Cross build for aarch64 Linux with Debian's packages alone: crossbuild-essential-arm64 for the
# compilers, the :arm64 development packages in the multiarch folders, qemu-user to run what is
# built (scripts/install-arm64-deps.sh installs them all).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the arm64 libraries")

# Libraries and packages come from the multiarch folders (/usr/lib/aarch64-linux-gnu); programs
# run at build time (javac, python, the host's asset generator) are the build machine's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# No binfmt handler is assumed: every arm64 program is started through qemu's user-mode emulator.
# It finds the arm64 loader at /lib/ld-linux-aarch64.so.1, where the multiarch libc6:arm64 (which
# every :arm64 library package depends on) puts it beside its own libc, as on an arm64 machine.
# Not -L /usr/aarch64-linux-gnu: that takes the loader from the cross-compiler's libc package, a
# different build, while the libraries still find the multiarch libc; with the two mixed, a
# forked child and SDL's audio thread spin for ever.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)

# JNI headers and libjvm come from the arm64 JDK. Java classes are compiled by the build machine's
# own JDK (the one /usr/bin names), since the arm64 javac cannot run here.
set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-arm64)
foreach(tool java javac jar javadoc)
  string(TOUPPER ${tool} TOOL)
  set(Java_${TOOL}_EXECUTABLE /usr/bin/${tool} CACHE FILEPATH "the build machine's ${tool}")
endforeach()
