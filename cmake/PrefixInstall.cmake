# The first and the last step of an install (ZL_INSTALL_STEP begin or end:
# the first install rule, registered in CMakeLists.txt, and the last, in
# cmake/Package.cmake). An install straight into a prefix (cmake --install
# build --prefix ~/.local) brings that prefix's MIME and desktop-entry
# databases up to date at its end, so the desktop knows a book by its name
# and content at once, and leaves in the prefix the list of every file it
# put there and every folder it made, which tools/uninstall.sh removes: the
# installed files, what the database updates made that was not there before,
# the files and folders an earlier install into the prefix listed that are
# still there, and the list itself. A folder is named with a slash at its
# end; a folder that was there before the install (an empty ~/.local/bin
# too) is never on the list. An install into a staging folder (DESTDIR, or
# CPack's, which sets ZL_PACKAGE_STAGING) does none of this: the package's
# system keeps its own list and updates the databases through its triggers.
#
# Set by the install rules: ZL_INSTALL_FOLDERS (the folders the install puts
# files in, below the prefix), ZL_INSTALL_DATADIR (share), ZL_INSTALL_LIST
# (the list's path under the prefix). The first step leaves ZL_FOLDERS_MISSING
# (absolute) to the last.
cmake_policy(VERSION 3.25)
if(ZL_PACKAGE_STAGING OR NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

# The prefix as the installed files are named: a relative --prefix is taken
# from the folder the install runs in.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)

if(ZL_INSTALL_STEP STREQUAL "begin")
  # Each folder of the install and each above it, up to the prefix, that is
  # not there yet.
  set(ZL_FOLDERS_MISSING)
  foreach(folder IN LISTS ZL_INSTALL_FOLDERS)
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY "${prefix}" NORMALIZE)
    cmake_path(IS_PREFIX prefix "${folder}" NORMALIZE inside)
    while(inside AND NOT folder STREQUAL prefix AND NOT IS_DIRECTORY "${folder}")
      list(APPEND ZL_FOLDERS_MISSING "${folder}")
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES ZL_FOLDERS_MISSING)
  return()
endif()

set(share "${prefix}/${ZL_INSTALL_DATADIR}")
set(made_by_updates "${share}/mime/*" "${share}/applications/mimeinfo.cache")
file(GLOB_RECURSE before LIST_DIRECTORIES true ${made_by_updates})

find_program(update_mime update-mime-database)
find_program(update_desktop update-desktop-database)
if(update_mime)
  message(STATUS "Updating the MIME database: ${share}/mime")
  execute_process(COMMAND "${update_mime}" "${share}/mime")
endif()
if(update_desktop)
  message(STATUS "Updating the desktop entries' database: ${share}/applications")
  execute_process(COMMAND "${update_desktop}" "${share}/applications")
endif()

file(GLOB_RECURSE after LIST_DIRECTORIES true ${made_by_updates})
set(list_file "${prefix}/${ZL_INSTALL_LIST}")
# The installed files, what the updates made that was not there before, the
# folders the install made, and what an earlier install listed that is
# still there.
set(installed ${CMAKE_INSTALL_MANIFEST_FILES})
foreach(path IN LISTS after)
  if(NOT path IN_LIST before)
    if(IS_DIRECTORY "${path}")
      list(APPEND installed "${path}/")
    else()
      list(APPEND installed "${path}")
    endif()
  endif()
endforeach()
foreach(folder IN LISTS ZL_FOLDERS_MISSING)
  if(IS_DIRECTORY "${folder}")
    list(APPEND installed "${folder}/")
  endif()
endforeach()
if(EXISTS "${list_file}")
  file(STRINGS "${list_file}" earlier)
  foreach(path IN LISTS earlier)
    if(path MATCHES "/$" AND IS_DIRECTORY "${path}")
      list(APPEND installed "${path}")
    elseif(NOT path MATCHES "/$" AND (EXISTS "${path}" OR IS_SYMLINK "${path}"))
      list(APPEND installed "${path}")
    endif()
  endforeach()
endif()
list(APPEND installed "${list_file}")
# One name for each file and folder, as the uninstall compares it with the
# prefix.
set(names)
foreach(path IN LISTS installed)
  cmake_path(NORMAL_PATH path)
  list(APPEND names "${path}")
endforeach()
list(REMOVE_DUPLICATES names)
list(JOIN names "\n" text)
file(WRITE "${list_file}" "${text}\n")
message(STATUS "The list of the files installed: ${list_file}")
