#!/usr/bin/env bash
# Opening and saving big files: Orvane (DocumentBench, under Wine) beside vim (native) on the same
# UTF-8, UTF-16 LE (with a mark) and Windows-1252 files, in one run, with a native floor that only
# reads each file into fresh memory and writes it out again.
#   bench/run.sh        SIZE_MB (default 200) sets the size of the files, RUNS (default 3) the runs of
#                       each program per file, of which the fastest counts.
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"
bash "$ROOT/scripts/setup.sh"

# What this benchmark alone needs: the editor it is measured against, GNU time for the peak memory of
# each run, and a native compiler for the floor.
bench_needs=()
command -v vim >/dev/null || bench_needs+=(vim)
[ -x /usr/bin/time ] || bench_needs+=(time)
command -v cc >/dev/null || bench_needs+=(gcc libc6-dev)
if [ ${#bench_needs[@]} -gt 0 ]; then
  echo "[bench] installing ${bench_needs[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${bench_needs[@]}" >/dev/null
fi

start_display_and_wine
configure_and_build ON --target DocumentBench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"; stop_display_and_wine' EXIT
cc -O2 -o "$work/floor" "$ROOT/bench/floor.c"

size_mb=${SIZE_MB:-200}
runs=${RUNS:-3}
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

# timed CMD...: runs the command once; prints its wall time and peak resident memory (KiB), and leaves
# its output in $work/run.out.
timed() {
  local s e
  s=$(date +%s.%N)
  /usr/bin/time -o "$work/rss" -f %M "$@" </dev/null >"$work/run.out" 2>"$work/run.err" || {
    cat "$work/run.err" >&2; return 1; }
  e=$(date +%s.%N)
  echo "$(echo "$e - $s" | bc -l) $(tail -1 "$work/rss")"
}
field() { awk -v k="$1" '$1 == k { print $2 }' "$work/run.out" | tr -d '\r'; }
less() { [ -z "$2" ] || [ "$(echo "$1 < $2" | bc -l)" = 1 ]; }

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
    read -r _ rss < <(timed wine "$BUILD/bench/DocumentBench.exe" "$(winepath -w "$file")" "$(winepath -w "$work/saved.txt")")
    [ "$rss" -gt "$opeak" ] && opeak=$rss
    o=$(field open_seconds); s=$(field save_seconds)
    if less "$o + $s" "${best_open:+$best_open + $best_save}"; then best_open=$o; best_save=$s; styled=$(field styled); fi
    cmp -s "$file" "$work/saved.txt" || same=NO
    if [ -z "$enc" ]; then
      read -r t rss < <(timed vim -n -u NONE -N -es -c "w! $work/vim-out" -c 'q!' "$file")
    else
      read -r t rss < <(timed vim -n -u NONE -N -es -c "e $enc$file" -c "w! $work/vim-out" -c 'q!')
    fi
    [ "$rss" -gt "$vpeak" ] && vpeak=$rss
    less "$t" "$vim_s" && vim_s=$t
    timed "$work/floor" "$file" "$work/floor-out" >/dev/null
    t=$(awk '{ print $2 + $4 }' "$work/run.out")
    less "$t" "$floor" && floor=$t
  done
  total=$(echo "$best_open + $best_save" | bc -l)
  ratio=$(echo "$total / $vim_s" | bc -l)
  mib=$(echo "$bytes / 1048576" | bc -l)
  limit=$(echo "1.3 * $mib + 64" | bc -l)
  opeak_mib=$(echo "$opeak / 1024" | bc -l)
  why=
  [ "$(echo "$ratio <= 1.0" | bc -l)" = 1 ] || why=time
  [ "$(echo "$opeak_mib <= $limit" | bc -l)" = 1 ] || why=${why:+$why+}mem
  holds=${why:-yes}
  printf '%-10s %5.0f | %7.2f %7.2f %7.2f | %7.2f %7.2f %8s | %6.2f %6.2f %6.2f | %5s %6s %6.2f\n' \
    "${name%.txt}" "$mib" "$best_open" "$best_save" "$total" "$vim_s" "$ratio" "$holds" \
    "$(echo "$opeak_mib / $mib" | bc -l)" "$(echo "$vpeak / 1024 / $mib" | bc -l)" "$(echo "$limit / $mib" | bc -l)" \
    "$styled" "$same" "$floor"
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

# The other benchmarks of the tree, where it has them.
for other in diff_bench.sh large_bench.sh hash_bench.sh open_many_bench.sh markdown_bench.sh terminal_bench.sh \
    sftp_bench.sh terminal_mirror_bench.sh; do
  [ -f "$ROOT/bench/$other" ] || continue
  echo
  bash "$ROOT/bench/$other"
done
