# What a player gets: the program, its manual page, its launcher entry and
# icons, its AppStream metadata, and the README, changelog and copyright.
# Everything is in the component "game", the only one the packages take, so
# whatever else the build makes is never packaged. The README's pictures are
# for the project's page and stay out.
include(GNUInstallDirs)

set(ASTEROIDES_CONTACT "asteroides maintainers <maintainers@asteroides.invalid>"
    CACHE STRING "Maintainer of the packages")

# What both packages and the AppStream metadata say of the game.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Arcade game for the text terminal: steer a ship through an asteroid field")
# Lines as Debian and rpm show them: at most 80 columns, a blank line between paragraphs.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "You sit in the cockpit of a small ship flying through a field of fifteen\n"
  "asteroids that come at you in perspective: white discs that grow as they\n"
  "near, some with a dark crater. Steer past them with w, a, s and d. A crash\n"
  "costs one of ten units of energy; survive the level's clock to win it, and\n"
  "the next level comes faster. The on-screen texts are in Spanish.\n"
  "\n"
  "Every frame is a 128 x 96 one-bit picture, drawn by a small raster-graphics\n"
  "library. The terminal shows it as half-block characters, or, with -b, as\n"
  "quadrants, sextants or braille dots that fit a smaller window, or as real\n"
  "pixels where it has sixel or kitty graphics; -b auto asks the terminal\n"
  "which it can show. A run's keys can be recorded to a file and replayed.")

install(TARGETS asteroides RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)

# The files made for installing, in the build's package/ folder. The program
# depends on them, so building the game alone is enough to install it.
find_program(ASTEROIDES_GZIP gzip REQUIRED)
find_program(ASTEROIDES_AWK NAMES awk mawk gawk REQUIRED)
mark_as_advanced(ASTEROIDES_GZIP ASTEROIDES_AWK)
set(made ${PROJECT_BINARY_DIR}/package)

# The page's header names the version; the number lives only in project().
# Compressed with -n: no name or time stamp, so every build makes the same bytes.
configure_file(${PROJECT_SOURCE_DIR}/docs/asteroides.6 ${made}/asteroides.6 @ONLY)
add_custom_command(
  OUTPUT ${made}/asteroides.6.gz
  COMMAND ${ASTEROIDES_GZIP} -9nkf ${made}/asteroides.6
  DEPENDS ${made}/asteroides.6
  COMMENT "Compressing the manual page"
  VERBATIM)

# Debian's changelog from CHANGELOG.md, and its copyright file from LICENSE.
add_custom_command(
  OUTPUT ${made}/changelog.gz
  COMMAND ${ASTEROIDES_AWK} -v package=${PROJECT_NAME} -v version=${PROJECT_VERSION}
          "-v" "maintainer=${ASTEROIDES_CONTACT}" -v out=${made}/changelog
          -f ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.awk ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  COMMAND ${ASTEROIDES_GZIP} -9nf ${made}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.awk
  COMMENT "Making the Debian changelog from CHANGELOG.md"
  VERBATIM)
add_custom_command(
  OUTPUT ${made}/copyright
  COMMAND ${ASTEROIDES_AWK} -v package=${PROJECT_NAME} -v out=${made}/copyright
          -f ${PROJECT_SOURCE_DIR}/cmake/debian-copyright.awk ${PROJECT_SOURCE_DIR}/LICENSE
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/debian-copyright.awk
  COMMENT "Making the copyright file from LICENSE"
  VERBATIM)

# The AppStream metadata software centres list the game from, named by its
# ID (ASTEROIDES_APPSTREAM_ID, beside project()).
set(metainfo ${made}/${ASTEROIDES_APPSTREAM_ID}.metainfo.xml)
# The packages' summary and description, as XML: a paragraph for each of the
# description's, its lines joined.
function(asteroides_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
asteroides_xml_escape(ASTEROIDES_METAINFO_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
asteroides_xml_escape(text "${CPACK_PACKAGE_DESCRIPTION}")
string(REPLACE "\n\n" "\r" text "${text}")
string(REPLACE "\n" " " text "${text}")
string(REPLACE "\r" "</p>\n    <p>" ASTEROIDES_METAINFO_DESCRIPTION "${text}")
set(ASTEROIDES_METAINFO_URL)
if(PROJECT_HOMEPAGE_URL)
  asteroides_xml_escape(url "${PROJECT_HOMEPAGE_URL}")
  set(ASTEROIDES_METAINFO_URL "\n  <url type=\"homepage\">${url}</url>")
endif()
# Everything but the releases now; they are put in when the game builds,
# from CHANGELOG.md, so the marker stays.
set(ASTEROIDES_RELEASES "@ASTEROIDES_RELEASES@")
configure_file(${PROJECT_SOURCE_DIR}/docs/metainfo.xml.in ${made}/metainfo.xml.in @ONLY)
add_custom_command(
  OUTPUT ${metainfo}
  COMMAND ${ASTEROIDES_AWK} -v version=${PROJECT_VERSION} -v out=${made}/releases.xml
          -f ${PROJECT_SOURCE_DIR}/cmake/appstream-releases.awk ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  COMMAND ${CMAKE_COMMAND} -D RELEASES=${made}/releases.xml -D IN=${made}/metainfo.xml.in
          -D OUT=${metainfo} -P ${PROJECT_SOURCE_DIR}/cmake/Metainfo.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/appstream-releases.awk
          ${PROJECT_SOURCE_DIR}/cmake/Metainfo.cmake ${made}/metainfo.xml.in
  COMMENT "Making the AppStream metadata's releases from CHANGELOG.md"
  VERBATIM)

# rpmlint's configuration for the RPM: rpmlint -c package/rpmlint.toml.
set(ASTEROIDES_RPMLINT_NO_URL)
if(NOT PROJECT_HOMEPAGE_URL)
  string(CONCAT ASTEROIDES_RPMLINT_NO_URL "\n"
    "    # The project has no public address yet (ASTEROIDES_HOMEPAGE).\n"
    "    \"W: no-url-tag$\",")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/rpmlint.toml.in ${made}/rpmlint.toml @ONLY)

# The launcher's icon: the 16 x 16 picture of assets/icon.art at whole
# scales, each pixel a square, in the sizes menus ask for.
set(icon_sizes 16 32 48 64 128 256)
set(icons)
foreach(size IN LISTS icon_sizes)
  math(EXPR scale "${size} / 16")
  set(folder ${made}/icons/hicolor/${size}x${size}/apps)
  add_custom_command(
    OUTPUT ${folder}/asteroides.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND asteroides-render picture icon ${folder}/asteroides.png ${scale}
    DEPENDS asteroides-render
    COMMENT "Drawing the ${size} px icon"
    VERBATIM)
  list(APPEND icons ${folder}/asteroides.png)
endforeach()

add_custom_target(asteroides-files ALL
  DEPENDS ${made}/asteroides.6.gz ${made}/changelog.gz ${made}/copyright ${metainfo} ${icons})
add_dependencies(asteroides asteroides-files)

install(FILES ${made}/asteroides.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES README.md ${made}/changelog.gz ${made}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
install(FILES docs/asteroides.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(DIRECTORY ${made}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT game)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

# cpack -G DEB, cpack -G RPM, cpack -G TGZ.
set(CPACK_PACKAGE_CONTACT "${ASTEROIDES_CONTACT}")
set(CPACK_PACKAGE_VENDOR "asteroides")
set(CPACK_GENERATOR "DEB;TGZ")
# One package holding the component "game" alone.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};game;/")
set(CPACK_STRIP_FILES ON)
# Folders as a package has them, whatever the umask of whoever packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Run on the staged files before they are packed: the program goes to
# games/ in the Debian package and loses the .comment section strip keeps.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageLayout.cmake)
set(CPACK_ASTEROIDES_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_ASTEROIDES_BINDIR "${CMAKE_INSTALL_BINDIR}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without dpkg-shlibdeps and file, cpack quietly lists no dependencies.
find_program(ASTEROIDES_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(ASTEROIDES_FILE file)
if(NOT ASTEROIDES_DPKG_SHLIBDEPS OR NOT ASTEROIDES_FILE)
  message(STATUS "dpkg-shlibdeps or file not found (dpkg-dev, file): a Debian package would list no dependencies")
endif()
mark_as_advanced(ASTEROIDES_DPKG_SHLIBDEPS ASTEROIDES_FILE)

# rpm's own name for the file: asteroides-1.1-1.x86_64.rpm.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
# The RPM generator ignores CPACK_PACKAGE_DESCRIPTION for a text of its own.
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# CPack has no variable for the Packager tag. rpmbuild's links in
# /usr/lib/.build-id would be files of the package outside its own folders.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${ASTEROIDES_CONTACT}\n%define _build_id_links none")
# The package owns only its own folder, /usr/share/doc/asteroides: the
# standard folders its files are in belong to the system. CPack takes exact
# paths here, so each icon size is named.
set(share /usr/${CMAKE_INSTALL_DATADIR})
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/${CMAKE_INSTALL_MANDIR} /usr/${CMAKE_INSTALL_MANDIR}/man6
    ${share}/applications ${share}/metainfo ${share}/icons ${share}/icons/hicolor)
foreach(size IN LISTS icon_sizes)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       ${share}/icons/hicolor/${size}x${size} ${share}/icons/hicolor/${size}x${size}/apps)
endforeach()

include(CPack)
