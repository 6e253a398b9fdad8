# The Windows build: the win32 backend over user32, gdi32 and winmm, the resource script with the
# built-in skins, the form resource, the version information and the manifest, and the program
# quenbrel.exe. Test programs run through Wine in a prefix of this build folder.
enable_language(RC)

quenbrel_library(quenbrel_platform_win32 platform/win32)
target_link_libraries(quenbrel_platform_win32 PUBLIC quenbrel_platform winmm gdi32 user32)

set(QUENBREL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QUENBREL_WINE_ARCH win32)
else()
  set(QUENBREL_WINE_ARCH win64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/lib/wine.sh run ${QUENBREL_WINE_PREFIX})

# quenbrel.exe: one self-contained GUI program (no console); the skins, the form resource, the
# version information and the manifest are in its resources.
set(QUENBREL_RESOURCE_SCRIPT ${CMAKE_SOURCE_DIR}/resources/quenbrel.rc)
set_source_files_properties(${QUENBREL_RESOURCE_SCRIPT} PROPERTIES
  COMPILE_OPTIONS "-I${CMAKE_SOURCE_DIR}/resources"
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/builtin_track.bmp;${CMAKE_SOURCE_DIR}/resources/builtin_knob.bmp;${CMAKE_SOURCE_DIR}/resources/tform1.txt;${CMAKE_SOURCE_DIR}/resources/quenbrel.ico;${CMAKE_SOURCE_DIR}/resources/quenbrel.manifest")
add_executable(quenbrel WIN32 app/windows/main.cpp ${QUENBREL_RESOURCE_SCRIPT})
target_link_libraries(quenbrel PRIVATE quenbrel_app quenbrel_platform_win32)
