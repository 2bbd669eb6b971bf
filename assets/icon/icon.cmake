# The program icon, generated from its text pixel map at build time:
#   LORVANTA_ICON_ICO  the 32 x 32, 256-colour .ico (window icon source, Windows file icon)
#   LORVANTA_ICON_PNG  the same picture as .png
#   LORVANTA_ICON_PIXELS_H  its pixels as a C++ header, lorvanta_icon_pixels.h in LORVANTA_ICON_DIR
#   lorvanta_icon      the target that makes them
# Include this from any folder that needs the files; the target is made once.
set(LORVANTA_ICON_DIR "${PROJECT_BINARY_DIR}/icon")
set(LORVANTA_ICON_ICO "${LORVANTA_ICON_DIR}/lorvanta.ico")
set(LORVANTA_ICON_PNG "${LORVANTA_ICON_DIR}/lorvanta.png")
set(LORVANTA_ICON_PIXELS_H "${LORVANTA_ICON_DIR}/lorvanta_icon_pixels.h")

if(NOT TARGET lorvanta_icon)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(_lorvanta_icon_source "${CMAKE_CURRENT_LIST_DIR}/lorvanta_icon.txt")
  set(_lorvanta_icon_script "${CMAKE_CURRENT_LIST_DIR}/make_icon.py")
  add_custom_command(
    OUTPUT "${LORVANTA_ICON_ICO}" "${LORVANTA_ICON_PNG}" "${LORVANTA_ICON_PIXELS_H}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${LORVANTA_ICON_DIR}"
    COMMAND Python3::Interpreter "${_lorvanta_icon_script}" "${_lorvanta_icon_source}"
            "${LORVANTA_ICON_ICO}" "${LORVANTA_ICON_PNG}" "${LORVANTA_ICON_PIXELS_H}"
    DEPENDS "${_lorvanta_icon_source}" "${_lorvanta_icon_script}"
    COMMENT "Drawing the program icon"
    VERBATIM)
  add_custom_target(lorvanta_icon
    DEPENDS "${LORVANTA_ICON_ICO}" "${LORVANTA_ICON_PNG}" "${LORVANTA_ICON_PIXELS_H}")
endif()
