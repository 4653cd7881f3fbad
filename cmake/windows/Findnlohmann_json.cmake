# Windows builds: nlohmann/json is header-only and Debian has no Windows package of it; its
# headers are read from the build machine's /usr/include/nlohmann, linked into the build's
# host-include folder (CMakeLists.txt), and nothing else of /usr/include is put on the path
# (the package's own CMake file would add all of it, and the system's C headers with it).
if(EXISTS ${BREVRA_HOST_INCLUDE}/nlohmann/json.hpp)
  set(nlohmann_json_FOUND TRUE)
  set(nlohmann_json_VERSION 3)
  if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES ${BREVRA_HOST_INCLUDE})
  endif()
else()
  set(nlohmann_json_FOUND FALSE)
  if(nlohmann_json_FIND_REQUIRED)
    message(FATAL_ERROR "nlohmann/json.hpp not found in /usr/include (apt-get install nlohmann-json3-dev)")
  endif()
endif()
