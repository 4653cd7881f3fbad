# The Windows package: brevra-1.0-win32.zip or brevra-1.0-win64.zip, made with
#   cmake --build <build> --target windows-package
# Headers, the static library, the DLL and its import library, a CMake package for MinGW users,
# the demo beside its three pictures, the tools and a README.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(BREVRA_WINDOWS_FLAVOUR win64)
else()
  set(BREVRA_WINDOWS_FLAVOUR win32)
endif()

# What the library's users need from the build's Windows settings: <GL/gl.h> without
# <windows.h> where brevra's headers are read (its own names are the system's).
foreach(lib brevra brevra_shared)
  target_compile_definitions(${lib} INTERFACE "WINGDIAPI=__declspec(dllimport)"
    "APIENTRY=__stdcall" "CALLBACK=__stdcall")
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/brevra/ DESTINATION include/brevra COMPONENT dev
  FILES_MATCHING PATTERN "*.h" PATTERN "sdl" EXCLUDE PATTERN "headless" EXCLUDE
  PATTERN "win32" EXCLUDE)
install(TARGETS brevra brevra_shared EXPORT brevraTargets
  ARCHIVE DESTINATION lib RUNTIME DESTINATION bin LIBRARY DESTINATION lib)
install(EXPORT brevraTargets NAMESPACE brevra:: DESTINATION lib/cmake/brevra)
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/brevraConfig-windows.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/brevraConfig.cmake INSTALL_DESTINATION lib/cmake/brevra)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/brevraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/brevraConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/brevraConfigVersion.cmake DESTINATION lib/cmake/brevra)
foreach(program fogliame fogliame-snapshot fogliame-export)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/bin/${program}.exe DESTINATION bin OPTIONAL)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/bin/Floor04.bmp ${CMAKE_BINARY_DIR}/bin/corteccia02.bmp
  ${CMAKE_BINARY_DIR}/bin/acacia.tga DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README-windows.txt DESTINATION . RENAME README.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(BREVRA_ZIP ${CMAKE_BINARY_DIR}/brevra-${PROJECT_VERSION}-${BREVRA_WINDOWS_FLAVOUR}.zip)
set(stage ${CMAKE_BINARY_DIR}/package-stage/brevra-${PROJECT_VERSION}-${BREVRA_WINDOWS_FLAVOUR})
add_custom_target(windows-package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/package-stage ${BREVRA_ZIP}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package-stage
          ${CMAKE_COMMAND} -E tar cf ${BREVRA_ZIP} --format=zip
          brevra-${PROJECT_VERSION}-${BREVRA_WINDOWS_FLAVOUR}
  DEPENDS brevra brevra_shared fogliame fogliame-snapshot fogliame-export demo_images
  COMMENT "Making ${BREVRA_ZIP}"
  VERBATIM)
