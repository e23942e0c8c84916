# Shared by the tests of the set-up, run and test scripts (sourced): the scripts run for real, on a
# finished dependency cache of the test's own, and the tools they start are stand-ins that note their calls.
#   script_sandbox [FOLDER...]  makes $work, a temporary folder removed at exit, with in it $deps, a finished
#                        dependency cache, and $calls, an empty file; with FOLDERs, $repo too, holding a copy
#                        of each of these folders of the checkout
#   run_stand_ins [editor-waits]  writes in $work/bin the stand-ins of the tools the run and test scripts
#                        start, first on PATH: every package is installed, and the package tools, the build,
#                        Wine and the display's note each call in $calls with the display they were given and
#                        the folder they ran in. The build makes its folder's "bin"; the virtual display says
#                        it is display 55 and lives until it is ended; xprop finds a window manager when the
#                        file $work/wm is there. With "editor-waits", the editor runs until it is ended.
source "$(dirname "${BASH_SOURCE[0]}")/finished_cache.sh"

script_sandbox() {
  local checkout folder
  checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if [ $# -gt 0 ]; then
    repo=$work/repo
    mkdir -p "$repo"
    for folder; do cp -a "$checkout/$folder" "$repo/"; done
  fi
  deps=$work/deps
  calls=$work/calls
  : > "$calls"
  finished_cache "$deps"
}

run_stand_ins() {
  local waits=${1:-} tool
  mkdir -p "$work/bin"
  installed_packages "$work/bin/dpkg-query"
  for tool in npm apt-get wine wineboot wineserver xdpyinfo cmake ctest; do
    cat > "$work/bin/$tool" <<STAND
#!/bin/sh
echo "$tool \$* DISPLAY=\${DISPLAY:-} PWD=\$PWD" >> "$calls"
if [ "$tool" = cmake ] && [ "\$1" = -S ]; then mkdir -p "\$4/bin"; fi
if [ "$tool" = wine ] && [ "$waits" = editor-waits ] && [ "\${1##*/}" = Orvane.exe ]; then exec sleep 301; fi
exit 0
STAND
  done
  cat > "$work/bin/Xvfb" <<STAND
#!/bin/sh
echo "Xvfb \$*" >> "$calls"
echo 55 >&3
exec sleep 300
STAND
  cat > "$work/bin/xprop" <<STAND
#!/bin/sh
if [ -f "$work/wm" ]; then echo "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x600008"; exit 0; fi
echo "_NET_SUPPORTING_WM_CHECK:  not found."
STAND
  chmod +x "$work/bin"/*
  export PATH="$work/bin:$PATH" ORVANE_DEPS=$deps JOBS=2
  unset ORVANE_BUILD WINEPREFIX ORVANE_TEST_DISPLAY
}
