# What the Windows zip holds, all in its top folder: Lorvanta.exe, the sample
# Lorvanta.ini and the read-me, both texts with Windows line ends.
set(_packaging ${PROJECT_SOURCE_DIR}/packaging/win32)
set(_generated ${PROJECT_BINARY_DIR}/packaging)
configure_file(${_packaging}/README.txt.in ${_generated}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${_packaging}/Lorvanta.ini ${_generated}/Lorvanta.ini @ONLY NEWLINE_STYLE CRLF)

install(TARGETS Lorvanta RUNTIME DESTINATION .)
install(FILES ${_generated}/Lorvanta.ini ${_generated}/README.txt DESTINATION .)
