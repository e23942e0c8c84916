#!/usr/bin/env bash
# scripts/screenshot.sh takes the program's window in the modes that open a file (hex, log, large) also
# when no display is set, as on a fresh shell: the display and Wine start before any Wine program runs,
# winepath too, which names the files to the program by their Windows paths. Runs the built program in a
# build folder and a Wine prefix of its own, with no Wine server running yet; the Wine commands go
# through stand-ins that note whether a display answered when they ran. A start of the program that ends
# before its window shows is told and tried again, also while another program's window of its name shows
# there. The program's own settings beside it in build/bin (those of the editor that scripts/run.sh
# starts) are left as they are: the screenshots have a data folder of their own.
set -uo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
built=${ORVANE_BUILD_DIR:-$ORVANE_BUILD}
template=$ORVANE_DEPS/wineprefix-template
[ -f "$built/bin/Orvane.exe" ] || { echo "Orvane.exe is not built: skipped"; exit 77; }
[ -f "$template/system.reg" ] || { echo "no Wine prefix template: skipped"; exit 77; }

work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
mkdir -p "$work/build/bin" "$work/shims"
cp "$built/bin/Orvane.exe" "$work/build/bin/"
printf '[General]\r\nTheme=Dark\r\nTabWidth=3\r\n' > "$work/build/bin/Orvane.ini"
settings=$(cat "$work/build/bin/Orvane.ini")
cp -a "$template" "$work/prefix"
for tool in wine winepath; do
  real=$(command -v "$tool") || { echo "no $tool: skipped"; exit 77; }
  # A display that is slow to answer on a loaded machine is still a display: the check waits for it, and
  # asks again when a busy display turned the connection away. What it said is noted when it never
  # answered.
  cat > "$work/shims/$tool" <<SHIM
#!/usr/bin/env bash
answered=
for try in 1 2 3 4 5; do
  [ -n "\${DISPLAY:-}" ] || break
  if timeout 60 xdpyinfo -display "\$DISPLAY" >/dev/null 2>"$work/xdpyinfo.err"; then answered=1; break; fi
  sleep 1
done
if [ -n "\$answered" ]; then
  echo "$tool with a display" >> "$work/calls"
else
  echo "$tool without a display (DISPLAY=\${DISPLAY:-}: \$(head -c 300 "$work/xdpyinfo.err" 2>/dev/null))" >> "$work/calls"
fi
# A start of the program that Wine could not give a window: it ends at once with 1, saying nothing,
# while another program's window of the program's name shows on the display (one of an earlier run that
# had a display of the same number), which is not the window of this start.
case "\$*" in
  *Orvane.exe*)
    if [ -f "$work/fail-once" ]; then
      rm -f "$work/fail-once"
      xmessage -title "server.log - Orvane" "an earlier run's window" >/dev/null 2>&1 </dev/null &
      for _ in \$(seq 600); do
        xwininfo -root -tree 2>/dev/null | grep -q '"server.log - Orvane": ("xmessage"' && break
        sleep 0.1
      done
      exit 1
    fi ;;
esac
exec "$real" "\$@"
SHIM
  chmod +x "$work/shims/$tool"
done

failures=0
for mode in hex log large large-again; do
  # Taken again after a first start that ended before its window showed.
  [ "$mode" = large-again ] && touch "$work/fail-once"
  out=$work/$mode.png
  : > "$work/calls"
  # The picture's pixels are not looked at: no wait for the window to paint.
  if env -u DISPLAY PATH="$work/shims:$PATH" ORVANE_BUILD="$work/build" WINEPREFIX="$work/prefix" ORVANE_PREBUILT=1 \
       ORVANE_PAINT_SECONDS=0 timeout 240 bash "$ROOT/scripts/screenshot.sh" light "${mode%-again}" "$out" >"$work/$mode.log" 2>&1 \
     && [ "$(identify -format '%w' "$out" 2>/dev/null)" -gt 0 ] 2>/dev/null \
     && grep -q "winepath with a display" "$work/calls" && ! grep -q "without a display" "$work/calls" \
     && { [ "$mode" != large-again ] || grep -q "ended with 1 before its window appeared" "$work/$mode.log"; } \
     && [ "$(cat "$work/build/bin/Orvane.ini")" = "$settings" ] \
     && [ "$(ls "$work/build/bin")" = "$(printf 'Orvane.exe\nOrvane.ini')" ] \
     && ! compgen -G "$work/build/screenshot-data.*" >/dev/null; then
    echo "ok: $mode"
  else
    echo "FAILED: $mode"
    cat "$work/calls" "$work/$mode.log"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
