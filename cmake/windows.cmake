# The Windows build: the win32 backend over user32, gdi32 and winmm, the resource script with the
# built-in skins, the form resource, the version information and the manifest, and the program
# quenbrel.exe. Test programs run through Wine in a prefix of this build folder.
enable_language(RC)

quenbrel_library(quenbrel_platform_win32 platform/win32)
target_link_libraries(quenbrel_platform_win32 PUBLIC quenbrel_platform winmm gdi32 user32)

set(QUENBREL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QUENBREL_WINE_ARCH win32)
  set(QUENBREL_WINDOWS_ARCH x86)
else()
  set(QUENBREL_WINE_ARCH win64)
  set(QUENBREL_WINDOWS_ARCH x64)
endif()
# The release zip's name, and that of the folder inside it (cmake/install.cmake).
set(QUENBREL_RELEASE_NAME quenbrel-${PROJECT_VERSION}-windows-${QUENBREL_WINDOWS_ARCH})
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/lib/wine.sh run ${QUENBREL_WINE_PREFIX})

# quenbrel.exe: one self-contained GUI program (no console); the skins, the form resource, the
# version information and the manifest are in its resources.
# The version information and the manifest's version are made from project()'s version; every
# resource script of the build (the unit tests link it too) finds them in the build's folder.
set(QUENBREL_GENERATED_RESOURCES ${CMAKE_BINARY_DIR}/resources)
set(QUENBREL_FILE_VERSION_PARTS ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part IN ITEMS ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
  list(APPEND QUENBREL_FILE_VERSION_PARTS ${part})
endforeach()
while(NOT QUENBREL_FILE_VERSION_PARTS MATCHES "^[^;]*;[^;]*;[^;]*;[^;]*$")
  list(APPEND QUENBREL_FILE_VERSION_PARTS 0)
endwhile()
list(JOIN QUENBREL_FILE_VERSION_PARTS ", " QUENBREL_VERSION_FIELDS)
list(JOIN QUENBREL_FILE_VERSION_PARTS "." QUENBREL_FILE_VERSION)
configure_file(${CMAKE_SOURCE_DIR}/resources/quenbrel_version.h.in
               ${QUENBREL_GENERATED_RESOURCES}/quenbrel_version.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/quenbrel.manifest.in
               ${QUENBREL_GENERATED_RESOURCES}/quenbrel.manifest @ONLY)
string(APPEND CMAKE_RC_FLAGS " -I${QUENBREL_GENERATED_RESOURCES}")

set(QUENBREL_RESOURCE_SCRIPT ${CMAKE_SOURCE_DIR}/resources/quenbrel.rc)
set_source_files_properties(${QUENBREL_RESOURCE_SCRIPT} PROPERTIES
  COMPILE_OPTIONS "-I${CMAKE_SOURCE_DIR}/resources"
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/builtin_track.bmp;${CMAKE_SOURCE_DIR}/resources/builtin_knob.bmp;${CMAKE_SOURCE_DIR}/resources/tform1.txt;${CMAKE_SOURCE_DIR}/resources/quenbrel.ico;${QUENBREL_GENERATED_RESOURCES}/quenbrel.manifest;${QUENBREL_GENERATED_RESOURCES}/quenbrel_version.h")
add_executable(quenbrel WIN32 app/windows/main.cpp ${QUENBREL_RESOURCE_SCRIPT})
target_link_libraries(quenbrel PRIVATE quenbrel_app quenbrel_platform_win32)
