# The native build inside the browser's (build-web/native): the art converter
# that assets/ runs at build time, and the terminal's program, whose frames
# the browser's tests compare with the page's. It is built first, and again
# whenever the web build is (its own build tells what changed).
include(ExternalProject)

set(ASTEROIDES_NATIVE_DIR ${PROJECT_BINARY_DIR}/native)
# What the browser's build needs of the native one; tests add theirs.
set(ASTEROIDES_NATIVE_TARGETS artc asteroides)

ExternalProject_Add(native
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${ASTEROIDES_NATIVE_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DASTEROIDES_BENCH=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${ASTEROIDES_NATIVE_TARGETS}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${ASTEROIDES_NATIVE_DIR}/tools/artc ${ASTEROIDES_NATIVE_DIR}/asteroides
  USES_TERMINAL_BUILD ON)

add_executable(artc IMPORTED GLOBAL)
set_target_properties(artc PROPERTIES IMPORTED_LOCATION ${ASTEROIDES_NATIVE_DIR}/tools/artc)
