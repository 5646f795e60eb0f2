# Release builds (those tools/build.sh and tools/package.sh make) are
# hardened as Debian builds its own packages (dpkg-buildflags with
# hardening=+all): fortified library calls, a strong stack protector,
# format strings checked, relocations read-only and bound at start. Paths
# of the source and build folders are written relative into what the
# compiler records, so the program's bytes do not depend on where it was
# built.
set(ZL_HARDENING_COMPILE_OPTIONS
    -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
    -Werror=format-security -Wdate-time
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
set(ZL_HARDENING_LINK_OPTIONS -Wl,-z,relro -Wl,-z,now)
add_compile_options("$<$<CONFIG:Release>:${ZL_HARDENING_COMPILE_OPTIONS}>")
add_link_options("$<$<CONFIG:Release>:${ZL_HARDENING_LINK_OPTIONS}>")
