# Who ships the game and under what name: the owner's to choose, so settings of the build, with the
# values of the project's own packages as defaults.
set(SQUADRUN_MAINTAINER "The Squad Run developers <squadrun@example.org>" CACHE STRING
    "The packages' maintainer (name <address>), also the changelog's signature")
set(SQUADRUN_APP_ID "net.squadrun.SquadRun" CACHE STRING
    "The application id: the desktop entry's and the metainfo's file names, the window's class")
set(SQUADRUN_LICENSE_FILE "${CMAKE_SOURCE_DIR}/packaging/copyright" CACHE FILEPATH
    "The licence text installed as the packages' copyright file (Debian's machine-readable format)")
set(SQUADRUN_SCREENSHOT_URL "https://squadrun.example.org/screenshots" CACHE STRING
    "Where the metainfo's screenshots are published (build/packaging/screenshots/*.png, made at build time)")
