# libxcb, the X protocol's C binding: XCB_FOUND, and the imported target
# XCB::XCB. Found by pkg-config's hints when there are any, otherwise on the
# usual paths.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PC_XCB QUIET xcb)
endif()

find_path(XCB_INCLUDE_DIR xcb/xcb.h HINTS ${PC_XCB_INCLUDE_DIRS})
find_library(XCB_LIBRARY NAMES xcb HINTS ${PC_XCB_LIBRARY_DIRS})
mark_as_advanced(XCB_INCLUDE_DIR XCB_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(XCB REQUIRED_VARS XCB_LIBRARY XCB_INCLUDE_DIR)

if(XCB_FOUND AND NOT TARGET XCB::XCB)
  add_library(XCB::XCB UNKNOWN IMPORTED)
  set_target_properties(XCB::XCB PROPERTIES IMPORTED_LOCATION "${XCB_LIBRARY}"
                                            INTERFACE_INCLUDE_DIRECTORIES "${XCB_INCLUDE_DIR}")
endif()
