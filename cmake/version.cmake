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

# The release's day (00:00 UTC, as seconds since 1970): the AppStream release,
# the manual page and the Debian changelog.
set(LORVANTA_RELEASE_EPOCH 1799020800)
set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${LORVANTA_RELEASE_EPOCH})
string(TIMESTAMP LORVANTA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP LORVANTA_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")
unset(_saved_epoch)

# The desktop's name for the Linux program: its menu entry and AppStream id.
set(LORVANTA_APP_ID org.lorvanta.Lorvanta)

# The project's web site: the metainfo's links and screenshot (docs/window.png
# is published there as screenshots/window.png), the Debian Homepage field.
set(LORVANTA_HOMEPAGE "https://lorvanta.org/")

# Who answers for the packages (the Debian Maintainer field and changelog).
set(LORVANTA_MAINTAINER "Lorvanta maintainers <maintainers@lorvanta.org>")

# Who holds the copyright, and the licence: the exe's version record (its
# company name), the Debian copyright file and the metainfo.
set(LORVANTA_COPYRIGHT_YEARS 2026)
set(LORVANTA_COPYRIGHT_HOLDER "The Lorvanta developers")
set(LORVANTA_LICENSE MIT)
