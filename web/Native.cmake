# The native build inside the browser's (build-web/native): the art converter
# that assets/ runs at build time, the renderer that draws the page's icons,
# and the frame dumper (tools/framedump), the terminal's frames of a
# recording on the headless host, which the browser's tests compare with the
# page's. It is built first, and again whenever the web build is (its own
# build tells what changed).
include(ExternalProject)

set(ASTEROIDES_NATIVE_DIR ${PROJECT_BINARY_DIR}/native)
# What the browser's build and its tests need of the native one;
# asteroides-render draws the page's icons.
set(ASTEROIDES_NATIVE_TARGETS artc framedump asteroides-render)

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
  BUILD_BYPRODUCTS ${ASTEROIDES_NATIVE_DIR}/tools/artc ${ASTEROIDES_NATIVE_DIR}/tools/framedump
                   ${ASTEROIDES_NATIVE_DIR}/tools/asteroides-render
  USES_TERMINAL_BUILD ON)

add_executable(artc IMPORTED GLOBAL)
set_target_properties(artc PROPERTIES IMPORTED_LOCATION ${ASTEROIDES_NATIVE_DIR}/tools/artc)
add_executable(asteroides-render IMPORTED GLOBAL)
set_target_properties(asteroides-render PROPERTIES IMPORTED_LOCATION ${ASTEROIDES_NATIVE_DIR}/tools/asteroides-render)
