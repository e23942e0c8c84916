# Shared by the tests of the set-up and the run scripts (sourced): a dependency cache of the test's own
# as a finished set-up leaves it, so that the set-up runs for real and finds everything in place.
#   finished_cache DIR   every library built (current.cmake naming each), every npm reference that
#                        scripts/setup.sh lists installed, the Wine prefix template made
#   installed_packages FILE   writes at FILE a stand-in dpkg-query that finds every package it is asked
#                        about installed
finished_cache() {
  local deps=$1 lib ref
  mkdir -p "$deps/wineprefix-template/drive_c"
  echo template > "$deps/wineprefix-template/system.reg"
  touch "$deps/wineprefix-template/.ready"
  {
    echo "# written by scripts/setup.sh"
    for lib in SCITE:scite-1 SCINTILLA:scintilla-ownregex-1 LUA:lua5.4-1 OPENSSL:openssl-1 \
               LIBSSH2:libssh2-1.11.1-1+deb13u2 PCRE2:pcre2-1; do
      mkdir -p "$deps/${lib#*:}" && touch "$deps/${lib#*:}/.done"
      echo "set(ORVANE_DEP_DIR_${lib%%:*} \"$deps/${lib#*:}\")"
    done
  } > "$deps/current.cmake"
  for ref in $(npm_references); do
    mkdir -p "$deps/npm/${ref%@*}-${ref##*@}" && touch "$deps/npm/${ref%@*}-${ref##*@}/.done"
  done
}

# The npm references the set-up installs, as its list names them ("name@version"), one a line.
npm_references() {
  grep -o '[a-z0-9-]*@[0-9][0-9.]*' "$(dirname "${BASH_SOURCE[0]}")/../../scripts/setup.sh" | sort -u
}

installed_packages() {
  printf '#!/bin/sh\nfor p; do case $p in -*) ;; *) echo "install ok installed $p";; esac; done\n' > "$1"
}
