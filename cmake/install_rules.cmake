# What `cmake --install` puts under the prefix: the client, the demo server
# with its demo soundpack, the desktop entry, the icons, the AppStream
# metadata, the manual pages and the copyright and changelog files.
#
#   games/ombrith, games/ombrith-demo-server
#   share/ombrith/demo_soundpack/demo/*.ogg
#   share/applications/com.ombrith.Client.desktop
#   share/icons/hicolor/<size>/apps/com.ombrith.Client.png (and scalable/ .svg)
#   share/metainfo/com.ombrith.Client.metainfo.xml
#   share/man/man6/ombrith.6.gz, ombrith-demo-server.6.gz
#   share/doc/ombrith/copyright, changelog.gz
#
# The client needs no file of its own at run time (its pictures are built
# in); the demo server finds the demo soundpack relative to its own place.

# Programs go to games/ under the prefix (/usr/games in the Debian package,
# as Debian's policy has it for games); -DCMAKE_INSTALL_BINDIR=bin changes it.
set(CMAKE_INSTALL_BINDIR games CACHE PATH "Where the programs are installed (under the prefix)")
include(GNUInstallDirs)

set(OMBRITH_APP_ID com.ombrith.Client)
set(OMBRITH_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(OMBRITH_PACKAGING_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
# Directories the install makes are readable by everyone, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The version lives in three places a release has to touch together: the
# project, the newest entry of the changelog and the newest release of the
# AppStream metadata.
file(STRINGS ${OMBRITH_PACKAGING_DIR}/changelog OMBRITH_CHANGELOG_HEAD LIMIT_COUNT 1)
string(REGEX MATCH "^ombrith \\(([^)]+)\\)" _ "${OMBRITH_CHANGELOG_HEAD}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog begins with version '${CMAKE_MATCH_1}', the project is ${PROJECT_VERSION}")
endif()
file(READ ${OMBRITH_PACKAGING_DIR}/${OMBRITH_APP_ID}.metainfo.xml OMBRITH_METAINFO)
string(REGEX MATCH "<release version=\"([^\"]+)\"" _ "${OMBRITH_METAINFO}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "the newest release in packaging/${OMBRITH_APP_ID}.metainfo.xml is '${CMAKE_MATCH_1}', the project is ${PROJECT_VERSION}")
endif()

# Hardening as Debian builds its packages: fortified libc calls and stack
# protection in optimised builds (the sanitizer builds have their own
# checks), and the whole relocation table read-only before the programs run.
# The tests use the same flags, so what is tested is what is installed.
if(NOT OMBRITH_SANITIZE AND NOT OMBRITH_FUZZ)
  set(OMBRITH_OPTIMISED_CONFIG "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  target_compile_definitions(ombrith_base PUBLIC "$<${OMBRITH_OPTIMISED_CONFIG}:_FORTIFY_SOURCE=2>")
  target_compile_options(ombrith_base PUBLIC "$<${OMBRITH_OPTIMISED_CONFIG}:-fstack-protector-strong>")
endif()
set(OMBRITH_INSTALLED_PROGRAMS ombrith)
if(TARGET ombrith-demo-server)
  list(APPEND OMBRITH_INSTALLED_PROGRAMS ombrith-demo-server)
endif()
foreach(program ${OMBRITH_INSTALLED_PROGRAMS})
  target_link_options(${program} PRIVATE -Wl,-z,relro -Wl,-z,now)
endforeach()

install(TARGETS ${OMBRITH_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Installed programs carry no debug information (and with it no path of the
# build machine), nor the compiler's notes; the build tree keeps the
# unstripped ones for debugging.
option(OMBRITH_INSTALL_STRIPPED "Strip the programs when installing them" ON)
if(OMBRITH_INSTALL_STRIPPED)
  if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "strip not found: install binutils (scripts/setup.sh does)")
  endif()
  foreach(program ${OMBRITH_INSTALLED_PROGRAMS})
    install(CODE "
      set(_bindir \"${CMAKE_INSTALL_BINDIR}\")
      if(NOT IS_ABSOLUTE \"\${_bindir}\")
        set(_bindir \"\${CMAKE_INSTALL_PREFIX}/\${_bindir}\")
      endif()
      set(_file \"\$ENV{DESTDIR}\${_bindir}/$<TARGET_FILE_NAME:${program}>\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              --strip-unneeded \"\${_file}\" RESULT_VARIABLE _result)
      if(NOT _result EQUAL 0)
        message(FATAL_ERROR \"stripping \${_file} failed\")
      endif()
    ")
  endforeach()
endif()

if(TARGET ombrith-demo-server)
  # The demo server looks for the soundpack this far from its own directory.
  file(RELATIVE_PATH OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/ombrith/demo_soundpack)
  target_compile_definitions(ombrith-demo-server PRIVATE
    OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR="${OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR}")
  # The test that lays out an installation around a copy of the server.
  if(TARGET test_update)
    target_compile_definitions(test_update PRIVATE
      OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR="${OMBRITH_DEMO_SOUNDPACK_FROM_BINDIR}")
  endif()
  install(DIRECTORY ${OMBRITH_DEMO_SOUNDPACK_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ombrith/demo_soundpack
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# Icons: the hand-drawn SVG, and PNGs rasterised from it at the sizes
# desktops ask the hicolor theme for.
find_program(OMBRITH_RSVG_CONVERT rsvg-convert)
if(NOT OMBRITH_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: install librsvg2-bin (scripts/setup.sh does)")
endif()
set(OMBRITH_ICON_SVG ${OMBRITH_PACKAGING_DIR}/${OMBRITH_APP_ID}.svg)
set(OMBRITH_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(OMBRITH_ICON_FILES "")
foreach(size ${OMBRITH_ICON_SIZES})
  set(png ${OMBRITH_PACKAGING_BUILD_DIR}/icons/${size}x${size}/apps/${OMBRITH_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${OMBRITH_PACKAGING_BUILD_DIR}/icons/${size}x${size}/apps
    COMMAND ${OMBRITH_RSVG_CONVERT} --width ${size} --height ${size} --format png --output ${png} ${OMBRITH_ICON_SVG}
    DEPENDS ${OMBRITH_ICON_SVG}
    COMMENT "Rasterising the ${size}x${size} icon"
    VERBATIM)
  list(APPEND OMBRITH_ICON_FILES ${png})
endforeach()
install(DIRECTORY ${OMBRITH_PACKAGING_BUILD_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${OMBRITH_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog, compressed as Debian wants them.
find_program(OMBRITH_GZIP gzip REQUIRED)
set(OMBRITH_GZIPPED_FILES "")
foreach(page ombrith.6 ombrith-demo-server.6 changelog)
  set(gz ${OMBRITH_PACKAGING_BUILD_DIR}/${page}.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -DIN=${OMBRITH_PACKAGING_DIR}/${page} -DOUT=${gz} -DGZIP=${OMBRITH_GZIP}
            -P ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${OMBRITH_PACKAGING_DIR}/${page} ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
    COMMENT "Compressing ${page}"
    VERBATIM)
  list(APPEND OMBRITH_GZIPPED_FILES ${gz})
endforeach()
install(FILES ${OMBRITH_PACKAGING_BUILD_DIR}/ombrith.6.gz ${OMBRITH_PACKAGING_BUILD_DIR}/ombrith-demo-server.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${OMBRITH_PACKAGING_DIR}/copyright ${OMBRITH_PACKAGING_BUILD_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(ombrith_install_files ALL DEPENDS ${OMBRITH_ICON_FILES} ${OMBRITH_GZIPPED_FILES})
# Everything the install rules copy, for building just that (scripts/package.sh).
add_custom_target(ombrith_installable)
add_dependencies(ombrith_installable ombrith ombrith_install_files demo_soundpack)
if(TARGET ombrith-demo-server)
  add_dependencies(ombrith_installable ombrith-demo-server)
endif()

install(FILES ${OMBRITH_PACKAGING_DIR}/${OMBRITH_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The desktop entry starts the client by its installed path, which is known
# only at install time (`cmake --install --prefix` may choose another prefix
# than the configured one). Its window class is the one GTK gives the
# client's windows, so that desktops match them to the entry.
set(OMBRITH_DESKTOP_TEMPLATE ${OMBRITH_PACKAGING_DIR}/${OMBRITH_APP_ID}.desktop.in)
set(OMBRITH_DESKTOP_STAGED ${OMBRITH_PACKAGING_BUILD_DIR}/${OMBRITH_APP_ID}.desktop)
install(CODE "
  set(_bindir \"${CMAKE_INSTALL_BINDIR}\")
  if(IS_ABSOLUTE \"\${_bindir}\")
    set(_exec \"\${_bindir}/ombrith\")
  else()
    set(_exec \"\${CMAKE_INSTALL_PREFIX}/\${_bindir}/ombrith\")
  endif()
  if(_exec MATCHES \"[^-A-Za-z0-9_./+ ]\")
    message(FATAL_ERROR \"the desktop entry cannot name the program by its path '\${_exec}': only letters, digits, spaces and -_./+ are allowed\")
  elseif(_exec MATCHES \" \")
    set(OMBRITH_DESKTOP_EXEC \"\\\"\${_exec}\\\"\")
  else()
    set(OMBRITH_DESKTOP_EXEC \"\${_exec}\")
  endif()
  set(OMBRITH_WM_CLASS Ombrith)
  configure_file(\"${OMBRITH_DESKTOP_TEMPLATE}\" \"${OMBRITH_DESKTOP_STAGED}\" @ONLY)
  set(_datadir \"${CMAKE_INSTALL_DATADIR}\")
  if(NOT IS_ABSOLUTE \"\${_datadir}\")
    set(_datadir \"\${CMAKE_INSTALL_PREFIX}/\${_datadir}\")
  endif()
  file(INSTALL DESTINATION \"\${_datadir}/applications\"
    TYPE FILE FILES \"${OMBRITH_DESKTOP_STAGED}\")
")
