#!/usr/bin/env bash
# Records the terminal captures of this folder once, from real programs in a detached tmux pane of
# 80 x 24 with TERM=xterm-256color. Each capture NAME gets:
#   NAME.bin   the bytes the program wrote (tmux's pipe-pane);
#   NAME.tmux  tmux's own screens of those bytes, each a line "at SIZE cursor X Y" (after the first
#              SIZE bytes) and the 24 rows of capture-pane.
# A screen taken while a program still runs (vim, htop, vttest) is taken with the program waiting for
# a key, when its output has stopped. CI needs none of these programs: it replays the
# committed bytes.
#   record.sh [OUTDIR]   (default: this folder). Needs tmux, vim, vttest, htop and git.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "${1:-$here}" && pwd)
work=$(mktemp -d)
sock=orvane-record-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

cat >"$work/tmux.conf" <<'EOF'
set -g default-terminal xterm-256color
set -g status off
set -g history-limit 100
set -g escape-time 0
EOF
tm() { tmux -L "$sock" -u -f "$work/tmux.conf" "$@"; }

# Waits until the pipe file stops growing for a moment (the program has drawn and waits).
settle() {
    local file=$1 last=-1 now
    for _ in $(seq 1 100); do
        now=$(stat -c %s "$file" 2>/dev/null || echo 0)
        [[ $now == "$last" && $now != 0 ]] && return 0
        last=$now
        sleep 0.3
    done
}

# snap NAME: tmux's screen now, after the bytes so far, appended to NAME.tmux.
snap() {
    local name=$1 size
    settle "$work/pipe"
    size=$(stat -c %s "$work/pipe")
    {
        tm display -p -t rec "at $size cursor #{cursor_x} #{cursor_y}"
        tm capture-pane -p -t rec -S 0 -E 23
    } >>"$out/$name.tmux"
}
# keep NAME: the bytes of the whole run, after its last snapshot.
keep() {
    settle "$work/pipe"
    cp "$work/pipe" "$out/$1.bin"
    echo "recorded $1: $(stat -c %s "$out/$1.bin") bytes, $(grep -c '^at ' "$out/$1.tmux") screens"
    tm kill-server
}

# start COMMAND: a fresh pane that waits a second (for the pipe to open), then runs COMMAND and stays.
start() {
    tm kill-server 2>/dev/null || true
    rm -f "$work/pipe"
    tm new-session -d -s rec -x 80 -y 24 -c "$work" "sleep 1; $1; tmux -L $sock wait-for -S done; sleep 600"
    tm pipe-pane -O -t rec "cat >'$work/pipe'"
}
finish() {
    tm wait-for done
    snap "$1"
    keep "$1"
}

# ---- fixtures the programs work on ----
mkdir -p "$work/tree/src" "$work/tree/docs" "$work/tree/empty dir"
touch "$work/tree/README.md" "$work/tree/notes.txt" "$work/tree/src/main.c" "$work/tree/archive.tar.gz"
printf '#!/bin/sh\n' >"$work/tree/run.sh"
chmod +x "$work/tree/run.sh"
ln -s README.md "$work/tree/link-to-readme"
ln -s missing "$work/tree/broken-link"
chmod o+w "$work/tree/docs"

seq -f 'line %g of a file longer than the screen, with some words to wrap around' 1 120 >"$work/long.txt"

cp "$here/utf8_sample.txt" "$work/utf8.txt"

git init -q "$work/repo"
(
    cd "$work/repo"
    export GIT_AUTHOR_NAME=Ann GIT_AUTHOR_EMAIL=ann@example.invalid GIT_COMMITTER_NAME=Ann
    export GIT_COMMITTER_EMAIL=ann@example.invalid
    n=0
    commit() {
        n=$((n + 1))
        echo "$1 $n" >>file.txt
        git add file.txt
        GIT_AUTHOR_DATE="2024-01-0$((n % 9 + 1))T10:00:00Z" GIT_COMMITTER_DATE="2024-01-0$((n % 9 + 1))T10:00:00Z" \
            git commit -q -m "$1 $n"
    }
    git checkout -q -b main
    commit "Start"
    commit "Add the parser"
    git checkout -q -b feature
    commit "Feature work"
    commit "More feature work"
    git checkout -q main
    commit "Fix on main"
    GIT_AUTHOR_DATE="2024-01-08T10:00:00Z" GIT_COMMITTER_DATE="2024-01-08T10:00:00Z" \
        git merge -q --no-ff -X theirs -m "Merge feature" feature
    git tag v1.0
)

# ---- the captures ----
start "ls --color=always -F '$work/tree'; ls -l --color=always --time-style=+ '$work/tree'"
finish ls_color

start "cd '$work/repo' && git --no-pager log --color --graph --decorate"
finish git_log

start "cat '$work/utf8.txt'"
finish utf8

# A sequence and a UTF-8 character cut by the 4096-byte pieces the screen parses in.
python3 - "$work/chunk.bin" <<'EOF'
import sys
# No line feeds before the end: the pty would turn each into CR LF and move the cuts.
filler = b"".join(b"word%04d " % i for i in range(1000))
body = filler[:4090] + b"\x1b[38;2;255;128;0mcut\x1b[0m\r\x1bDwide \xe4\xb8\xad\xe6\x96\x87 here\r\x1bD" + filler[:4000]
body += b"x" * (8192 - 1 - len(body)) + b"\xe2\x82\xac\x1b[1;31mlast\x1b[m\r\n"
open(sys.argv[1], "wb").write(body)
EOF
start "cat '$work/chunk.bin'"
finish chunk_split

start "printf 'before vim\\n'; vim -u NONE -N '$work/long.txt'; printf 'after vim\\n'"
settle "$work/pipe"
tm send-keys -t rec 40G
settle "$work/pipe"
tm send-keys -t rec C-e C-e C-e C-y
settle "$work/pipe"
tm send-keys -t rec 12G dd O 'a new line' Escape
snap vim
tm send-keys -t rec ':q!' Enter
finish vim

start "vttest"
settle "$work/pipe"
tm send-keys -t rec 1 Enter
for i in 1 2 3 4 5 6; do
    snap vttest
    tm send-keys -t rec Enter
done
settle "$work/pipe"
tm send-keys -t rec 2 Enter
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14; do
    snap vttest
    tm send-keys -t rec Enter
done
keep vttest

start "htop -d 600 --no-mouse -F htop"
snap htop
keep htop
