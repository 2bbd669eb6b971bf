# What the Windows zip holds, all in its top folder: Lorvanta.exe, the sample
# Lorvanta.ini, the read-me and the licence, the texts with Windows line ends.
set(_packaging ${PROJECT_SOURCE_DIR}/packaging/win32)
set(_generated ${PROJECT_BINARY_DIR}/packaging)
configure_file(${_packaging}/README.txt.in ${_generated}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${_packaging}/Lorvanta.ini ${_generated}/Lorvanta.ini @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${_generated}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS Lorvanta RUNTIME DESTINATION .)
install(FILES ${_generated}/Lorvanta.ini ${_generated}/README.txt ${_generated}/LICENSE.txt
        DESTINATION .)
