# On Windows the multimedia seam's functions take the system's names through one #define each,
# made here from the seam's list of calls (a macro cannot define macros).
file(READ ${CMAKE_SOURCE_DIR}/platform/multimedia_calls.h multimedia_calls)
string(REGEX MATCHALL "\n  CALL\\([A-Z]+, [A-Za-z]+," multimedia_call_heads "${multimedia_calls}")
set(multimedia_seam_names "// Generated from platform/multimedia_calls.h by cmake/multimedia_calls.cmake.\n#pragma once\n")
foreach(head IN LISTS multimedia_call_heads)
  string(REGEX REPLACE "^\n  CALL\\([A-Z]+, ([A-Za-z]+),$" "\\1" call "${head}")
  string(APPEND multimedia_seam_names "#define ${call} quenbrel_${call}\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/platform/multimedia_seam_names.h
     CONTENT "${multimedia_seam_names}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS platform/multimedia_calls.h)
target_include_directories(quenbrel_platform PUBLIC ${CMAKE_BINARY_DIR}/generated)
