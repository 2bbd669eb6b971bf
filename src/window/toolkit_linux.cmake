find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(lorvanta_toolkit STATIC platform_linux.cpp)
target_link_libraries(lorvanta_toolkit PUBLIC lorvanta_window lorvanta_winpath Qt6::Widgets)
