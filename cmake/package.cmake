# cpack -G DEB: one Debian package with the library and its model, the
# header, the command line, the pkg-config file, the CMake package and the
# Python module. The model must be trained first.
set(CPACK_PACKAGE_NAME ovilen)
set(CPACK_PACKAGE_VENDOR ovilen)
set(CPACK_PACKAGE_CONTACT "ovilen developers <ovilen@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recognition of printed Japanese characters and pages")
set(CPACK_PACKAGE_DESCRIPTION "A shared library that recognises single printed Japanese characters, with\n\
its trained model, the ovilen command line that reads characters, lines and\n\
pages, and the Python module ovilen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries the command and the library load, from dpkg-shlibdeps; the
# Python module's own needs by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, python3-numpy, python3-pil")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-distributed, ocrmypdf, python3-fonttools")
include(CPack)
