# `make package`: a Debian package of the editor and mirolan-cli, made by CPack
# from the install rules (the editor with Help.txt beside it, the desktop
# entry, AppStream description and icons, the manual pages, the licence and
# the changelog, the tool). Built by the `package` preset, with the
# distribution's hardening flags (MIROLAN_DEB_BUILDFLAGS in CMakeLists.txt).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirolan)
set(CPACK_PACKAGE_VENDOR "Mirolan")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 characters, as Debian's package descriptions have.
set(CPACK_PACKAGE_DESCRIPTION
    "Mirolan edits the ten digit glyphs (0-9) of the font that a device firmware
image carries at one fixed offset: pixel by pixel, from any installed font,
or from a BMP picture, writing them back with every other byte of the
firmware unchanged. mirolan-cli does the same round trips in scripts and
writes a sample firmware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_MIROLAN_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # mirolan_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Mirolan developers <mirolan@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps finds the linked Qt libraries. What Qt loads at run time is
# named here: the SVG icon engine and image plugin that draw the window icon
# from its drawing (a package of their own from Qt 6.7.2-5 on, inside the SVG
# library before), and the Russian texts of Qt's own dialogs and of the tool's
# command-line parser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-svg-plugins | libqt6svg6 (<< 6.7.2-5~), qt6-translations-l10n")
# Help opens Help.txt, and the About box its links, through xdg-open; without
# it the editor shows the help text itself.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

include(CPack)
