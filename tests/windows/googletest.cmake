# GoogleTest for the Windows build: Debian's googletest sources (/usr/src/googletest) compiled
# with this build's MinGW-w64 compilers (the -posix ones: GoogleTest needs their thread model),
# as GTest::gtest and GTest::gtest_main. Nothing of the build machine's /usr/include is used.
set(gtest_src /usr/src/googletest/googletest)
if(NOT EXISTS ${gtest_src}/src/gtest-all.cc)
  message(FATAL_ERROR "GoogleTest's sources are missing: apt-get install googletest")
endif()
foreach(lib gtest gtest_main)
  if(lib STREQUAL "gtest")
    add_library(gtest STATIC ${gtest_src}/src/gtest-all.cc)
  else()
    add_library(gtest_main STATIC ${gtest_src}/src/gtest_main.cc)
    target_link_libraries(gtest_main PUBLIC gtest)
  endif()
  target_include_directories(${lib} SYSTEM PUBLIC ${gtest_src}/include)
  target_include_directories(${lib} PRIVATE ${gtest_src})
  # GoogleTest's own code is not held to the project's warnings.
  target_compile_options(${lib} PRIVATE -w)
  add_library(GTest::${lib} ALIAS ${lib})
endforeach()
