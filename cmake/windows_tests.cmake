# GoogleTest for the Windows builds, built once from the system's googletest sources into this
# build tree (there is no mingw package of it), and the Wine runs of the test programs: one warm
# wineserver for the whole ctest run (a fixture that makes the prefix and ends the server), each
# program split into shards so that ctest -j runs them side by side.
set(QUENBREL_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "googletest sources")
if(NOT EXISTS ${QUENBREL_GOOGLETEST_SOURCES}/CMakeLists.txt)
  message(FATAL_ERROR "googletest sources not found at ${QUENBREL_GOOGLETEST_SOURCES} (package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QUENBREL_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(library gtest gtest_main gmock gmock_main)
  target_compile_options(${library} PRIVATE -w)  # third-party code: not ours to warn about
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()

set(QUENBREL_WINE_SH ${CMAKE_SOURCE_DIR}/scripts/lib/wine.sh)
add_test(NAME wine_prefix_setup COMMAND ${QUENBREL_WINE_SH} setup ${QUENBREL_WINE_PREFIX} ${QUENBREL_WINE_ARCH})
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine TIMEOUT 400 LABELS wine)
add_test(NAME wine_prefix_end COMMAND ${QUENBREL_WINE_SH} end ${QUENBREL_WINE_PREFIX})
set_tests_properties(wine_prefix_end PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 LABELS wine)

set(QUENBREL_WINE_SHARDS 4 CACHE STRING "Shards each Windows test program is split into")

# Runs a GoogleTest program under Wine as QUENBREL_WINE_SHARDS ctest tests, labelled wine and
# with any further labels given after the target.
function(quenbrel_wine_gtest target)
  math(EXPR last "${QUENBREL_WINE_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${target}_shard${shard} COMMAND ${target})
    set_tests_properties(${target}_shard${shard} PROPERTIES
      FIXTURES_REQUIRED wine
      TIMEOUT 600
      LABELS "wine;${ARGN}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${QUENBREL_WINE_SHARDS};GTEST_SHARD_INDEX=${shard};GTEST_COLOR=no")
  endforeach()
endfunction()
