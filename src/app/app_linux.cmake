# The toolkit's Qt resources link into the program, so Qt's targets are needed here too.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(lorvanta_program STATIC program_linux.cpp)
target_link_libraries(lorvanta_program PUBLIC lorvanta_toolkit lorvanta_database_access lorvanta_shell)
target_compile_definitions(lorvanta_program PRIVATE LORVANTA_APP_ID="${LORVANTA_APP_ID}")

add_executable(lorvanta main_linux.cpp)
target_link_libraries(lorvanta PRIVATE lorvanta_program)
set_target_properties(lorvanta PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
