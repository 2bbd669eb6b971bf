find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(lorvanta_shell STATIC shell_operations_linux.cpp)
target_link_libraries(lorvanta_shell PUBLIC lorvanta_folder_picker Qt6::Widgets)
