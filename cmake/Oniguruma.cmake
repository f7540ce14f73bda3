# "onig.dll": Oniguruma built from Debian's source package (unpacked by scripts/setup) with the
# tarball's own CMake build and our cross toolchain, then put beside the programs in bin/, where
# LoadLibrary("onig.dll") finds it first. It carries its own libgcc, so it needs nothing but
# system DLLs; a check after the build refuses a DLL that lacks a name the editor binds, imports
# anything else, or reports another version.
include(ExternalProject)

set(ONIG_SOURCE_DIR ${CMAKE_BINARY_DIR}/third_party/onig)
if(NOT EXISTS ${ONIG_SOURCE_DIR}/src/oniguruma.h)
  message(FATAL_ERROR "No Oniguruma source in ${ONIG_SOURCE_DIR}: run scripts/setup ${CMAKE_BINARY_DIR}")
endif()

set(ONIG_BUILD_DIR ${CMAKE_BINARY_DIR}/third_party/onig-build)
set(ONIG_BUILT_DLL ${ONIG_BUILD_DIR}/libonig.dll)
set(ONIG_DLL ${CMAKE_BINARY_DIR}/bin/onig.dll)

ExternalProject_Add(onig_build
  SOURCE_DIR ${ONIG_SOURCE_DIR}
  BINARY_DIR ${ONIG_BUILD_DIR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DINSTALL_DOCUMENTATION=OFF
    -DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${ONIG_BUILD_DIR} --target onig
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${ONIG_BUILT_DLL})

add_custom_command(OUTPUT ${ONIG_DLL} ${CMAKE_BINARY_DIR}/bin/onig-copyright.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -E copy ${ONIG_BUILT_DLL} ${ONIG_DLL}
  COMMAND ${CMAKE_COMMAND} -E copy ${ONIG_SOURCE_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/bin/onig-copyright.txt
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-onig-dll.sh ${ONIG_DLL}
  DEPENDS onig_build ${ONIG_BUILT_DLL} ${PROJECT_SOURCE_DIR}/cmake/check-onig-dll.sh
  COMMENT "Placing and checking onig.dll" VERBATIM)
add_custom_target(onig_dll ALL DEPENDS ${ONIG_DLL})
