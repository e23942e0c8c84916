# Shared by the run and test scripts: build folder, Wine prefix and compiler cache.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ORVANE_DEPS=${ORVANE_DEPS:-/var/cache/orvane-deps}
export WINEPREFIX=${WINEPREFIX:-$ORVANE_DEPS/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export CCACHE_DIR=${CCACHE_DIR:-$ORVANE_DEPS/ccache}
BUILD=${BUILD:-$ROOT/build}
JOBS=${JOBS:-$(nproc)}

configure_and_build() {   # configure_and_build TESTS(ON|OFF) [targets...]
  local tests=$1; shift
  cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS="$tests" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/wine-run.sh" >/dev/null
  cmake --build "$BUILD" -j"$JOBS" "$@"
}

# Whether the display answers: a server that went away leaves DISPLAY set but takes no windows.
display_answers() {   # display_answers DISPLAY
  [ -n "$1" ] && timeout 5 xdpyinfo -display "$1" >/dev/null 2>&1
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
  local n pid
  for n in $(seq 90 120); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 50); do
      display_answers ":$n" && break
      kill -0 "$pid" 2>/dev/null || break   # another script took the number first
      sleep 0.1
    done
    if display_answers ":$n"; then
      XVFB_PID=$pid
      export DISPLAY=:$n
      return 0
    fi
    kill "$pid" 2>/dev/null || true
  done
  echo "No free display number for a virtual display." >&2
  return 1
}

# Starts a virtual display when none answers, and keeps one Wine server alive until the script ends.
start_display_and_wine() {
  start_display
  wineserver -p >/dev/null 2>&1 || true
  # Start Wine's own services now, with no pipe of ours inherited: a test program that started
  # them would leave its output pipe open and its runner waiting.
  wine wineboot >/dev/null 2>&1 </dev/null || true
  # Wine hands top-level windows to the window manager and, hiding or destroying one, waits up to two
  # seconds for it to answer. Our own virtual display has no window manager: there Wine manages the
  # windows itself; on a display given to us the window manager does.
  wine_managed_windows "$([ -n "$XVFB_PID" ] && echo no || echo yes)"
  trap stop_display_and_wine EXIT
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
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}

# Screenshot of a window shown by a test helper program (tests/helpers/TARGET.cpp): the helper is
# started with a file to write the window's screen rectangle to once painted, a file whose appearance
# ends it, and the further arguments; the rectangle is cut out of the display into OUT.
shoot_helper() {   # shoot_helper TARGET OUT [ARGS...]
  local target=$1 out=$2 tmp pid x y w h
  shift 2
  tmp=$(mktemp -d)
  configure_and_build ON --target "$target" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log" >&2; rm -rf "$tmp"; return 1; }
  wine "$BUILD/tests/$target.exe" "$(winepath -w "$tmp/ready")" "$(winepath -w "$tmp/done")" "$@" \
    >/dev/null 2>&1 </dev/null &
  pid=$!
  for _ in $(seq 300); do [ -s "$tmp/ready" ] && break; sleep 0.1; done
  if [ ! -s "$tmp/ready" ]; then
    echo "the window of $target did not appear" >&2
    kill "$pid" 2>/dev/null; rm -rf "$tmp"; return 1
  fi
  read -r x y w h < "$tmp/ready"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
  touch "$tmp/done"
  wait "$pid" || true
  rm -rf "$tmp"
  echo "$out"
}
