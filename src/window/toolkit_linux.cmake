# The Qt toolkit: the window, its message boxes and error guard, the program look, the
# early fontconfig set-up, the busy cursor while the whole file is checked.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
find_path(LORVANTA_XCB_INCLUDE_DIR xcb/xcb.h REQUIRED)
find_library(LORVANTA_XCB_LIBRARY xcb REQUIRED)
find_package(Fontconfig REQUIRED)

add_library(lorvanta_toolkit STATIC
  main_window_qt.cpp
  message_box_qt.cpp
  handler_guard_qt.cpp
  look_qt.cpp
  fontconfig_setup_thread.cpp
  taskbar_x11.cpp
  busy_cursor_qt.cpp)
target_include_directories(lorvanta_toolkit PRIVATE ${LORVANTA_XCB_INCLUDE_DIR})
target_link_libraries(lorvanta_toolkit PUBLIC lorvanta_window Qt6::Widgets
  PRIVATE ${LORVANTA_XCB_LIBRARY} Fontconfig::Fontconfig)

# The window icon is compiled in as pixels: no image file to find or decode at start.
include(${PROJECT_SOURCE_DIR}/assets/icon/icon.cmake)
target_include_directories(lorvanta_toolkit PRIVATE ${LORVANTA_ICON_DIR})
add_dependencies(lorvanta_toolkit lorvanta_icon)
