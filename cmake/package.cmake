# The release packages through CPack (scripts/package runs it): a zip of the
# Windows build, a Debian package of the Linux build. Both are named and
# versioned by LORVANTA_VERSION_TEXT, as the exe's version record is.
set(CPACK_PACKAGE_VERSION ${LORVANTA_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR "Lorvanta")
set(CPACK_PACKAGE_CONTACT ${LORVANTA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "add attachment-document code 455 (SSP) to the export-declaration database")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME Lorvanta)
  set(CPACK_PACKAGE_FILE_NAME Lorvanta-${LORVANTA_VERSION_TEXT}-win32)
  # Opened in Explorer, the zip shows its four files at once.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME lorvanta)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Qt's platform plugins (xcb, wayland) are no library the program links,
  # so the libraries' dependencies miss them; without them it cannot start.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LORVANTA_HOMEPAGE})
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The export-declaration application itself runs under Wine.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS wine)
  # The extended description, as Debian folds it: lines of up to 80 characters.
  set(CPACK_PACKAGE_DESCRIPTION
      "Lorvanta adds the attachment-document code 455, Surat Setoran Pajak (SSP),
to the reference table of the export-declaration application's
password-protected Access (Jet 4) database dbQOR.mdb, unless it is there
already. The application runs under Wine; Lorvanta changes its database in
the Wine prefix directly, with its own Jet 4 engine.")
endif()

include(CPack)
