# `make package`: a Debian package of the editor and mirolan-cli, made by CPack
# from the install rules (the editor with Help.txt beside it, the .desktop file
# and icon, the tool).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirolan)
set(CPACK_PACKAGE_VENDOR "Mirolan")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Mirolan edits the ten digit glyphs (0-9) of the font that a device firmware image
carries at one fixed offset: pixel by pixel, from any installed font, or from a BMP
picture, writing them back with every other byte of the firmware unchanged.
mirolan-cli does the same round trips in scripts and writes a sample firmware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # mirolan_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Mirolan developers <mirolan@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the linked Qt libraries. What Qt loads at run time is
# named here: the SVG plugins that draw the editor's icons, and the Russian
# texts of Qt's own dialogs and of the tool's command-line parser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n")

include(CPack)
