find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(lorvanta_shell STATIC shell_operations_linux.cpp folder_dialog_qt.cpp folder_tree_model.cpp)
target_link_libraries(lorvanta_shell PUBLIC lorvanta_common Qt6::Widgets)
