# Shared by the run and test scripts: build folder, Wine prefix and compiler cache.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ORVANE_DEPS=${ORVANE_DEPS:-/var/cache/orvane-deps}
ORVANE_BUILD=${ORVANE_BUILD:-$ROOT/build}
# Each build folder has a Wine prefix of its own (copied from the cache's template by the set-up), so
# that two checkouts built and tested on one machine at once never share a Wine server or registry. A
# prefix given in WINEPREFIX is used instead, as it is (scripts/wineprefix.sh).
export WINEPREFIX=${WINEPREFIX:-$ORVANE_BUILD/wineprefix}
source "$ROOT/scripts/wineprefix.sh"
# A relative ORVANE_DEPS or WINEPREFIX, or a WINEPREFIX that Wine would fail on or fill, is refused here,
# before anything uses it.
full_path_named ORVANE_DEPS && wineprefix_usable || return 1
export WINEDEBUG=${WINEDEBUG:--all}
# Without winemenubuilder: it would turn every shortcut the tests leave in Recent into a desktop entry.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
export CCACHE_DIR=${CCACHE_DIR:-$ORVANE_DEPS/ccache}
# Paths below the checkout are hashed relative to the build folder, so checkouts share cached objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
# The test programs' precompiled headers: the compiler cache takes objects built with one (they differ
# only in the time and defines that the header records, which ours do not use).
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
JOBS=${JOBS:-$(nproc)}

# The set-up installs Debian's python3 with the modules the tests use. A version manager's python3 that
# comes first on PATH lacks them, and its shim, a script, takes seconds to start under load: the
# build's own folder puts Debian's first for everything these scripts run.
if [ -x /usr/bin/python3 ] && [ "$(command -v python3)" != /usr/bin/python3 ]; then
  mkdir -p "$ORVANE_BUILD/native-bin" && ln -sf /usr/bin/python3 "$ORVANE_BUILD/native-bin/python3"
  export PATH="$ORVANE_BUILD/native-bin:$PATH"
fi

# The Windows path of a file, from Wine's winepath, which is started again when a loaded machine kept
# it from starting: it then ends having printed nothing, and a caller would pass an empty path on.
windows_path() {
  local out attempt
  for attempt in 1 2 3; do
    out=$(winepath -w "$1") && [ -n "$out" ] && { printf '%s\n' "$out"; return 0; }
    sleep 1
  done
  echo "winepath gave no Windows path for $1" >&2
  return 1
}

configure_and_build() {   # configure_and_build TESTS(ON|OFF) [targets...]
  local tests=$1; shift
  # The emulator that CMake runs test programs with (at discovery too, even when ninja is started by
  # hand) carries this build's Wine prefix, copied from the set-up's template before Wine would make one
  # of its own there.
  mkdir -p "$ORVANE_BUILD"
  make_wineprefix "$ORVANE_DEPS/wineprefix-template" quiet || true
  printf '#!/usr/bin/env bash\nexport WINEPREFIX=${WINEPREFIX:-%q}\nexec bash %q "$@"\n' \
    "$WINEPREFIX" "$ROOT/scripts/wine-run.sh" > "$ORVANE_BUILD/wine-run.sh.new"
  chmod +x "$ORVANE_BUILD/wine-run.sh.new" && mv -f "$ORVANE_BUILD/wine-run.sh.new" "$ORVANE_BUILD/wine-run.sh"
  cmake -S "$ROOT" -B "$ORVANE_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS="$tests" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$ORVANE_BUILD/wine-run.sh" >/dev/null
  cmake --build "$ORVANE_BUILD" -j"$JOBS" "$@"
}

# Whether the display answers: a server that went away leaves DISPLAY set but takes no windows. (A
# missing server is told at once; the time limit only stops a server that hangs, and is generous, as
# a display's answer takes seconds on a loaded machine.)
display_answers() {   # display_answers DISPLAY
  [ -n "$1" ] && timeout 30 xdpyinfo -display "$1" >/dev/null 2>&1
}

# Uses the display DISPLAY names when it answers; otherwise (none set, or one that no longer answers)
# starts a virtual display of our own and points DISPLAY at it.
XVFB_PID=
start_display() {
  if [ -n "${DISPLAY:-}" ]; then
    display_answers "$DISPLAY" && return 0
    echo "The display $DISPLAY does not answer; starting a virtual display instead." >&2
    unset DISPLAY
  fi
  # Xvfb picks a free display number itself and writes it to descriptor 3 once it listens, so two
  # scripts starting at once can never end up on one display.
  local number_file pid n=
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  n=$(head -n 1 "$number_file" | tr -dc 0-9)
  rm -f "$number_file"
  if [ -n "$n" ] && display_answers ":$n"; then
    XVFB_PID=$pid
    export DISPLAY=:$n
    return 0
  fi
  kill "$pid" 2>/dev/null || true
  echo "Could not start a virtual display." >&2
  return 1
}

# Starts a virtual display when none answers, and keeps one Wine server alive until the script ends. In
# a prefix the set-up did not make (one given in WINEPREFIX) the server is left to Wine, to end by
# itself or to go on serving the user's own programs, and no setting is changed.
WINE_SERVER_KEPT=
start_display_and_wine() {
  start_display
  WINE_SERVER_KEPT=
  if wineprefix_ours; then
    wineserver -p >/dev/null 2>&1 || true
    WINE_SERVER_KEPT=1
  fi
  # Start Wine's own services now, with no pipe of ours inherited: a test program that started
  # them would leave its output pipe open and its runner waiting.
  wine wineboot >/dev/null 2>&1 </dev/null || true
  # Wine hands top-level windows to the window manager, which gives them their title bars and borders and
  # moves and closes them; hiding or destroying one, Wine waits up to two seconds for it to answer. Where
  # no window manager runs (our own virtual display, or a bare X server) Wine manages the windows itself
  # and draws their title bars and borders, which then move and close them as they would on Windows.
  WINDOW_MANAGER=no
  if window_manager_runs "$DISPLAY"; then WINDOW_MANAGER=yes; fi
  if wineprefix_ours; then wine_managed_windows "$WINDOW_MANAGER"; fi
  trap stop_display_and_wine EXIT
}
# Whether a window manager runs on the display: one that runs names a window of its own in the root
# window's _NET_SUPPORTING_WM_CHECK, and that window names itself there too (a name left behind by a
# window manager that has ended leads nowhere).
window_manager_runs() {   # window_manager_runs DISPLAY
  local id
  id=$(timeout 30 xprop -display "$1" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
       sed -n 's/^_NET_SUPPORTING_WM_CHECK(WINDOW): window id # \(0x[0-9a-fA-F]*\)$/\1/p')
  [ -n "$id" ] && timeout 30 xprop -display "$1" -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null |
    grep -qx "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # $id"
}
wine_managed_windows() {   # wine_managed_windows yes|no
  local key='HKCU\Software\Wine\X11 Driver' off=0
  grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null && off=1
  if [ "$1" = no ] && [ $off = 0 ]; then
    wine reg add "$key" /v Managed /d N /f >/dev/null 2>&1 </dev/null || true
  elif [ "$1" = yes ] && [ $off = 1 ]; then
    wine reg delete "$key" /v Managed /f >/dev/null 2>&1 </dev/null || true
  fi
}
stop_display_and_wine() {
  if [ -n "$WINE_SERVER_KEPT" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  WINE_SERVER_KEPT=
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}

# Starts a Wine program in the background (its process in PID) and waits up to SECONDS for SHOWN, a
# test run by eval, to find its window; what the program prints goes to LOG. On a heavily loaded
# machine Wine now and then cannot make a process's first window at all, and the process ends at once:
# a program that ended before its window showed is told, with what it printed, and started again, up
# to three times. False when the window never showed (PID is then still running, or ended).
start_until_shown() {   # start_until_shown SECONDS SHOWN LOG PROGRAM [ARGS...]
  local seconds=$1 shown=$2 log=$3 start status
  shift 3
  for start in 1 2 3; do
    wine "$@" >"$log" 2>&1 </dev/null &
    PID=$!
    for _ in $(seq $((seconds * 5))); do
      eval "$shown" && return 0
      kill -0 "$PID" 2>/dev/null || break
      sleep 0.2
    done
    eval "$shown" && return 0
    kill -0 "$PID" 2>/dev/null && return 1
    status=0
    wait "$PID" || status=$?
    echo "$(basename "$1") ended with $status before its window appeared (start $start of 3)" >&2
    tail -n 40 "$log" >&2
  done
  return 1
}

# Screenshot of a window shown by a test helper (tests/helpers/TARGET.cpp, built with the others as one
# program): the helper is started with a file to write the window's screen rectangle to once painted,
# a file whose appearance ends it, and the further arguments; the rectangle is cut out of the display
# into OUT.
shoot_helper() {   # shoot_helper TARGET OUT [ARGS...]
  local target=$1 out=$2 tmp x y w h
  shift 2
  tmp=$(mktemp -d)
  if [ "${ORVANE_PREBUILT:-}" != 1 ]; then
    configure_and_build ON --target test_helpers >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log" >&2; rm -rf "$tmp"; return 1; }
  fi
  if ! start_until_shown 30 '[ -s "$tmp/ready" ]' "$tmp/output" \
       "$ORVANE_BUILD/tests/$target.exe" "$(windows_path "$tmp/ready")" "$(windows_path "$tmp/done")" "$@"; then
    echo "the window of $target did not appear" >&2
    kill "$PID" 2>/dev/null; rm -rf "$tmp"; return 1
  fi
  read -r x y w h < "$tmp/ready"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
  touch "$tmp/done"
  wait "$PID" || true
  rm -rf "$tmp"
  echo "$out"
}

# A print server of the run's own for the printing tests: cupsd in the foreground with its files and
# socket under the build folder, a cups-pdf queue that writes its PDF files to a folder of the run, and
# the environment that points Wine (through libcups) and the tests at them. cups-pdf reads the settings
# of a device "cups-pdf:/NAME" from /etc/cups/cups-pdf-NAME.conf: the run writes one of its own there
# (named after its build folder) and removes it at the end. Without CUPS and cups-pdf the printing
# tests that need them skip.
CUPSD_PID= PDF_CONF= CUPS_DIR=
# Never fails the caller (also under "set -e"): whatever goes wrong leaves no printer, and the printing
# tests skip.
start_pdf_printer() {
  _start_pdf_printer && return 0
  echo "the PDF printer could not be started: the PDF printing tests skip" >&2
  stop_pdf_printer
  return 0
}
_start_pdf_printer() {
  command -v cupsd >/dev/null && command -v lpadmin >/dev/null && [ -x /usr/lib/cups/backend/cups-pdf ] \
    && [ -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ] && [ -d /etc/cups ] && [ -w /etc/cups ] || return 1
  # cupsd runs its filters as the user lp, who must reach the spool: a checkout below a folder that
  # only its owner may enter (a temporary clone, a home folder) would refuse every job, so the
  # printer's folder is a new one in /tmp that everybody may enter.
  local dir queue=PDF
  dir=$(mktemp -d /tmp/orvane-cups.XXXXXX) && chmod 0755 "$dir" || return 1
  CUPS_DIR=$dir
  mkdir -p "$dir"/{spool,cache,state,log,tmp,ppd,out,pdfspool} || return 1
  chmod 0777 "$dir/out" "$dir/tmp" || return 1
  cat > "$dir/cupsd.conf" <<CONF || return 1
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
  cat > "$dir/cups-files.conf" <<CONF || return 1
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Sandboxing Relaxed
CONF
  PDF_CONF=/etc/cups/cups-pdf-orvane$(printf '%s' "$ORVANE_BUILD" | md5sum | cut -c1-8).conf
  printf 'Out %s\nLabel 0\nAnonDirName %s\nSpool %s\nGSTmp %s\nGrp root\nLog %s\n' \
    "$dir/out" "$dir/out" "$dir/pdfspool" "$dir/tmp" "$dir/log" > "$PDF_CONF" || return 1
  cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
  CUPSD_PID=$!
  export CUPS_SERVER=$dir/cups.sock
  local _
  for _ in $(seq 100); do
    [ -S "$CUPS_SERVER" ] && break
    kill -0 "$CUPSD_PID" 2>/dev/null || return 1   # cupsd gave up (see $dir/log)
    sleep 0.1
  done
  [ -S "$CUPS_SERVER" ] || return 1
  # CUPS 2.4 says of every queue made from a driver file that such drivers "are deprecated and will stop
  # working in a future version": true of CUPS, and nothing to do for this run's own queue, so that line
  # alone is left out of what lpadmin says.
  local said status=0
  if ! lpstat -h "$CUPS_SERVER" -p "$queue" >/dev/null 2>&1; then
    said=$(lpadmin -h "$CUPS_SERVER" -p "$queue" -v "cups-pdf:/$(basename "$PDF_CONF" .conf | sed 's/^cups-pdf-//')" \
             -E -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>&1) || status=$?
    printf '%s\n' "$said" | grep -v -e '^$' -e '^lpadmin: Printer drivers are deprecated and will stop working' >&2 || true
    [ "$status" = 0 ] || return 1
  fi
  export ORVANE_PDF_PRINTER=$queue ORVANE_PDF_OUT=$dir/out
}
stop_pdf_printer() {
  if [ -n "${CUPSD_PID:-}" ]; then
    kill "$CUPSD_PID" 2>/dev/null && wait "$CUPSD_PID" 2>/dev/null
  fi
  CUPSD_PID=
  if [ -n "${PDF_CONF:-}" ]; then rm -f "$PDF_CONF"; fi
  PDF_CONF=
  if [ -n "${CUPS_DIR:-}" ]; then rm -rf "$CUPS_DIR"; fi
  CUPS_DIR=
  unset CUPS_SERVER ORVANE_PDF_PRINTER ORVANE_PDF_OUT
  return 0
}
