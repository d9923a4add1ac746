# Installs a build into a scratch prefix and checks the layout: every file in
# its usual place, and the desktop entry naming a program and an icon that
# were installed. Run as a CTest test:
#   cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -P CheckInstall.cmake

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(expected
    bin/OrvaVuzode
    bin/orva-tool
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg
    share/man/man1/OrvaVuzode.1.gz
    share/man/man1/orva-tool.1.gz
    # The program finds the samples relative to its own directory.
    share/orva-vuzode/samples/Welcome.xml
    share/orva-vuzode/samples/ClipArt/cup.bmp)
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
set(problems)
foreach(path ${expected})
    if(NOT EXISTS ${PREFIX}/${path})
        list(APPEND problems "missing ${path}")
    endif()
endforeach()
foreach(program bin/OrvaVuzode bin/orva-tool)
    if(EXISTS ${PREFIX}/${program} AND IS_DIRECTORY ${PREFIX}/${program})
        list(APPEND problems "${program} is a directory")
    endif()
endforeach()
if(EXISTS ${PREFIX}/share/orva-vuzode/samples/README.md)
    list(APPEND problems "the samples' README (about the build folder) was installed")
endif()

# The menu entry starts an installed program and shows an installed icon.
file(STRINGS ${PREFIX}/share/applications/${APP_ID}.desktop execLine REGEX "^Exec=")
file(STRINGS ${PREFIX}/share/applications/${APP_ID}.desktop iconLine REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" execProgram "${execLine}")
string(REGEX REPLACE "^Icon=" "" iconName "${iconLine}")
if(NOT EXISTS ${PREFIX}/bin/${execProgram})
    list(APPEND problems "the desktop entry's Exec names ${execProgram}, which is not in bin/")
endif()
if(NOT iconName STREQUAL APP_ID)
    list(APPEND problems "the desktop entry's Icon is ${iconName}, not ${APP_ID}")
endif()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Install layout under ${PREFIX}:\n  ${text}")
endif()
message(STATUS "Install layout under ${PREFIX} is complete")
