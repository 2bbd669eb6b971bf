# The Qt toolkit: the window, its message boxes and error guard, the program look.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
find_path(LORVANTA_XCB_INCLUDE_DIR xcb/xcb.h REQUIRED)
find_library(LORVANTA_XCB_LIBRARY xcb REQUIRED)

add_library(lorvanta_toolkit STATIC
  platform_linux.cpp
  main_window_qt.cpp
  message_box_qt.cpp
  handler_guard_qt.cpp
  look_qt.cpp
  taskbar_x11.cpp)
target_include_directories(lorvanta_toolkit PRIVATE ${LORVANTA_XCB_INCLUDE_DIR})
target_link_libraries(lorvanta_toolkit PUBLIC lorvanta_window lorvanta_winpath Qt6::Widgets
  PRIVATE ${LORVANTA_XCB_LIBRARY})

include(${PROJECT_SOURCE_DIR}/assets/icon/icon.cmake)
qt_add_resources(lorvanta_toolkit lorvanta_icon_resource
  PREFIX /lorvanta
  BASE "${LORVANTA_ICON_DIR}"
  FILES "${LORVANTA_ICON_PNG}")
add_dependencies(lorvanta_toolkit lorvanta_icon)

# The handlers in lorvanta_window call the platform functions above: the two
# static libraries need each other, which CMake resolves by repeating them.
target_link_libraries(lorvanta_window INTERFACE lorvanta_toolkit)
