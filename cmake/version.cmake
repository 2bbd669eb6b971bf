# The program's version, from project(VERSION) alone:
#   LORVANTA_VERSION_NUMBERS  "1,0,0,0" for the exe's version record (major, minor, patch, 0)
#   LORVANTA_VERSION_TEXT     "1.00": the major and the minor in two digits, then ".<patch>"
#                             when the patch is not 0; the exe's version texts, the package
#                             names and the Debian and AppStream versions
set(_patch ${PROJECT_VERSION_PATCH})
if(_patch STREQUAL "")
  set(_patch 0)
endif()
set(LORVANTA_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${_patch},0")
set(LORVANTA_VERSION_DOTTED "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${_patch}.0")
if(PROJECT_VERSION_MINOR LESS 10)
  set(LORVANTA_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
else()
  set(LORVANTA_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
endif()
if(NOT _patch EQUAL 0)
  string(APPEND LORVANTA_VERSION_TEXT ".${_patch}")
endif()
unset(_patch)
