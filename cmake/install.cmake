# What `cmake --install` puts where, and the package that CPack makes of it: on Linux the Debian
# package (`cpack -G DEB` in a build folder), on Windows the release zip (`cpack` in a build
# folder). Included at the end of the top-level CMakeLists.txt, once every program's target
# exists. Both take their version from project().
include(GNUInstallDirs)

set(quenbrel_installed_programs quenbrel-preview)
foreach(program IN ITEMS quenbrel quenbrel-wave)
  if(TARGET ${program})
    list(APPEND quenbrel_installed_programs ${program})
  endif()
endforeach()

set(CPACK_PACKAGE_NAME quenbrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skinned desktop volume slider")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The release zip: one folder as a user unpacks it, the programs beside the README, the
  # built-in skins as files to start a skin from, and an example settings file with every key.
  # The example gets Windows line ends, as the slider's own saves have.
  install(TARGETS ${quenbrel_installed_programs} RUNTIME DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/builtin_track.bmp DESTINATION . RENAME quenbrel_back.bmp)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/builtin_knob.bmp DESTINATION . RENAME quenbrel_slider.bmp)
  file(READ ${CMAKE_SOURCE_DIR}/packaging/quenbrel.ini example_settings)
  string(REPLACE "\n" "\r\n" example_settings "${example_settings}")
  file(WRITE ${CMAKE_BINARY_DIR}/release/quenbrel.ini "${example_settings}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/quenbrel.ini)
  install(FILES ${CMAKE_BINARY_DIR}/release/quenbrel.ini DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${QUENBREL_RELEASE_NAME})
  include(CPack)
  return()
endif()

install(TARGETS ${quenbrel_installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(quenbrel_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quenbrel)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quenbrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quenbrel-autostart.desktop
              ${CMAKE_SOURCE_DIR}/packaging/quenbrel.ini
        DESTINATION ${quenbrel_doc_dir}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${quenbrel_doc_dir})

# The man page and the changelog are installed compressed, as man finds them and Debian's policy
# asks (-n: no name or time stamp in the file, so that two builds give the same bytes).
find_program(QUENBREL_GZIP gzip REQUIRED)
set(quenbrel_compressed)
foreach(file IN ITEMS quenbrel.1 changelog)
  set(compressed ${CMAKE_BINARY_DIR}/packaging/${file}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${QUENBREL_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/${file} > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${file}
    VERBATIM)
  list(APPEND quenbrel_compressed ${compressed})
endforeach()
add_custom_target(quenbrel_compressed_docs ALL DEPENDS ${quenbrel_compressed})
install(FILES ${CMAKE_BINARY_DIR}/packaging/quenbrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${quenbrel_doc_dir})

# The Debian package. Its dependencies come from the programs' shared libraries where
# dpkg-shlibdeps is there to find them, else from the libraries the desktop build links.
set(CPACK_PACKAGE_DESCRIPTION
    "A borderless window shows a bitmap track and knob that follow the\n sound server's master volume; pressing on the track, dragging the knob\n or turning the mouse wheel sets it.")
# The .invalid domain says that nobody reads mail there; a published package names its own.
set(QUENBREL_PACKAGE_CONTACT "quenbrel developers <quenbrel@quenbrel.invalid>" CACHE STRING
    "The Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT "${QUENBREL_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(QUENBREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUENBREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libx11-6, libxrandr2, libpulse0")
endif()
include(CPack)
