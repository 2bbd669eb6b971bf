# Qt's imported targets are seen only in the folders that find them, and the program links Qt
# through the toolkit.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(lorvanta_program STATIC program_linux.cpp command_line_linux.cpp run_log_linux.cpp)
target_link_libraries(lorvanta_program PUBLIC lorvanta_toolkit lorvanta_database_access lorvanta_shell
                                              lorvanta_unattended)
target_compile_definitions(lorvanta_program PRIVATE LORVANTA_APP_ID="${LORVANTA_APP_ID}"
                                                    LORVANTA_VERSION_TEXT="${LORVANTA_VERSION_TEXT}")

add_executable(lorvanta main_linux.cpp)
target_link_libraries(lorvanta PRIVATE lorvanta_program)
set_target_properties(lorvanta PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
