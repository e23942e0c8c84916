#!/usr/bin/env bash
# Runs a Windows program under the project's private Wine prefix (CMake's cross-compiling emulator).
DEPS=${ORVANE_DEPS:-/var/cache/orvane-deps}
export WINEPREFIX=${WINEPREFIX:-$DEPS/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
