# What a player gets: the program, its manual page, and the README with the
# pictures it shows. Everything is in the component "game", the only one the
# packages take, so whatever else the build makes is never packaged.
include(GNUInstallDirs)

install(TARGETS asteroides RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)

# The page's header names the version; the number lives only in project().
configure_file(${PROJECT_SOURCE_DIR}/docs/asteroides.6 ${PROJECT_BINARY_DIR}/asteroides.6 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/asteroides.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)

# The README links its pictures as docs/...: they keep that place beside it.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT game
        FILES_MATCHING PATTERN "*.png" PATTERN "*.gif")

# cpack -G DEB, cpack -G TGZ.
set(ASTEROIDES_CONTACT "asteroides maintainers <maintainers@asteroides.invalid>"
    CACHE STRING "Maintainer of the packages")
set(CPACK_PACKAGE_CONTACT "${ASTEROIDES_CONTACT}")
set(CPACK_PACKAGE_VENDOR "asteroides")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game for the text terminal: steer a ship through an asteroid field")
set(CPACK_PACKAGE_DESCRIPTION "You sit in the cockpit of a small ship flying through a field of \
asteroids that come at you in perspective; steer past them with w a s d. Every frame is a \
128 x 96 one-bit picture, shown in the terminal as block characters or braille dots, or as \
sixel or kitty graphics.")
set(CPACK_GENERATOR "DEB;TGZ")
# One package holding the component "game" alone.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};game;/")
set(CPACK_STRIP_FILES ON)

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

include(CPack)
