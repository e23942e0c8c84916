#!/usr/bin/env bash
# Opening and saving big files: Orvane (DocumentBench, under Wine) beside vim (native) on the same
# UTF-8, UTF-16 LE (with a mark) and Windows-1252 files, in one run, with a native floor that only
# reads each file into fresh memory and writes it out again.
#   bench/document_bench.sh   SIZE_MB (default 200) sets the size of the files, RUNS (default 3) the
#                             runs of each program per file, of which the fastest counts.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build DocumentBench

# What this benchmark alone needs: the editor it is measured against, GNU time for the peak memory of
# each run, and a native compiler for the floor.
with_vim=yes with_time=yes
bench_tool vim || with_vim=no
bench_tool /usr/bin/time time || with_time=no
bench_tool cc gcc

bench_start
work=$(mktemp -d)
trap 'rm -rf "$work"; bench_stop' EXIT
cc -O2 -o "$work/floor" "$ROOT/bench/floor.c"

size_mb=${SIZE_MB:-$(smoke_or 200 1)}
runs=${RUNS:-$(smoke_or 3 1)}
# Lines of words with accented letters, symbols and (for the Unicode files) CJK, LF line ends; each
# file exactly SIZE_MB MiB, cut on a whole character.
python3 - "$work" "$size_mb" <<'PY'
import sys, random
folder, mb = sys.argv[1], int(sys.argv[2])
size = mb * 1024 * 1024
def write(name, encoding, words, mark=b""):
    random.seed(1)
    block = "".join(" ".join(random.choice(words) for _ in range(12)) + "\n" for _ in range(2000))
    data = block.encode(encoding)
    unit = 2 if encoding.startswith("utf-16") else 1
    with open(f"{folder}/{name}", "wb") as f:
        f.write(mark)
        left = size - len(mark)
        while left > 0:
            piece = data[:left - left % unit]
            f.write(piece)
            left -= len(piece)
unicode_words = ["alpha", "beta", "gamma", "delta", "\u00e9t\u00e9", "\u20ac", "\u65e5\u672c", "z\u00fcrich",
                 "0123456789"]
western = ["alpha", "beta", "gamma", "delta", "\u00e9t\u00e9", "\u20ac", "stra\u00dfe", "z\u00fcrich",
           "0123456789", "caf\u00e9", "\u2014"]
write("utf-8.txt", "utf-8", unicode_words)
write("utf-16le.txt", "utf-16-le", unicode_words, b"\xff\xfe")
write("cp1252.txt", "cp1252", western)
PY

# timed CMD...: runs the command once; prints its wall time and peak resident memory (KiB; 0 without
# GNU time), and leaves its output in $work/run.out. Fails when the command fails.
timed() {
  local s e
  s=$(date +%s.%N)
  if [ "$with_time" = yes ]; then
    /usr/bin/time -o "$work/rss" -f %M "$@" </dev/null >"$work/run.out" 2>"$work/run.err" || {
      cat "$work/run.err" >&2; return 1; }
  else
    echo 0 >"$work/rss"
    "$@" </dev/null >"$work/run.out" 2>"$work/run.err" || { cat "$work/run.err" >&2; return 1; }
  fi
  e=$(date +%s.%N)
  echo "$(echo "$e - $s" | bc -l) $(tail -1 "$work/rss")"
}
field() { awk -v k="$1" '$1 == k { print $2 }' "$work/run.out" | tr -d '\r'; }
less() { [ -z "$2" ] || [ "$(echo "$1 < $2" | bc -l)" = 1 ]; }
fixed() { if [ "$1" = - ]; then echo -; else printf "%.${2:-2}f" "$1"; fi; }

failed=0
printf '%-10s %5s | %7s %7s %7s | %7s %7s %8s | %6s %6s %6s | %5s %6s %6s\n' file MiB open save total \
  vim ratio holds peak vimpeak limit styled saved floor
for spec in "utf-8.txt|" "utf-16le.txt|++enc=utf-16le " "cp1252.txt|++enc=cp1252 "; do
  name=${spec%%|*}; enc=${spec#*|}
  file="$work/$name"
  bytes=$(stat -c %s "$file")
  # The programs take turns, so that the load of the machine falls on each alike; the fastest run of
  # each counts, and the largest peak. Orvane by its own clock (open and save, without starting Wine).
  best_open= best_save= vim_s= floor= opeak=0 vpeak=0 same=yes
  for _ in $(seq "$runs"); do
    rm -f "$work/saved.txt"
    run=$(timed wine "$ORVANE_BUILD/bench/DocumentBench.exe" "$(windows_path "$file")" "$(windows_path "$work/saved.txt")")
    read -r _ rss <<<"$run"
    [ "$rss" -gt "$opeak" ] && opeak=$rss
    o=$(field open_seconds); s=$(field save_seconds)
    if less "$o + $s" "${best_open:+$best_open + $best_save}"; then best_open=$o; best_save=$s; styled=$(field styled); fi
    cmp -s "$file" "$work/saved.txt" || same=NO
    if [ "$with_vim" = yes ]; then
      if [ -z "$enc" ]; then
        run=$(timed vim -n -u NONE -N -es -c "w! $work/vim-out" -c 'q!' "$file")
      else
        run=$(timed vim -n -u NONE -N -es -c "e $enc$file" -c "w! $work/vim-out" -c 'q!')
      fi
      read -r t rss <<<"$run"
      [ "$rss" -gt "$vpeak" ] && vpeak=$rss
      less "$t" "$vim_s" && vim_s=$t
    fi
    timed "$work/floor" "$file" "$work/floor-out" >/dev/null
    t=$(awk '{ print $2 + $4 }' "$work/run.out")
    less "$t" "$floor" && floor=$t
  done
  # A saved file that differs from the input is lost data; a missed target is only told (holds).
  [ "$same" = yes ] || failed=1
  total=$(echo "$best_open + $best_save" | bc -l)
  mib=$(echo "$bytes / 1048576" | bc -l)
  ratio=- vim_peak=-
  [ -z "$vim_s" ] || ratio=$(echo "$total / $vim_s" | bc -l)
  [ -z "$vim_s" ] || [ "$with_time" = no ] || vim_peak=$(echo "$vpeak / 1024 / $mib" | bc -l)
  limit=$(echo "1.3 * $mib + 64" | bc -l)
  opeak_mib=$(echo "$opeak / 1024" | bc -l)
  why= mem=ok
  [ "$ratio" = - ] || [ "$(echo "$ratio <= 1.0" | bc -l)" = 1 ] || why=time
  if [ "$with_time" = no ]; then
    mem=-   # no peak measured
  elif [ "$(echo "$opeak_mib <= $limit" | bc -l)" != 1 ]; then
    why=${why:+$why+}mem mem=MISSED
  fi
  holds=${why:-yes}
  printf '%-10s %5.0f | %7.2f %7.2f %7.2f | %7s %7s %8s | %6.2f %6s %6.2f | %5s %6s %6.2f\n' \
    "${name%.txt}" "$mib" "$best_open" "$best_save" "$total" "$(fixed "${vim_s:--}")" "$(fixed "$ratio")" "$holds" \
    "$(echo "$opeak_mib / $mib" | bc -l)" "$(fixed "$vim_peak")" "$(echo "$limit / $mib" | bc -l)" \
    "$styled" "$same" "$floor"
  summary "open and save ${name%.txt}, $size_mb MiB" "$(fixed "$total") s" \
    "$([ -n "$vim_s" ] && echo "vim $(fixed "$vim_s") s" || echo -)" "$(fixed "$ratio")" "<=1.00" \
    "$([ "$same" = yes ] || echo "SAVED FILE DIFFERS")"
  summary "peak memory ${name%.txt} (x file)" "$(fixed "$(echo "$opeak_mib / $mib" | bc -l)")" \
    "$([ "$vim_peak" = - ] && echo - || echo "vim $(fixed "$vim_peak")")" - \
    "<=$(fixed "$(echo "$limit / $mib" | bc -l)")" "$mem"
done
cat <<EOF
(Seconds, the fastest of $runs runs each; the programs take turns. open, save, total: Orvane's
 DocumentBench by its own clock, under Wine, with the default settings. vim: 'vim -n -u NONE -N -es'
 opening the file (with the encoding given) and writing it to a new file, wall time. ratio: total /
 vim. holds: yes when the ratio is at most 1.0 and the peak at most the limit, else what fails (time,
 mem). peak, vimpeak: the largest resident memory of the runs (GNU time) as a multiple of the file
 size, Wine's own share (about 40 MiB) included; limit: 1.3 times the file plus 64 MiB. styled:
 whether the document keeps style bytes (texts up to LargeFileMB = 200 MiB do). saved: Orvane's saved
 files are byte-identical to the input. floor: a native program reading the file into fresh memory
 and writing it to a new file.)
EOF
exit "$failed"
