# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the files it has installed into
# its staging folder, before it packs them.
set(prefix "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(bindir "${prefix}/${CPACK_ASTEROIDES_BINDIR}")

# strip leaves the compilers' notes in .comment (and a bare .note, where
# there is one); distributions remove both from what they ship.
if(CPACK_ASTEROIDES_OBJCOPY)
  execute_process(
    COMMAND "${CPACK_ASTEROIDES_OBJCOPY}" --remove-section=.comment --remove-section=.note
            "${bindir}/asteroides"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy could not remove the .comment section of ${bindir}/asteroides")
  endif()
else()
  message(WARNING "no objcopy: the packaged program keeps its .comment section")
endif()

# Debian keeps games in /usr/games. GNUInstallDirs has no folder for them,
# so `cmake --install` (and the tarball) keep bin/, and so does the RPM: RPM
# distributions keep games in /usr/bin. The folder holds the program alone
# and is renamed whole, keeping its permissions.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(RENAME "${bindir}" "${prefix}/games")
endif()

# Folders made on the way to a file are created with the permissions of
# CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS less the umask (0755 under
# umask 077 is 0700): every staged folder is given them outright.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
  endif()
endforeach()
