# The native build inside a cross build's (build-web/native,
# build-windows/native): the art converter that assets/ runs at build time,
# and whatever else the cross build needs (ASTEROIDES_NATIVE_WANTED: the
# page's icons are drawn by asteroides-render, and its tests compare the page
# with the frames of tools/framedump, the terminal's frames of a recording on
# the headless host; the Windows tests compare the terminal's program with
# theirs). It is built first, and again whenever the cross build is (its own
# build tells what changed).
include(ExternalProject)

set(ASTEROIDES_NATIVE_DIR ${PROJECT_BINARY_DIR}/native)
# What the cross build needs of the native one, besides the art converter:
# ASTEROIDES_NATIVE_WANTED, as targets and as the files they make (the
# browser tests build their frame dumper through a target of their own,
# native-framedump).
set(ASTEROIDES_NATIVE_TARGETS artc ${ASTEROIDES_NATIVE_WANTED})

# Under make, the inner build is make too, sharing the outer one's jobs.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(native_build "$(MAKE)" ${ASTEROIDES_NATIVE_TARGETS})
else()
  set(native_build ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${ASTEROIDES_NATIVE_TARGETS})
endif()

ExternalProject_Add(native
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${ASTEROIDES_NATIVE_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DASTEROIDES_BENCH=OFF -DASTEROIDES_TESTS=OFF
  BUILD_COMMAND ${native_build}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${ASTEROIDES_NATIVE_DIR}/tools/artc ${ASTEROIDES_NATIVE_WANTED_FILES}
  USES_TERMINAL_BUILD ON)

add_executable(artc IMPORTED GLOBAL)
set_target_properties(artc PROPERTIES IMPORTED_LOCATION ${ASTEROIDES_NATIVE_DIR}/tools/artc)
add_executable(asteroides-render IMPORTED GLOBAL)
set_target_properties(asteroides-render PROPERTIES IMPORTED_LOCATION ${ASTEROIDES_NATIVE_DIR}/tools/asteroides-render)
