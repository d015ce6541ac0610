# Checks that files are created, written, renamed, linked and removed by a
# path string only where they always were: the data folder is a share that
# others write to, and every file of it is reached through core::HeldFolder
# (src/platform/core/held_folder.cpp, on the calls of src/platform/core/entries.cpp).
# Each source may hold no more such calls than the list below allows it; a
# new one is made through the held folder, or, for a place outside the data
# folder (a folder the user chose, the program's and the system's folders,
# the database layer's own files, opened refusing links), added to the list
# with the reason beside it.
#   cmake -DTOP=<project folder> -P scripts/check_file_calls.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT TOP)
  message(FATAL_ERROR "TOP is not set")
endif()

set(calls
  "QFile::remove" "QFile::rename" "QFile::copy" "QFile::link" "QSaveFile" "removeRecursively"
  "[^A-Za-z0-9_.>]::open\\(" "[^A-Za-z0-9_]::unlink\\(" "[^A-Za-z0-9_]::rename\\(" "std::rename\\("
  "[^A-Za-z0-9_]::link\\(" "[^A-Za-z0-9_]::mkdir\\(" "[^A-Za-z0-9_]::rmdir\\(" "mkpath\\(" "\\.mkdir\\("
  # A file opened by its name for writing: a QFile (or its kin) opened to
  # write, a C++ or C stream.
  "\\.open\\([^)]*(WriteOnly|ReadWrite|Append|Truncate|NewOnly)" "std::o?fstream" "[^A-Za-z0-9_]fopen\\(")

# source|calls allowed
set(allowed
  "platform/core/held_folder.cpp|2"   # the held folder itself: a folder opened by its canonical path, a folder the user chose made
  "platform/core/entries.cpp|1"       # the calls it stands on: a file the user chose made new (O_EXCL | O_NOFOLLOW)
  "platform/os/folders.cpp|2"         # the system folder; makeFolder for a folder the user names
  "platform/os/text_file.cpp|4"       # files outside the data folder (QUELVO.INI, OSTRASYS.INI), saved and appended
  "platform/data/connection.cpp|1"    # a file's header read by its path, never written
  "platform/data/engine_files.cpp|1"  # the engine's own temporary files, made new (O_CREAT | O_EXCL)
  "platform/data/engine/spill.cpp|2"  # private temporary files
  "app/data_folder.cpp|2"             # the system folder's OSTRASYS.INI
  "admin/FrmBackup.cpp|1"             # the backup folder, made when missing (never through a link)
)

file(GLOB_RECURSE sources RELATIVE "${TOP}/src" "${TOP}/src/*.cpp" "${TOP}/src/*.h")
set(failed FALSE)
foreach(source IN LISTS sources)
  file(READ "${TOP}/src/${source}" text)
  set(count 0)
  foreach(call IN LISTS calls)
    string(REGEX MATCHALL "${call}" found "${text}")
    list(LENGTH found n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  set(limit 0)
  foreach(entry IN LISTS allowed)
    if(entry MATCHES "^([^|]+)\\|([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL source)
      set(limit ${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(count GREATER limit)
    message(SEND_ERROR "src/${source}: ${count} files created, written, renamed or removed by a path string "
                       "(${limit} allowed): reach the data folder's files through core::HeldFolder")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "file calls by path outside the held folder")
endif()
