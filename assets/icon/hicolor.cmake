# The program icon at the desktop's icon sizes, for the hicolor theme of the
# Linux package: LORVANTA_HICOLOR_DIR/<n>x<n>/apps/lorvanta.png for each n in
# LORVANTA_HICOLOR_SIZES, made by the target lorvanta_hicolor_icons from the
# same pixel map as the program's own icon.
set(LORVANTA_HICOLOR_DIR "${PROJECT_BINARY_DIR}/icon/hicolor")
set(LORVANTA_HICOLOR_SIZES 16 24 32 48 64 128 256)

if(NOT TARGET lorvanta_hicolor_icons)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(_outputs)
  foreach(_size IN LISTS LORVANTA_HICOLOR_SIZES)
    list(APPEND _outputs "${LORVANTA_HICOLOR_DIR}/${_size}x${_size}/apps/lorvanta.png")
  endforeach()
  add_custom_command(
    OUTPUT ${_outputs}
    COMMAND Python3::Interpreter -B "${CMAKE_CURRENT_LIST_DIR}/make_hicolor.py"
            "${CMAKE_CURRENT_LIST_DIR}/lorvanta_icon.txt" "${LORVANTA_HICOLOR_DIR}" lorvanta
            ${LORVANTA_HICOLOR_SIZES}
    DEPENDS "${CMAKE_CURRENT_LIST_DIR}/lorvanta_icon.txt" "${CMAKE_CURRENT_LIST_DIR}/make_hicolor.py"
            "${CMAKE_CURRENT_LIST_DIR}/make_icon.py"
    COMMENT "Drawing the icon at the desktop's sizes"
    VERBATIM)
  add_custom_target(lorvanta_hicolor_icons DEPENDS ${_outputs})
  unset(_outputs)
endif()
