# What the Windows zip holds, all in its top folder: Lorvanta.exe, the sample
# settings Lorvanta.ini.contoh (never Lorvanta.ini itself, so that unzipping a
# new release over an old folder keeps the user's edited file), the read-me,
# this release's changes and the licence with the notices of the libraries
# linked into the exe, the texts with Windows line ends.
set(_packaging ${PROJECT_SOURCE_DIR}/packaging/win32)
set(_generated ${PROJECT_BINARY_DIR}/packaging)
configure_file(${_packaging}/README.txt.in ${_generated}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${_packaging}/CHANGES.txt.in ${_generated}/CHANGES.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${_packaging}/Lorvanta.ini ${_generated}/Lorvanta.ini.contoh @ONLY NEWLINE_STYLE CRLF)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
file(READ ${_packaging}/static-libraries.txt _static_libraries)
file(WRITE ${_generated}/LICENSE.in "${_licence}\n${_static_libraries}")
configure_file(${_generated}/LICENSE.in ${_generated}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS Lorvanta RUNTIME DESTINATION .)
install(FILES ${_generated}/Lorvanta.ini.contoh ${_generated}/README.txt ${_generated}/CHANGES.txt
              ${_generated}/LICENSE.txt
        DESTINATION .)
