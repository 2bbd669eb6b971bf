add_library(lorvanta_toolkit STATIC platform_win32.cpp main_window_win32.cpp dialog_font_win32.cpp)
target_link_libraries(lorvanta_toolkit PUBLIC lorvanta_window lorvanta_winpath user32 gdi32)
# The handlers call the platform functions defined here.
target_link_libraries(lorvanta_window PUBLIC lorvanta_toolkit)
