# The build targets of the program and what it ships: the program, its master
# item-name file, the icons, the manual page and the change log; no test or
# benchmark. Sourced by run.sh, which builds these alone, and by
# tools/package.sh, which packs their install.
shipped_targets=(zemlark master_items desktop_icons desktop_documents)
