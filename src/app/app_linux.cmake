# Two programs: lorvanta (the unattended runs, without Qt, linked statically
# so that a run costs little more than any process's start) and
# lorvanta-window (the window on Qt), which lorvanta starts without options.
include(GNUInstallDirs)
file(RELATIVE_PATH _window_program ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/lorvanta/lorvanta-window)

add_library(lorvanta_command_line STATIC command_line_linux.cpp run_log_linux.cpp window_program_linux.cpp)
target_link_libraries(lorvanta_command_line PUBLIC lorvanta_database_access lorvanta_settings
                                                   lorvanta_unattended)
target_compile_definitions(lorvanta_command_line PRIVATE LORVANTA_VERSION_TEXT="${LORVANTA_VERSION_TEXT}"
                                                         LORVANTA_WINDOW_PROGRAM="${_window_program}")

add_executable(lorvanta main_linux.cpp)
target_link_libraries(lorvanta PRIVATE lorvanta_command_line)
if(NOT LORVANTA_SANITIZE)
  # Unused sections dropped and relocations packed: fewer pages touched at the start.
  target_link_options(lorvanta PRIVATE -static-pie -Wl,--gc-sections -Wl,-z,pack-relative-relocs)
endif()

# Qt's imported targets are seen only in the folders that find them, and the program links Qt
# through the toolkit.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(lorvanta_program STATIC program_linux.cpp)
target_link_libraries(lorvanta_program PUBLIC lorvanta_toolkit lorvanta_database_access lorvanta_shell)
target_compile_definitions(lorvanta_program PRIVATE LORVANTA_APP_ID="${LORVANTA_APP_ID}")

add_executable(lorvanta-window window_main_linux.cpp)
target_link_libraries(lorvanta-window PRIVATE lorvanta_program)
# Whatever runs lorvanta may want the window.
add_dependencies(lorvanta lorvanta-window)
set_target_properties(lorvanta lorvanta-window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
