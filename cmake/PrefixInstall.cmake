# The end of an install, run after every file is in place (the last install
# rule, registered in cmake/Package.cmake). An install straight into a prefix
# (cmake --install build --prefix ~/.local) brings that prefix's MIME and
# desktop-entry databases up to date, so the desktop knows a book by its name
# and content at once, and leaves in the prefix the list of every file it put
# there, which tools/uninstall.sh removes: the installed files, what the
# database updates made that was not there before, the files an earlier
# install into the prefix listed that are still there, and the list itself.
# An install into a staging folder (DESTDIR, or CPack's, which sets
# ZL_PACKAGE_STAGING) does neither: the package's system keeps its own list
# and updates the databases through its triggers.
#
# Set by the install rule: ZL_INSTALL_DATADIR (share), ZL_INSTALL_LIST (the
# list's path under the prefix).
cmake_policy(VERSION 3.25)
if(ZL_PACKAGE_STAGING OR NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

# The prefix as the installed files are named: a relative --prefix is taken
# from the folder the install runs in.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
set(share "${prefix}/${ZL_INSTALL_DATADIR}")
set(made_by_updates "${share}/mime/*" "${share}/applications/mimeinfo.cache")
file(GLOB_RECURSE before LIST_DIRECTORIES false ${made_by_updates})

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

file(GLOB_RECURSE after LIST_DIRECTORIES false ${made_by_updates})
set(list_file "${prefix}/${ZL_INSTALL_LIST}")
# The installed files, what the updates made that was not there before, and
# what an earlier install listed that is still there.
set(installed ${CMAKE_INSTALL_MANIFEST_FILES})
foreach(file IN LISTS after)
  if(NOT file IN_LIST before)
    list(APPEND installed "${file}")
  endif()
endforeach()
if(EXISTS "${list_file}")
  file(STRINGS "${list_file}" earlier)
  foreach(file IN LISTS earlier)
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      list(APPEND installed "${file}")
    endif()
  endforeach()
endif()
list(APPEND installed "${list_file}")
# One name for each file, as the uninstall compares it with the prefix.
set(names)
foreach(file IN LISTS installed)
  cmake_path(NORMAL_PATH file)
  list(APPEND names "${file}")
endforeach()
list(REMOVE_DUPLICATES names)
list(JOIN names "\n" text)
file(WRITE "${list_file}" "${text}\n")
message(STATUS "The list of the files installed: ${list_file}")
