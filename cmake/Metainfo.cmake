# Puts the releases made from CHANGELOG.md into the AppStream metadata, when
# the game builds:
#
#   cmake -D RELEASES=releases.xml -D IN=metainfo.xml.in -D OUT=<ID>.metainfo.xml -P Metainfo.cmake
file(READ "${RELEASES}" ASTEROIDES_RELEASES)
string(STRIP "${ASTEROIDES_RELEASES}" ASTEROIDES_RELEASES)
configure_file("${IN}" "${OUT}" @ONLY)
