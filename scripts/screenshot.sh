#!/usr/bin/env bash
# Builds Orvane, starts it on the virtual display with a portable data folder of its own, waits for its
# window, saves a PNG screenshot of the display and stops the program.
#   bash scripts/screenshot.sh [light|dark|system] [simple|advanced|expert] [file.png]
# The theme and the start mode are written into the portable "Orvane.ini" of that folder: a copy of the
# program in a new folder of the build tree, removed afterwards. The settings of the program in
# build/bin, which scripts/run.sh starts, are never touched.
#   bash scripts/screenshot.sh [light|dark] compare [file.png]
# takes the window of the compare view instead: two versions of a small source file side by side with
# their marks (tests/helpers/show_compare.cpp).
#   bash scripts/screenshot.sh [light|dark] panels [file.png]
# takes a window whose bottom panel region shows Find Results with two searches, the older one folded
# (tests/helpers/show_panels.cpp). With "results" the panel is filled by a real Find All in the document
# and a Find in Files run over its folder instead:
#   bash scripts/screenshot.sh [light|dark] results [file.png]
#   bash scripts/screenshot.sh [light|dark] palette [file.png]
# takes a window with the command palette over it, filtered by "view": matched characters in bold,
# checked commands with their mark (tests/helpers/show_palette.cpp).
#   bash scripts/screenshot.sh [light|dark] clips [file.png]
# takes an Expert window with a Python document and the Text Clips panel showing a clip's preview
# (tests/helpers/show_clips.cpp).
#   bash scripts/screenshot.sh [light|dark] symbols [file.png]
# takes an Advanced window with a long C++ file, the Function List (badges, nesting) on the left and
# the Document Map with its marked range on the right (tests/helpers/show_symbols.cpp).
#   bash scripts/screenshot.sh [light|dark] output [file.png]
# takes an Advanced window whose Output panel holds the messages of a build and a test run (gcc, MSVC,
# Python and node lines) coloured by kind, with the first error opened in the editor
# (tests/helpers/show_output.cpp).
#   bash scripts/screenshot.sh [light|dark] terminal [file.png]
# takes an Expert window whose Terminal panel shows coloured shell output replayed by a stand-in for
# the shell, with its context menu open (tests/helpers/show_terminal.cpp).
#   bash scripts/screenshot.sh [light|dark] luaconsole [file.png]
# takes an Expert window whose Lua console shows printed values, output and two errors, with a line
# waiting in its input (tests/helpers/show_luaconsole.cpp).
#   bash scripts/screenshot.sh [light|dark] gitmarks [file.png]
# takes an Advanced window with a C file whose Git margin marks an added, a changed and a deleted place
# against the file's last commit (tests/helpers/show_gitmarks.cpp).
#   bash scripts/screenshot.sh [light|dark] gitnote [file.png]
# takes the same kind of window with Git's last-change note after the caret line and the hover tip of
# the Git margin (tests/helpers/show_gitnote.cpp).
#   bash scripts/screenshot.sh [light|dark] review [file.png]
# takes a proposed change of the assistant under review: the compare view with the review bar above
# it (tests/helpers/show_review.cpp).
# With "question", "text", "form", "windows" or "print" in place of the mode it shows a question (a task
# dialog), the text viewer, a paged form with a field of every kind, the Windows dialog over a window of
# five documents or the Print Options form instead, from a small test program, and saves a picture of
# that dialog alone; "preferences" and "preferences-editing" show Preferences on its General or its
# Editing page, "styles" the Style Configurator, "aikey" the Claude API key dialog with a key saved
# ("aikeyelsewhere": saved for another address than the requests go to now),
# "airewrite" and "aitranslate" the questions of Rewrite and Translate, "aireport" the report's question, "hostkey" the trust question of a new server key, "password" the password question after a failed
# one, "connect" the Connect to a Server dialog, "saving" the progress dialog of a remote save that takes
# long, "savetoserver" the path form of Save to Server, "knownhosts" and "savedpasswords" the Known Hosts and
# Saved Passwords dialogs of Preferences:
#   bash scripts/screenshot.sh [light|dark] [question|text|form|windows|print] [file.png]
#   bash scripts/screenshot.sh [light|dark] [preferences|preferences-editing|styles|aikey|aikeyelsewhere] [file.png]
#   bash scripts/screenshot.sh [light|dark] [airewrite|aitranslate|aireport] [file.png]
#   bash scripts/screenshot.sh [light|dark] [hostkey|password|connect|saving|savetoserver|knownhosts|savedpasswords] [file.png]
#   bash scripts/screenshot.sh [light|dark] hash|hash512|hashfiles|hashprogress [file.png]
# takes the SHA-256 or SHA-512 box of a small document, the Hash Files report of two files, one of
# them missing, or the progress dialog of Hash Files part-way through a big file
# (tests/helpers/show_hashes.cpp).
#   bash scripts/screenshot.sh [light|dark] updatedownload|updatestart|updatebar|updatedialog [file.png]
# takes the progress dialog of an update's download part-way through, the one shown while its setup
# starts, a window with the update bar, or the update dialog (tests/helpers/show_update.cpp).
#   bash scripts/screenshot.sh [light|dark] notice|toolbar|chevron [file.png]
# takes an Advanced window at the size it first opens with, showing its mode notice, or an Expert window
# too narrow for its tool bar, with the chevron button's menu dropped down for "chevron"
# (tests/helpers/show_bars.cpp).
#   bash scripts/screenshot.sh [light|dark] csv|csvsort [file.png]
# takes a window showing a CSV document with a header row coloured by column, or its Sort by Column
# dialog (tests/helpers/show_csv.cpp).
#   bash scripts/screenshot.sh [light|dark] filter|filternarrow|largefilter [file.png]
# takes a window showing a log file filtered by Filter Lines ("timeout", Warnings and above), its bar on
# one row, or on two in a narrow window, or a log of about 2 MiB filtered in large-file mode with its
# count (tests/helpers/show_filter.cpp).
#   bash scripts/screenshot.sh [light|dark] preview|previewanswer|previewnarrow [file.png]
# takes a window showing a Markdown document with the preview beside it and the splitter between, its
# header bar with the document's name and buttons; or an assistant's answer in the pane, its request
# running and a replace offered, in a wide pane (text buttons) or a narrow one (icon buttons). Under
# Wine no browser engine loads a page, so the pane shows its text about the missing web browser
# component (tests/helpers/show_preview.cpp).
#   bash scripts/screenshot.sh [light|dark] large [file.png]
# opens a generated log of about 3 MiB with "LargeModeMB" lowered to 1, so that it is shown in large-file
# mode: read-only, its first lines paged in and numbered once the background count reaches them.
# With "log" it opens a small log file in the main window, with two highlight rules, to show the log
# lexer's level colours, time stamps, stack traces and rule bands:
#   bash scripts/screenshot.sh [light|dark|system] log [file.png]
#   bash scripts/screenshot.sh [light|dark] loghighlights [file.png]
# takes the Log Highlights dialog with a rule of every colour, each with its band's swatch
# (tests/helpers/show_loghighlights.cpp).
#   bash scripts/screenshot.sh [light|dark] serverfiles [file.png]
# takes an Advanced window with the Server Files panel: a connection expanded with its listing and the
# Recent Files group open (tests/helpers/show_serverfiles.cpp).
#   bash scripts/screenshot.sh [light|dark] servers [file.png]
# takes the Language Servers dialog of Configure Servers with four rows (tests/helpers/show_servers.cpp).
#   bash scripts/screenshot.sh [light|dark] tools [file.png]
# takes the External Tools dialog of Tools > External Tools > Configure Tools with the built-in tools
# (tests/helpers/show_tools.cpp).
#   bash scripts/screenshot.sh [light|dark] plugins [file.png]
# takes the Manage Plugins dialog with installed and catalogue plug-ins (tests/helpers/show_plugins.cpp).
#   bash scripts/screenshot.sh [light|dark] macrorun|macrodelete [file.png]
# takes the Run a Macro Multiple Times or the Delete Saved Macro dialog with three saved macros
# (tests/helpers/show_macrodialogs.cpp).
# With "hex" it opens a small binary file in an Expert window, where it is shown in the hex view:
#   bash scripts/screenshot.sh [light|dark] hex [file.png]
# With "find", "replace", "files" or "mark" it shows the Find dialog on that tab over a window with a
# little text (tests/helpers/show_find.cpp) and saves a picture of the dialog alone:
#   bash scripts/screenshot.sh [light|dark] [find|replace|files|mark] [file.png]
#   bash scripts/screenshot.sh [light|dark] clipboard|charmap|spelling|project|workspace [file.png]
# takes an Expert window with the Clipboard History, the Character Map or the Project panel (a virtual
# folder, files, one of them missing, and an expanded magic folder), an Advanced window with a C++
# document whose misspelt comments and strings are marked, or an Advanced window with the Folder
# Workspace (two roots, a folder of files opened) (tests/helpers/show_sidepanel.cpp).
#   bash scripts/screenshot.sh [light|dark] numberlines|prefixsuffix|wrap|align|repeat|numberbase [file.png]
#   bash scripts/screenshot.sh [light|dark] columneditor|sortlines|filterlines|statistics|summary [file.png]
# takes the dialog of that text tool (or the report in the text viewer) over a window with a few lines
# (tests/helpers/show_texttool.cpp).
# With ORVANE_PREBUILT=1 the build folder's programs are taken as they are: no set-up and no build (the
# script's own test runs it so after the build).
set -euo pipefail
source "$(dirname "$0")/env.sh"
set_up() { [ "${ORVANE_PREBUILT:-}" = 1 ] || bash "$ROOT/scripts/setup.sh"; }
THEME=${1:-light}
MODE=${2:-}
OUT=${3:-$ORVANE_BUILD/screenshot-$THEME${MODE:+-$MODE}.png}

case "${THEME,,}" in
  light) THEME_NAME=Light ;;
  dark) THEME_NAME=Dark ;;
  system) THEME_NAME=System ;;
  *) echo "unknown theme: $THEME (light, dark or system)" >&2; exit 2 ;;
esac
if [ "${MODE,,}" = compare ] || [ "${MODE,,}" = panels ] || [ "${MODE,,}" = palette ] || [ "${MODE,,}" = clips ] \
   || [ "${MODE,,}" = symbols ] || [ "${MODE,,}" = output ] || [ "${MODE,,}" = luaconsole ] \
   || [ "${MODE,,}" = gitmarks ] || [ "${MODE,,}" = gitnote ] || [ "${MODE,,}" = terminal ] \
   || [ "${MODE,,}" = review ] || [ "${MODE,,}" = serverfiles ]; then
  set_up
  start_display_and_wine
  shoot_helper "show_${MODE,,}" "$(realpath -m "$OUT")" "${THEME,,}"
  exit 0
fi
if [ "${MODE,,}" = results ]; then
  set_up
  start_display_and_wine
  shoot_helper show_panels "$(realpath -m "$OUT")" "${THEME,,}" search
  exit 0
fi
if [ "${MODE,,}" = hash ] || [ "${MODE,,}" = hash512 ] || [ "${MODE,,}" = hashfiles ] || [ "${MODE,,}" = hashprogress ]; then
  set_up
  start_display_and_wine
  case "${MODE,,}" in hash) shape=digest ;; hash512) shape=digest512 ;; hashfiles) shape=files ;; *) shape=progress ;; esac
  shoot_helper show_hashes "$(realpath -m "$OUT")" "${THEME,,}" "$shape"
  exit 0
fi
if [ "${MODE,,}" = updatedownload ] || [ "${MODE,,}" = updatestart ] || [ "${MODE,,}" = updatebar ] ||
   [ "${MODE,,}" = updatedialog ]; then
  set_up
  start_display_and_wine
  shoot_helper show_update "$(realpath -m "$OUT")" "${THEME,,}" "${MODE#update}"
  exit 0
fi
if [ "${MODE,,}" = notice ] || [ "${MODE,,}" = toolbar ] || [ "${MODE,,}" = chevron ]; then
  set_up
  start_display_and_wine
  shoot_helper show_bars "$(realpath -m "$OUT")" "${THEME,,}" "${MODE,,}"
  exit 0
fi
if [ "${MODE,,}" = filter ] || [ "${MODE,,}" = filternarrow ] || [ "${MODE,,}" = largefilter ]; then
  set_up
  start_display_and_wine
  case "${MODE,,}" in filter) shape=wide ;; filternarrow) shape=narrow ;; *) shape=large ;; esac
  shoot_helper show_filter "$(realpath -m "$OUT")" "${THEME,,}" "$shape"
  exit 0
fi
if [ "${MODE,,}" = preview ] || [ "${MODE,,}" = previewanswer ] || [ "${MODE,,}" = previewnarrow ]; then
  set_up
  start_display_and_wine
  case "${MODE,,}" in previewanswer) shape=answer ;; previewnarrow) shape=narrow ;; *) shape=document ;; esac
  shoot_helper show_preview "$(realpath -m "$OUT")" "${THEME,,}" "$shape"
  exit 0
fi
if [ "${MODE,,}" = csv ] || [ "${MODE,,}" = csvsort ]; then
  set_up
  start_display_and_wine
  shoot_helper show_csv "$(realpath -m "$OUT")" "${THEME,,}" "$([ "${MODE,,}" = csv ] && echo window || echo sort)"
  exit 0
fi
if [ "${MODE,,}" = servers ]; then
  set_up
  start_display_and_wine
  shoot_helper show_servers "$(realpath -m "$OUT")" "${THEME,,}"
  exit 0
fi
if [ "${MODE,,}" = tools ]; then
  set_up
  start_display_and_wine
  shoot_helper show_tools "$(realpath -m "$OUT")" "${THEME,,}"
  exit 0
fi
if [ "${MODE,,}" = plugins ]; then
  set_up
  start_display_and_wine
  shoot_helper show_plugins "$(realpath -m "$OUT")" "${THEME,,}"
  exit 0
fi
if [ "${MODE,,}" = macrorun ] || [ "${MODE,,}" = macrodelete ]; then
  set_up
  start_display_and_wine
  shoot_helper show_macrodialogs "$(realpath -m "$OUT")" "${THEME,,}" "$([ "${MODE,,}" = macrorun ] && echo run || echo delete)"
  exit 0
fi
if [ "${MODE,,}" = loghighlights ]; then
  set_up
  start_display_and_wine
  shoot_helper show_loghighlights "$(realpath -m "$OUT")" "${THEME,,}"
  exit 0
fi
case "${MODE,,}" in
  clipboard|charmap|spelling|project|workspace)
    set_up
    start_display_and_wine
    shoot_helper show_sidepanel "$(realpath -m "$OUT")" "${THEME,,}" "${MODE,,}"
    exit 0 ;;
  numberlines|prefixsuffix|wrap|align|repeat|numberbase|columneditor|sortlines|filterlines|statistics|summary)
    set_up
    start_display_and_wine
    shoot_helper show_texttool "$(realpath -m "$OUT")" "${THEME,,}" "${MODE,,}"
    exit 0 ;;
esac
FIND_TAB=
case "${MODE,,}" in
  find) FIND_TAB=0 ;;
  replace) FIND_TAB=1 ;;
  files) FIND_TAB=2 ;;
  mark) FIND_TAB=3 ;;
esac
if [ -n "$FIND_TAB" ]; then
  [ "$THEME_NAME" = System ] && { echo "the Find dialog is shown in light or dark only" >&2; exit 2; }
  set_up
  start_display_and_wine
  shoot_helper show_find "$(realpath -m "$OUT")" "$FIND_TAB" "${THEME,,}"
  exit 0
fi
DIALOG=
OPEN=()
case "${MODE,,}" in
  ""|large|log) MODE_NUMBER= ;;
  hex) MODE_NUMBER=2 ;;
  question|text|form|windows|print|preferences|preferences-editing|styles|aikey|aikeyelsewhere|airewrite|aitranslate|aireport|hostkey|password|connect|saving|savetoserver|knownhosts|savedpasswords) DIALOG=${MODE,,} ;;
  simple) MODE_NUMBER=0 ;;
  advanced) MODE_NUMBER=1 ;;
  expert) MODE_NUMBER=2 ;;
  *) echo "unknown mode: $MODE (simple, advanced, expert, compare, panels, results, palette, clips, symbols, clipboard, charmap, spelling, question, text, form, windows, print, preferences, preferences-editing, styles, aikey, aikeyelsewhere, airewrite, aitranslate, aireport, hostkey, password, connect, saving, savetoserver, knownhosts, savedpasswords, serverfiles, hash, hash512, hashfiles, hashprogress, updatedownload, updatestart, updatebar, updatedialog, notice, toolbar, chevron, loghighlights, servers, tools, plugins, macrorun, macrodelete, large, log, hex, find, replace, files or mark)" >&2; exit 2 ;;
esac

set_up
if [ -n "$DIALOG" ]; then
  [ "$THEME_NAME" = System ] && { echo "a dialog is shown in light or dark only" >&2; exit 2; }
  start_display_and_wine
  shoot_helper show_dialog "$(realpath -m "$OUT")" "$DIALOG" "${THEME,,}"
  exit 0
fi
[ "${ORVANE_PREBUILT:-}" = 1 ] || configure_and_build ON --target Orvane
# The display and Wine first: the files to open are named to the program by their Windows paths, and
# winepath, a Wine program, would otherwise start a Wine server (and its desktop) with no display that
# the program then could not show its window on.
start_display_and_wine
# A data folder of the screenshot's own: the program copied into a new folder, which its "Orvane.ini"
# makes portable. Removed when the script ends.
BIN=$(mktemp -d "$ORVANE_BUILD/screenshot-data.XXXXXX")
PROGRAM_LOG=$(mktemp)
trap 'stop_display_and_wine; rm -f "$PROGRAM_LOG"; rm -rf "$BIN"' EXIT
cp "$ORVANE_BUILD/bin/Orvane.exe" "$BIN/"
{
  echo "[General]"
  echo "Theme=$THEME_NAME"
  if [ -n "$MODE_NUMBER" ]; then
    echo "[Windows]"
    echo "StartupMode=$MODE_NUMBER"
  fi
  if [ "${MODE,,}" = large ]; then
    echo "[Files]"
    echo "LargeModeMB=1"
  fi
  if [ "${MODE,,}" = log ]; then
    echo "[LogHighlights]"
    echo "Rule0=3,,timeout"
    echo "Rule1=5,r,user=\\w+"
  fi
} > "$BIN/Orvane.ini"
if [ "${MODE,,}" = large ]; then
  LARGE_LOG=$ORVANE_BUILD/screenshot-large/server.log
  mkdir -p "$(dirname "$LARGE_LOG")"
  python3 - "$LARGE_LOG" <<'PY'
import sys
levels = ["INFO", "DEBUG", "WARN", "INFO", "ERROR"]
words = ["request served", "cache miss for key", "retrying connection to", "Grüße aus Köln", "user logged in"]
with open(sys.argv[1], "w", encoding="utf-8", newline="\n") as f:
    for i in range(40000):
        f.write(f"2026-12-13 08:{i // 600 % 60:02d}:{i // 10 % 60:02d}.{i % 10}00 {levels[i % 5]:5} "
                f"[worker-{i % 7}] {words[i % 5]} {i * 7919 % 100000}\n")
PY
  OPEN=("$(windows_path "$LARGE_LOG")")
fi

if [ "${MODE,,}" = log ]; then
  mkdir -p "$ORVANE_BUILD/screenshot-files"
  SAMPLE=$ORVANE_BUILD/screenshot-files/service.log
  cat > "$SAMPLE" <<'LOG'
2026-10-29 14:30:01.120 INFO  [main] Starting service on port 8080
2026-10-29 14:30:01.480 DEBUG [main] Loaded 42 routes from routes.yaml
2026-10-29 14:30:02.002 INFO  [worker-1] Request GET /orders user=ada 200 12 ms
2026-10-29 14:30:02.517 WARN  [worker-2] Slow query: 1250 ms (SELECT * FROM orders)
2026-10-29 14:30:03.031 ERROR [worker-1] Request failed user=bob
java.lang.IllegalStateException: Connection refused
	at com.example.db.Pool.get(Pool.java:42)
	at com.example.App.handle(App.java:17)
Caused by: java.net.ConnectException: Connection refused
	... 12 more
2026-10-29 14:30:04.250 INFO  [worker-3] Retrying after timeout (attempt 2 of 3)
2026-10-29 14:30:05.900 WARN  [worker-3] Cache miss rate 38 %
Oct 29 14:30:06 host sshd[4402]: Accepted publickey for ada from 10.0.0.7
<11>Oct 29 14:30:07 host app: disk nearly full on /var
127.0.0.1 - frank [29/Oct/2026:14:30:08 +0000] "GET /index.html HTTP/1.1" 200 2326
{"ts": "2026-10-29T14:30:09Z", "level": "warn", "msg": "token expires soon"}
2026-10-29 14:30:10,001 - root - CRITICAL - Shutting down after timeout
LOG
  OPEN=("$(windows_path "$SAMPLE")")
fi

if [ "${MODE,,}" = hex ]; then
  mkdir -p "$ORVANE_BUILD/screenshot-files"
  SAMPLE=$ORVANE_BUILD/screenshot-files/sample.bin
  python3 - "$SAMPLE" <<'PY'
import sys
data = b"ORVN\x01\x00\x02\x00" + "Grüße aus Köln\r\n".encode("latin-1") + bytes(range(256))
open(sys.argv[1], "wb").write(data * 3)
PY
  OPEN=("$(windows_path "$SAMPLE")")
fi

# Whether the program's window shows: a window named "... - Orvane" of the process started (PID; Wine
# names the window's process in _NET_WM_PID). A display's number is taken again as soon as its server
# ends, and a program of an earlier run still starting on that number shows its window here too.
program_shown() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-fA-F]*\) ".* - Orvane": .*/\1/p'); do
    xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $PID" && return 0
  done
  return 1
}
# What Wine and the program print is kept (in PROGRAM_LOG), to be shown when the window never appears;
# up to 2 minutes for it: a first start in a new Wine prefix is slow on a busy machine.
if ! start_until_shown 120 program_shown "$PROGRAM_LOG" \
     "$BIN/Orvane.exe" "${OPEN[@]}"; then
  echo "Orvane's window did not appear" >&2
  if kill "$PID" 2>/dev/null; then tail -n 40 "$PROGRAM_LOG" >&2; fi
  exit 1
fi
# Let it paint (a test that looks at no pixel of the picture waits for nothing: ORVANE_PAINT_SECONDS=0).
sleep "${ORVANE_PAINT_SECONDS:-1.5}"
import -window root "$OUT"
kill "$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
echo "$OUT"
