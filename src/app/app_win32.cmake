# Lorvanta.exe: version record and manifest always; the icon once its .ico exists.
set(LORVANTA_ICON_FILE "" CACHE FILEPATH "The program icon (.ico); looked for under assets/icon when empty")
set(lorvanta_icon "${LORVANTA_ICON_FILE}")
if(NOT lorvanta_icon)
  file(GLOB_RECURSE lorvanta_icons "${PROJECT_SOURCE_DIR}/assets/icon/*.ico")
  if(lorvanta_icons)
    list(SORT lorvanta_icons)
    list(GET lorvanta_icons 0 lorvanta_icon)
  endif()
endif()

set(lorvanta_resources win32/lorvanta.rc)
if(lorvanta_icon)
  configure_file(win32/icon.rc.in ${CMAKE_CURRENT_BINARY_DIR}/icon.rc @ONLY)
  list(APPEND lorvanta_resources ${CMAKE_CURRENT_BINARY_DIR}/icon.rc)
else()
  message(STATUS "No program icon under assets/icon: Lorvanta.exe is built without one")
endif()

add_executable(Lorvanta WIN32 main_win32.cpp ${lorvanta_resources})
target_link_libraries(Lorvanta PRIVATE lorvanta_toolkit lorvanta_database_access lorvanta_shell
                                       ole32 comctl32)
target_include_directories(Lorvanta PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_options(Lorvanta PRIVATE -municode)
set_source_files_properties(win32/lorvanta.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/Lorvanta.exe.manifest)
set_target_properties(Lorvanta PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
