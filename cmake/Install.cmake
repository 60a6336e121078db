# Installation: the module, its companions, the object library and the window layer in one
# private folder (lib/lumen, where liblumen.so looks for its companions and the default
# lumen.ini) with the dictionaries, the lumen program, the headers a host needs, lumen.pc and
# the CMake package Lumen.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(LUMEN_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/lumen)
set(LUMEN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/lumen)
# Before 1.0 every minor version may change the interface.
set(LUMEN_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

set_target_properties(lumen Marrow LangInfo GantryLayer PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${LUMEN_SOVERSION})
set(LUMEN_COMPANIONS Morphology RegExp Spl Splrt Recognizer)
# The window layer's Qt backend, loaded from the layer's folder when a dialog opens.
if(TARGET Gantry)
    list(APPEND LUMEN_COMPANIONS Gantry)
endif()
set_target_properties(lumen Marrow LangInfo GantryLayer ${LUMEN_COMPANIONS} PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(lumen_cli PROPERTIES INSTALL_RPATH "$ORIGIN/../${LUMEN_INSTALL_LIBDIR}")
target_include_directories(lumen_host INTERFACE $<INSTALL_INTERFACE:${LUMEN_INSTALL_INCLUDEDIR}>)
if(LUMEN_SANITIZE)
    # A sanitized library needs the sanitizer's run-time in the program too.
    target_link_options(lumen_host INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
    set(LUMEN_PC_SANITIZE "-fsanitize=address,undefined ")
endif()

install(TARGETS lumen Marrow LangInfo GantryLayer lumen_host EXPORT LumenTargets
        LIBRARY DESTINATION ${LUMEN_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${LUMEN_INSTALL_LIBDIR})
install(TARGETS ${LUMEN_COMPANIONS} LIBRARY DESTINATION ${LUMEN_INSTALL_LIBDIR})
install(TARGETS lumen_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The dictionaries, built afresh from the installing machine's own packages beside the installed
# companion (its default dictionary folder, lang). A file of the build tree built from the same
# sources is copied instead: the builder gives the same bytes for the same inputs.
install(CODE "
    execute_process(COMMAND \"$<TARGET_FILE:lumen-dictionaries>\" --reuse \"${CMAKE_BINARY_DIR}/bin/lang\"
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${LUMEN_INSTALL_LIBDIR}/lang\"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR \"lumen-dictionaries failed: \${result}\")
    endif()")
# Their letter-trigram files, compiled by the installed lumen beside them.
install(CODE "
    execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env --unset=LUMEN_CONFIG
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lumen\" --setup
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR \"lumen --setup failed: \${result}\")
    endif()")

# The pattern set, from the build folder's StandardPatterns (trained there first when it is
# missing or older than the training tools), in share/lumen/StandardPatterns, and the
# SharedFiles.ini beside liblumen.so that points the module at it, relative to the module's
# folder so that an installation may be moved.
set(LUMEN_INSTALL_PATTERNSDIR ${CMAKE_INSTALL_DATADIR}/lumen/StandardPatterns)
file(RELATIVE_PATH LUMEN_PATTERNS_FROM_MODULE /p/${LUMEN_INSTALL_LIBDIR} /p/${LUMEN_INSTALL_PATTERNSDIR})
file(WRITE ${CMAKE_BINARY_DIR}/install/SharedFiles.ini "[Folders]\nStandardPatterns = ${LUMEN_PATTERNS_FROM_MODULE}\n")
install(CODE "
    execute_process(COMMAND \"${CMAKE_SOURCE_DIR}/data/train/ensure-patterns.sh\" \"${CMAKE_BINARY_DIR}\"
                            \"${CMAKE_BINARY_DIR}/StandardPatterns\"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR \"training the pattern set failed: \${result}\")
    endif()")
install(FILES ${CMAKE_BINARY_DIR}/StandardPatterns/Contour.svc ${CMAKE_BINARY_DIR}/StandardPatterns/Raster.pts
              ${CMAKE_BINARY_DIR}/StandardPatterns/Omnifont.pat ${CMAKE_BINARY_DIR}/StandardPatterns/DiffItal.dif
              ${CMAKE_BINARY_DIR}/StandardPatterns/StructCo.spt ${CMAKE_BINARY_DIR}/StandardPatterns/Structur.str
        DESTINATION ${LUMEN_INSTALL_PATTERNSDIR})
install(FILES ${CMAKE_BINARY_DIR}/install/SharedFiles.ini DESTINATION ${LUMEN_INSTALL_LIBDIR})

# The host interfaces and result objects of the module, the host library's own headers and
# the object library they are written in.
install(FILES lumen/public/RecognizerInterfaces.h lumen/public/TextLanguage.h DESTINATION ${LUMEN_INSTALL_INCLUDEDIR}/lumen/public)
install(FILES lumen/page/HostPageObjects.h lumen/page/HostTextResults.h DESTINATION ${LUMEN_INSTALL_INCLUDEDIR}/lumen/page)
foreach(folder host platform/Marrow platform/LangInfo)
    install(DIRECTORY ${folder}/ DESTINATION ${LUMEN_INSTALL_INCLUDEDIR}/${folder} FILES_MATCHING PATTERN "*.h"
            PATTERN "Test*.h" EXCLUDE PATTERN "*_test.h" EXCLUDE)
endforeach()

install(EXPORT LumenTargets NAMESPACE Lumen:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Lumen)
configure_package_config_file(cmake/LumenConfig.cmake.in ${CMAKE_BINARY_DIR}/LumenConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Lumen)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/LumenConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/LumenConfig.cmake ${CMAKE_BINARY_DIR}/LumenConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Lumen)

# The prefix from the file's own place, so that an installation may be moved.
file(RELATIVE_PATH LUMEN_PC_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
string(REGEX REPLACE "/$" "" LUMEN_PC_PREFIX "${LUMEN_PC_PREFIX}")
configure_file(cmake/lumen.pc.in ${CMAKE_BINARY_DIR}/lumen.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/lumen.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
