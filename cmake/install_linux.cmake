# What the Debian package installs, by the GNU directory conventions: the
# programs (lorvanta and the window program it starts), its menu entry and
# icons, AppStream metainfo, the manual page, the read-me, the copyright and
# changelog Debian asks of every package, and lintian's overrides.
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/assets/icon/hicolor.cmake)

set(_packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_generated ${PROJECT_BINARY_DIR}/packaging)
set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/lorvanta)

configure_file(${_packaging}/lorvanta.metainfo.xml.in
               ${_generated}/${LORVANTA_APP_ID}.metainfo.xml @ONLY)
configure_file(${_packaging}/lorvanta.1.in ${_generated}/lorvanta.1 @ONLY)
configure_file(${_packaging}/changelog.in ${_generated}/changelog @ONLY)
configure_file(${_packaging}/README.in ${_generated}/README @ONLY)

# Debian keeps manual pages, changelogs and documents over 4 kB
# gzip-compressed, without a time stamp.
find_program(LORVANTA_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${_generated}/lorvanta.1.gz ${_generated}/changelog.gz ${_generated}/README.gz
  COMMAND ${LORVANTA_GZIP} -9nkf ${_generated}/lorvanta.1 ${_generated}/changelog ${_generated}/README
  DEPENDS ${_generated}/lorvanta.1 ${_generated}/changelog ${_generated}/README
  VERBATIM)
add_custom_target(lorvanta_package_files ALL
  DEPENDS ${_generated}/lorvanta.1.gz ${_generated}/changelog.gz ${_generated}/README.gz)
add_dependencies(lorvanta_package_files lorvanta_hicolor_icons)

install(TARGETS lorvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window program, which lorvanta starts; no command of its own.
install(TARGETS lorvanta-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/lorvanta)
# Debian's packages carry no .comment section (the compilers' versions), as
# dh_strip removes it; CPack's strip keeps it.
foreach(_program ${CMAKE_INSTALL_BINDIR}/lorvanta ${CMAKE_INSTALL_LIBEXECDIR}/lorvanta/lorvanta-window)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_program}\" COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
install(FILES ${_packaging}/lorvanta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${LORVANTA_APP_ID}.desktop)
install(DIRECTORY ${LORVANTA_HICOLOR_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${_generated}/${LORVANTA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_generated}/lorvanta.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_packaging}/copyright ${_generated}/changelog.gz ${_generated}/README.gz
        DESTINATION ${_docdir})
install(FILES ${_packaging}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME lorvanta)
