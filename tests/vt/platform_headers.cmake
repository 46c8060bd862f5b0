cmake_minimum_required(VERSION 3.25)
# The portable room includes no platform header: what a host needs of its
# system, the host defines (vt/Presentation.h says what).
#   cmake -DROOM=<vt folder> -P platform_headers.cmake
file(GLOB files ${ROOM}/*.h ${ROOM}/*.cpp)
set(found "")
foreach(file IN LISTS files)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line IN LISTS includes)
    if(line MATCHES "<(termios|unistd|windows|fcntl|poll|signal|io|pthread|dlfcn|conio|winbase|wincon|mmsystem)\\.h>"
       OR line MATCHES "<sys/" OR line MATCHES "<(alsa|xcb|linux|asm|netinet|arpa)/")
      string(APPEND found "\n  ${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "platform headers in the portable room:${found}")
endif()
list(LENGTH files count)
message(STATUS "${count} files, no platform header")
