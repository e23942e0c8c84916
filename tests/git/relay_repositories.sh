#!/usr/bin/env bash
# The repositories that the Git runner's relay tests (GitRelay_test.cpp) ask about, made natively with
# the build machine's git before the tests run: through the relay each git command would cost a start
# of Wine, and the tests only read them.
#   relay_repositories.sh OUTDIR
# Fixed names and dates and no configuration of the machine, as gittest::RunGit has them. OUTDIR gets:
#   head/      the repositories of GitRelay.HeadJobsAgainstRealGit: main (files of every kind, one edited
#              and one new since the commit, a submodule "lib"), a work tree "linked" of main, sha256,
#              empty (no commit), lib; main-head.txt and notes-blob.txt hold git's ids of main's HEAD
#              and of notes.txt in it
#   partial/   for GitRelay.NoTransportWhateverTheRepositoryAllows: origin, and partial clones of it
#              without blobs, "ext" and "ssh", each configured to fetch through a transport whose command
#              would leave the marker ran-NAME beside them; NAME-blob.txt holds the blob id of f.txt
#   outside/   for GitRelay.VariablesThatReachOutsideAreNotInherited: exec/git, a git that leaves the
#              marker exec/ran before it runs the real one; global.cfg and system.cfg, configurations
#              that have git write its trace to global-read and system-read
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

export GIT_AUTHOR_NAME="Orvane Test" GIT_AUTHOR_EMAIL=test@example.org GIT_AUTHOR_DATE=2024-01-02T03:04:05Z
export GIT_COMMITTER_NAME="Orvane Test" GIT_COMMITTER_EMAIL=test@example.org GIT_COMMITTER_DATE=2024-01-02T03:04:05Z
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_OBJECT_DIRECTORY GIT_COMMON_DIR

# Writes files given as NAME BYTES pairs (BYTES with the escapes of printf's %b) below the folder.
write() {
  local folder=$1
  shift
  while [ $# -ge 2 ]; do
    mkdir -p "$(dirname "$folder/$1")"
    printf '%b' "$2" > "$folder/$1"
    shift 2
  done
}
# A repository with the files committed (none: no commit); further options go to git init.
repository() {
  local folder=$1
  shift
  mkdir -p "$folder"
  git -C "$folder" init -q --initial-branch=main "$@"
}
commit() {
  git -C "$1" add -A
  git -C "$1" commit -q -m First
}

head=$out/head
repository "$head/main"
write "$head/main" notes.txt 'one\ntwo\nthree\n' 'my notes.txt' 'spaced\n' README.md '# Read me\n' \
  lfs.bin 'version https://git-lfs.github.com/spec/v1\noid sha256:4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393\nsize 12345\n' \
  zeros.bin 'a\x00b\n' cp1252.txt 'caf\xe9 \x80\r\n' utf16.txt '\xff\xfeh\x00i\x00\n\x00' sub/deep.txt 'deep\n'
# One byte more than the 32 MiB that the runner reads of a blob (the test holds the size to its limit).
head -c 33554433 < <(yes "$(printf 'b%.0s' {1..63})") > "$head/main/big.txt"
commit "$head/main"
write "$head/main" notes.txt 'one\nTWO\nthree\n' new.txt 'new\n'   # edited and new since
repository "$head/sha256" --object-format=sha256
write "$head/sha256" a.txt 'sha\n'
commit "$head/sha256"
repository "$head/empty"
write "$head/empty" a.txt 'no commit\n'
# A linked work tree and a submodule, both with a ".git" file.
git -C "$head/main" worktree add -q "$head/linked"
repository "$head/lib"
write "$head/lib" lib.txt 'library\n'
commit "$head/lib"
git -C "$head/main" -c protocol.file.allow=always submodule add -q "$head/lib" lib
git -C "$head/main" rev-parse HEAD > "$head/main-head.txt"
git -C "$head/main" rev-parse HEAD:notes.txt > "$head/notes-blob.txt"

partial=$out/partial
repository "$partial/origin"
write "$partial/origin" f.txt 'one\ntwo\n'
commit "$partial/origin"
git -C "$partial/origin" config uploadpack.allowFilter true
for name in ext ssh; do
  clone=$partial/$name
  marker=$partial/ran-$name
  git -C "$partial" clone -q --filter=blob:none --no-checkout "file://$partial/origin" "$clone"
  case $name in
    ext)  # in an ext:: URL "% " stands for a blank
      git -C "$clone" config protocol.ext.allow always
      git -C "$clone" config remote.origin.url "ext::sh -c touch% ${marker// /% }"
      ;;
    ssh)
      git -C "$clone" config protocol.ssh.allow always
      git -C "$clone" config remote.origin.url ssh://example.invalid/repo
      git -C "$clone" config core.sshCommand "touch '$marker'; false"
      ;;
  esac
  write "$clone" f.txt 'one\nTWO\n'
  git -C "$clone" rev-parse HEAD:f.txt > "$partial/$name-blob.txt"
done

outside=$out/outside
mkdir -p "$outside/exec"
printf '#!/bin/sh\ntouch "%s"\nexec /usr/bin/git "$@"\n' "$outside/exec/ran" > "$outside/exec/git"
chmod 755 "$outside/exec/git"
for name in global system; do
  printf '[trace2]\n\tnormalTarget = %s\n' "$outside/$name-read" > "$outside/$name.cfg"
done
