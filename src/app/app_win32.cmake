# Lorvanta.exe with its version record, manifest and icon (the same picture as
# the Linux program's, drawn at build time).
include(${PROJECT_SOURCE_DIR}/assets/icon/icon.cmake)
configure_file(win32/icon.rc.in ${CMAKE_CURRENT_BINARY_DIR}/icon.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/icon.rc PROPERTIES
  OBJECT_DEPENDS "${LORVANTA_ICON_ICO}")
# The shipped exe is x86; the x86-64 test build names its own architecture, or
# Windows would refuse to load the common controls it asks for.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(LORVANTA_MANIFEST_ARCH amd64)
else()
  set(LORVANTA_MANIFEST_ARCH x86)
endif()
set(LORVANTA_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/Lorvanta.exe.manifest)
configure_file(win32/Lorvanta.exe.manifest.in ${LORVANTA_MANIFEST} @ONLY)
configure_file(win32/lorvanta.rc.in ${CMAKE_CURRENT_BINARY_DIR}/lorvanta.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/lorvanta.rc PROPERTIES
  OBJECT_DEPENDS ${LORVANTA_MANIFEST})

add_library(lorvanta_program STATIC program_win32.cpp command_line_win32.cpp run_context_win32.cpp)
target_link_libraries(lorvanta_program PUBLIC lorvanta_toolkit lorvanta_database_access
                                              lorvanta_shell lorvanta_unattended ole32 comctl32
                                              shell32)
target_compile_definitions(lorvanta_program PRIVATE LORVANTA_VERSION_TEXT="${LORVANTA_VERSION_TEXT}")

# tick_count_win32.cpp: an object of its own, so that it is always linked.
add_executable(Lorvanta WIN32 main_win32.cpp tick_count_win32.cpp ${CMAKE_CURRENT_BINARY_DIR}/lorvanta.rc
                             ${CMAKE_CURRENT_BINARY_DIR}/icon.rc)
add_dependencies(Lorvanta lorvanta_icon)
target_link_libraries(Lorvanta PRIVATE lorvanta_program)
# The link map names every static library linked in: the release test checks
# that LICENSE.txt holds the notice of each.
target_link_options(Lorvanta PRIVATE -municode -Wl,-Map=${CMAKE_BINARY_DIR}/Lorvanta.map)
set_target_properties(Lorvanta PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
