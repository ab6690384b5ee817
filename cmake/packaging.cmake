# Debian package of the installed program (cpack -G DEB in the build folder).
# Dependencies are computed from the binaries by dpkg-shlibdeps; the platform
# libraries are private to the package and found there.

set(TAVRIX_PACKAGE_DIR "${PROJECT_SOURCE_DIR}/resources/package")
set(TAVRIX_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/tavrixstudio")

# The changelog and the manual page go out compressed the way Debian expects:
# maximal compression, no time stamp.
set(TAVRIX_CHANGELOG_GZ "${CMAKE_BINARY_DIR}/package/changelog.gz")
set(TAVRIX_MANPAGE_GZ "${CMAKE_BINARY_DIR}/package/tavrixstudio.1.gz")
foreach(pair "changelog;${TAVRIX_CHANGELOG_GZ}" "tavrixstudio.1;${TAVRIX_MANPAGE_GZ}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    add_custom_command(OUTPUT "${target}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/package"
        COMMAND gzip -n -9 -c "${TAVRIX_PACKAGE_DIR}/${source}" > "${target}"
        DEPENDS "${TAVRIX_PACKAGE_DIR}/${source}"
        VERBATIM)
endforeach()
add_custom_target(package_docs ALL DEPENDS "${TAVRIX_CHANGELOG_GZ}" "${TAVRIX_MANPAGE_GZ}")

install(FILES "${TAVRIX_PACKAGE_DIR}/copyright" "${TAVRIX_CHANGELOG_GZ}" DESTINATION "${TAVRIX_DOCDIR}")
install(FILES "${TAVRIX_MANPAGE_GZ}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrixstudio)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Morvane)
set(CPACK_PACKAGE_CONTACT "Morvane <tavrixstudio@morvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measurement workbench for data-acquisition modules")
# CPack puts the summary above this text.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tavrix Studio finds the Pevor (PCI Express) and Nuvik (USB and Ethernet)\n"
    "modules, configures them, acquires continuously and shows every block of\n"
    "data as time graphs, spectra and a table of DC and AC levels, SNR, THD,\n"
    "SINAD, SFDR and ENOB. The DAC outputs generate signals during a run.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAVRIX_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/lib")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
