# The Debian package (tools/package.sh runs CPack in the build folder):
# build/zemlark_<version>_<arch>.deb installing under /usr. Its dependencies
# are the packages of the libraries the program links (dpkg-shlibdeps reads
# them from the built binary) and those of what it loads at run time, which
# tools/package.sh finds and passes as CPACK_DEBIAN_PACKAGE_DEPENDS.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zemlark)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Zemlark developers")
# Debian's control file needs a maintainer with a mail address.
set(CPACK_PACKAGE_CONTACT "Zemlark developers <developers@zemlark.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese household account book")
# Lines of at most 80 characters, as Debian reads them on a terminal.
set(CPACK_PACKAGE_DESCRIPTION
    "One person keeps a household's money records in a book file: entries,\naccounts and balances, budgets, fixed charges, plans and a diary, charts,\nprinted reports and bank and card statement import.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The install CPack makes into its staging folder runs no database update.
set(CPACK_CUSTOM_INSTALL_VARIABLES "ZL_PACKAGE_STAGING=1")
# The package's install stages what tools/package.sh built (the program and
# its shipped files) and builds nothing more: without this, CPack would first
# build every target, the tests too, one job at a time.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

# The last install rule, after every file is in place: an install straight
# into a prefix updates its databases and leaves there the list of what it
# installed and of the folders it made
# (PREFIX/share/zemlark/install_manifest.txt), which tools/uninstall.sh
# removes. Build folders' own install_manifest.txt is
# rewritten by every install from the folder (the tests' and the package's
# too), so it never says what a prefix holds.
install(CODE "set(ZL_INSTALL_STEP end)
  set(ZL_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(ZL_INSTALL_LIST \"${ZEMLARK_INSTALL_DATA_DIR}/install_manifest.txt\")")
install(SCRIPT "${CMAKE_CURRENT_LIST_DIR}/PrefixInstall.cmake")
