# What `cmake --install` puts where, and the Debian package that CPack makes of it
# (`cpack -G DEB` in a build folder). Included at the end of the top-level CMakeLists.txt, once
# every program's target exists.
include(GNUInstallDirs)

set(quenbrel_installed_programs quenbrel-preview)
foreach(program IN ITEMS quenbrel quenbrel-wave)
  if(TARGET ${program})
    list(APPEND quenbrel_installed_programs ${program})
  endif()
endforeach()
install(TARGETS ${quenbrel_installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(quenbrel_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quenbrel)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quenbrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quenbrel-autostart.desktop
        DESTINATION ${quenbrel_doc_dir}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quenbrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${quenbrel_doc_dir})

# The Debian package. Its dependencies come from the programs' shared libraries where
# dpkg-shlibdeps is there to find them, else from the libraries the desktop build links.
set(CPACK_PACKAGE_NAME quenbrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skinned desktop volume slider")
set(CPACK_PACKAGE_DESCRIPTION
    "A borderless window shows a bitmap track and knob that follow the sound server's master\n volume; pressing on the track, dragging the knob or turning the mouse wheel sets it.")
set(CPACK_PACKAGE_CONTACT "quenbrel developers <quenbrel@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(QUENBREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUENBREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libx11-6, libxrandr2, libpulse0")
endif()
include(CPack)
