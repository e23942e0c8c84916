#!/usr/bin/env bash
# Prepares a Debian 12 machine to build and test Orvane, run as root:
#  - installs the cross compiler, Wine, Xvfb and the build tools,
#  - enables source packages for the same Debian archive,
#  - builds the third-party libraries from Debian's source packages with MinGW into a
#    cache outside the repository, one folder per package version,
#  - writes cmake/deps.cmake-style hints to $ORVANE_DEPS/current.cmake,
#  - installs the npm packages that tests compare against into $ORVANE_DEPS/npm/<name>-<version>.
# From the scite source come Lexilla (with Scintilla's headers) and the Scintilla that the program
# links, made with the control's own-regex option so that its regular-expression searches run on our
# PCRE2 wrapper (scintilla-ownregex-*, with the control's internal headers for that adapter).
# The libraries are built side by side, and so are the npm references and the Wine prefix.
# A second run finds everything in place and returns in seconds.
set -euo pipefail

DEPS=${ORVANE_DEPS:-/var/cache/orvane-deps}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=${JOBS:-$(nproc)}
HOST=x86_64-w64-mingw32
PKGS=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb xauth
      imagemagick x11-utils cmake ninja-build ccache googletest dpkg-dev gettext python3 make perl file bc
      diffutils git qprint rhash python3-wcwidth distro-info-data libxml2-utils lua5.4
      cups printer-driver-cups-pdf poppler-utils xxd
      ripgrep   # the reference of the Find in Files tests and benchmark
      universal-ctags   # the reference of the symbol scanner's tests
      hunspell hunspell-en-us   # the reference of the spelling dictionary's tests, and its en_US files
      clangd python3-pylsp   # real language servers that answer the client's initialize parameters
      clang-14 python3-pyflakes   # the references of the problems clangd and pylsp report
      clang-format-14 python3-autopep8   # the references of the formatting clangd and pylsp do
      fonts-dejavu-extra   # a text font without some symbols, for the tests of their stand-ins
      cmark-gfm   # the reference of the Markdown table tests
      pngcheck python3-pil   # the references of the pasted images
      python3-pyte   # the reference emulator of the terminal capture tests
      chromium   # runs the preview's page script in its tests (driven by npm puppeteer-core)
      openssh-server python3-paramiko   # the SSH test servers (OpenSSH's own and scripted ones)
      strace gcc libc6-dev   # OpenSSH's SFTP server with a slow folder read, and with short reads
      openssl)   # makes the Ed25519 keys and signatures of the signed-envelope tests
# npm comes with Debian's package unless a Node.js of another origin already brought it.
command -v npm >/dev/null 2>&1 || PKGS+=(npm)
NPM_REFS=(csv-spectrum@2.0.0 culori@4.0.2 commonmark-spec@0.31.2 commonmark@0.31.2 parse5@7.3.0 mdurl@2.0.0 css-tree@3.2.1 eventsource-parser@3.0.8
          katex@0.16.11 mermaid@11.4.1   # the preview's maths and diagrams, copied beside the program
          puppeteer-core@24.9.0)   # reference material of the tests and the preview's assets, pinned
SRCPKGS=(scite lua5.4 openssl libssh2 pcre2)   # libssh2 is built on that libcrypto
# The variables of current.cmake that each source package gives; an older cache without one is completed.
declare -A PKG_DIRS=([scite]="SCITE SCINTILLA" [lua5.4]=LUA [openssl]=OPENSSL [libssh2]=LIBSSH2 [pcre2]=PCRE2)
# Packages taken at an exact version from a later Debian release, as "SUITE VERSION": libssh2 1.11 of
# Debian 13 (OpenSSH's posix-rename, rsa-sha2 signatures, AES-GCM), built on Debian 12's OpenSSL. The
# other packages stay at Debian 12's versions. A cache whose build of such a package is older than this
# gets the newer one built beside it, and current.cmake names it from then on.
declare -A PINNED=([libssh2]="trixie 1.11.1-1+deb13u2")

log() { printf '[setup] %s\n' "$*" >&2; }

source "$ROOT/scripts/wineprefix.sh"
wineprefix_say() { log "$*"; }
# Relative paths are refused before anything is made: each step would find another folder.
full_path_named ORVANE_DEPS || exit 1
[ -z "${WINEPREFIX:-}" ] || wineprefix_usable || exit 1

# Two set-ups on one machine (two checkouts, or CI beside a developer) take turns: the cache is written
# by one at a time, and the second finds the first's work in place. The lock file is opened without
# being truncated or written: a file of that name that is not the set-up's keeps its bytes.
mkdir -p "$DEPS"
if [ -L "$DEPS/.setup.lock" ] || { [ -e "$DEPS/.setup.lock" ] && [ ! -f "$DEPS/.setup.lock" ]; }; then
  log "$DEPS/.setup.lock is not a file of Orvane's set-up (a link, or not a file): it is left as it is." \
    "Move it away, or name another ORVANE_DEPS."
  exit 1
fi
exec 9>>"$DEPS/.setup.lock"
if ! flock -n 9; then
  log "waiting for another set-up to finish with $DEPS"
  flock 9
fi

# apt-get, waiting for apt's own locks when something else on the machine (unattended upgrades, another
# project) holds them, instead of failing at once.
apt_get() {
  local try
  for try in $(seq 60); do
    apt-get -o DPkg::Lock::Timeout=600 "$@" && return 0
    fuser /var/lib/apt/lists/lock /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock >/dev/null 2>&1 \
      || [ -n "$(pgrep -x 'apt-get|apt|dpkg|unattended-upgr' 2>/dev/null)" ] || return 1
    log "apt is busy; trying again in 10 s"
    sleep 10
  done
  return 1
}

# One query names every package installed (a query apiece would start some hundred processes, which
# take a good part of a minute on a loaded machine).
declare -A INSTALLED=()
while read -r _ flag state name; do
  if [ -n "$name" ] && [ "$flag $state" = "ok installed" ]; then INSTALLED[$name]=1; fi
done < <(dpkg-query -W -f='${Status} ${Package}\n' "${PKGS[@]}" 2>/dev/null || true)
need_apt=0
for p in "${PKGS[@]}"; do
  [ -n "${INSTALLED[$p]:-}" ] || { need_apt=1; break; }
done

# current_dir VAR: the folder that current.cmake names for ORVANE_DEP_DIR_VAR, when that build is complete.
current_dir() {
  local line d= start="set(ORVANE_DEP_DIR_$1 \""
  [ -f "$DEPS/current.cmake" ] || return 1
  while IFS= read -r line; do
    if [[ $line == "$start"*'")' ]]; then d=${line#"$start"}; d=${d%'")'}; break; fi
  done < "$DEPS/current.cmake"
  [ -n "$d" ] && [ -f "$d/.done" ] && echo "$d"
}
# usable PKG: every folder of the package that current.cmake names is built, and a pinned package's is
# at least the pinned version (its folder is named PKG-VERSION).
usable() {
  local pkg=$1 var d pin
  for var in ${PKG_DIRS[$pkg]}; do
    d=$(current_dir "$var") || return 1
  done
  pin=${PINNED[$pkg]:-}
  [ -z "$pin" ] || dpkg --compare-versions "${d##*/$pkg-}" ge "${pin#* }"
}
have_all_deps() {
  local pkg
  for pkg in "${SRCPKGS[@]}"; do usable "$pkg" || return 1; done
}

enable_deb_src() {
  local changed=0 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in *orvane-src*) continue;; esac
    grep -q '^URIs:.*debian' "$f" || continue
    if ! grep -q '^Types:.*deb-src' "$f"; then
      local out=/etc/apt/sources.list.d/orvane-src-$(basename "$f")
      if [ ! -f "$out" ]; then
        sed 's/^Types:.*/Types: deb-src/' "$f" > "$out"; changed=1
      fi
    fi
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb .*debian' /etc/apt/sources.list \
     && ! grep -q '^deb-src ' /etc/apt/sources.list && [ ! -f /etc/apt/sources.list.d/orvane-src.list ]; then
    grep '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/orvane-src.list
    changed=1
  fi
  return 0
}

if [ "$need_apt" = 1 ] || ! have_all_deps; then
  export DEBIAN_FRONTEND=noninteractive
  enable_deb_src
  log "apt-get update"
  apt_get update -qq
  if [ "$need_apt" = 1 ]; then
    log "installing build tools"
    # No package's service may start on its own (openssh-server's would listen on port 22 of every
    # address): a policy refusing every start holds for the install, unless the machine has one.
    policy=
    if [ ! -e /usr/sbin/policy-rc.d ]; then
      policy=/usr/sbin/policy-rc.d
      printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod 755 "$policy"
    fi
    status=0
    apt_get install -y -qq --no-install-recommends "${PKGS[@]}" >/dev/null || status=$?
    [ -z "$policy" ] || rm -f "$policy"
    [ "$status" = 0 ] || exit "$status"
  fi
fi

mkdir -p "$DEPS/src"

# A folder of the cache is finished when it holds its own mark (".unpacked", ".done", ".ready"). While
# the set-up builds one it holds the set-up's mark of an unfinished build, made first: only a folder
# with that mark (or an empty one) is ever removed to start again. Any other folder of such a name is
# someone else's, and is refused with its name: nothing in it is removed or written.
UNFINISHED=.orvane-setup-unfinished
start_building() {   # start_building DIR: DIR made anew, marked as unfinished
  local dir=$1
  if [ -d "$dir" ] && [ ! -L "$dir" ] && [ -f "$dir/$UNFINISHED" ]; then
    rm -rf "$dir"
  elif [ -d "$dir" ] && [ ! -L "$dir" ]; then
    rmdir "$dir" 2>/dev/null || true   # an empty folder holds nothing to lose
  fi
  if [ -e "$dir" ] || [ -L "$dir" ]; then
    log "$dir is not a folder of Orvane's set-up: it is left as it is. Move it away, or name another" \
      "ORVANE_DEPS."
    return 1
  fi
  mkdir -p "$(dirname "$dir")" && mkdir "$dir" && chmod 755 "$dir" && : > "$dir/$UNFINISHED"
}
finish_building() {   # finish_building DIR MARK: the folder is finished
  touch "$1/$2" && rm -f "$1/$UNFINISHED"
}

# srcvers PKG: the versions of a source package that the archive lists, newest first.
srcvers() {
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u \
    | while read -r v; do echo "$v"; done | sort -r -V
}

# fetch PKG: downloads and unpacks the newest version that the archive really serves (a listed
# version can be missing from a mirror) into the cache; prints the version.
fetch() {
  local pkg=$1 ver dir
  for ver in $(srcvers "$pkg"); do
    dir="$DEPS/src/$pkg-$ver"
    if [ -f "$dir/.unpacked" ]; then echo "$ver"; return 0; fi
    start_building "$dir" || return 1
    log "fetching $pkg $ver"
    if (cd "$dir" && apt_get source -qq "$pkg=$ver" >"$dir/fetch.log" 2>&1); then
      finish_building "$dir" .unpacked; echo "$ver"; return 0
    fi
    log "could not fetch $pkg $ver (see $dir/fetch.log)"
  done
  log "could not fetch the source package $pkg"; return 1
}
srctree() { find "$DEPS/src/$1-$2" -mindepth 1 -maxdepth 1 -type d | head -n1; }

# The source entry of another Debian release is kept apart from the machine's own: apt reads it only
# here, from a sources folder and package lists of the cache's own, so no other source package (and no
# binary package) ever comes from that release. Same archive and keyring as the machine's Debian entry.
debian_archive() {   # prints the archive's URI and the keyring that signs it
  local f uri= keyring=
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in *orvane-src*) continue;; esac
    uri=$(sed -n 's#^URIs:[[:space:]]*\(\S*/debian/\?\)\([[:space:]].*\)\?$#\1#p' "$f" | head -n1)
    keyring=$(sed -n 's/^Signed-By:[[:space:]]*\(\/\S*\)$/\1/p' "$f" | head -n1)
    [ -n "$uri" ] && break
  done
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(sed -n 's#^deb\(-src\)\?[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\(\S*/debian/\?\)[[:space:]].*#\3#p' /etc/apt/sources.list | head -n1)
  fi
  echo "${uri:-http://deb.debian.org/debian} ${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}"
}
release_apt() {   # release_apt SUITE APT-GET-ARGUMENTS...
  local suite=$1 dir=$DEPS/apt-$1; shift
  apt_get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dir/sources" \
    -o Dir::State::Lists="$dir/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= "$@"
}
# fetch_pinned PKG SUITE VERSION: downloads and unpacks exactly that version from that release.
fetch_pinned() {
  local pkg=$1 suite=$2 ver=$3 dir archive
  dir="$DEPS/src/$pkg-$ver"
  if [ -f "$dir/.unpacked" ]; then echo "$ver"; return 0; fi
  read -r -a archive <<< "$(debian_archive)"
  mkdir -p "$DEPS/apt-$suite/sources" "$DEPS/apt-$suite/lists/partial"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
    "${archive[0]}" "$suite" "${archive[1]}" > "$DEPS/apt-$suite/sources/$suite.sources"
  start_building "$dir" || return 1
  log "fetching $pkg $ver from Debian's $suite"
  if release_apt "$suite" update -qq >"$dir/fetch.log" 2>&1 \
     && (cd "$dir" && release_apt "$suite" source -qq "$pkg=$ver" >>"$dir/fetch.log" 2>&1); then
    finish_building "$dir" .unpacked; echo "$ver"; return 0
  fi
  log "could not fetch the source package $pkg $ver from $suite (see $dir/fetch.log)"; return 1
}

MINGW_VARS=(CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-ar RANLIB=$HOST-ranlib WINDRES=$HOST-windres)

build_scite() {   # Lexilla, with Scintilla's headers (the program links the Scintilla built below)
  local src=$1 out=$2
  rm -rf "$out/build"; mkdir -p "$out/build" "$out/lib" "$out/include"
  cp -r "$src/scintilla" "$src/lexilla" "$out/build/"
  make -s -C "$out/build/lexilla/src" -j"$JOBS" "${MINGW_VARS[@]}" ../bin/liblexilla.a >"$out/build.log" 2>&1
  cp "$out/build/lexilla/bin/liblexilla.a" "$out/lib/"
  mkdir -p "$out/include/scintilla" "$out/include/lexilla"
  cp "$out/build/scintilla/include/"*.h "$out/include/scintilla/"
  cp "$out/build/lexilla/include/"*.h "$out/include/lexilla/"
  # their version files, for the About box
  cp "$src/scintilla/version.txt" "$out/include/scintilla/"
  cp "$src/lexilla/version.txt" "$out/include/lexilla/"
  # Scintilla's interface description, from which the editor object of scripts is generated, and
  # Scintilla's own reader of it, the reference of that table's tests
  cp "$src/scintilla/include/Scintilla.iface" "$src/scintilla/scripts/Face.py" "$out/include/scintilla/"
  # the lexer support classes, for the program's own lexers
  cp "$out/build/lexilla/lexlib/"*.h "$out/include/lexilla/"
  rm -rf "$out/build"
}

# Scintilla alone, with SCI_OWNREGEX (the program supplies CreateRegexSearch) and without the
# control's std::regex engine; the internal headers go to include/scintilla-src for that adapter.
build_scintilla_ownregex() {
  local src=$1 out=$2
  rm -rf "$out/build"; mkdir -p "$out/build" "$out/lib" "$out/include/scintilla" "$out/include/scintilla-src"
  cp -r "$src/scintilla" "$out/build/"
  make -s -C "$out/build/scintilla/win32" -j"$JOBS" "${MINGW_VARS[@]}" NO_CXX11_REGEX=1 \
    CXXFLAGS=-DSCI_OWNREGEX ../bin/libscintilla.a >"$out/build.log" 2>&1
  cp "$out/build/scintilla/bin/libscintilla.a" "$out/lib/"
  cp "$out/build/scintilla/include/"*.h "$out/include/scintilla/"
  cp "$out/build/scintilla/src/"*.h "$out/include/scintilla-src/"
  rm -rf "$out/build"
}

# PCRE2: static 8-bit and 16-bit libraries with the JIT compiler (the program decides at run time
# whether to use it).
build_pcre2() {
  local src=$1 out=$2
  rm -rf "$out/build"; mkdir -p "$out/build"
  cmake -S "$src" -B "$out/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=ON \
    -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_SUPPORT_JIT=ON -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_TESTS=OFF \
    -DPCRE2_BUILD_PCRE2GREP=OFF -DCMAKE_INSTALL_PREFIX="$out" >"$out/build.log" 2>&1
  cmake --build "$out/build" -j"$JOBS" >>"$out/build.log" 2>&1
  cmake --install "$out/build" >>"$out/build.log" 2>&1
  rm -rf "$out/build"
}

build_lua() {
  local src=$1 out=$2
  rm -rf "$out/obj"; mkdir -p "$out/obj" "$out/lib" "$out/include"
  local f pids=()
  for f in "$src"/src/*.c; do
    case "$(basename "$f")" in lua.c|luac.c) continue;; esac
    $HOST-gcc-posix -O2 -std=gnu99 -DLUA_COMPAT_5_3 -c "$f" -o "$out/obj/$(basename "${f%.c}").o" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$JOBS" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  wait
  rm -f "$out/lib/liblua.a"
  $HOST-ar rcs "$out/lib/liblua.a" "$out"/obj/*.o
  cp "$src"/src/lua.h "$src"/src/luaconf.h "$src"/src/lualib.h "$src"/src/lauxlib.h "$src"/src/lua.hpp "$out/include/" 2>/dev/null \
    || cp "$src"/src/lua.h "$src"/src/luaconf.h "$src"/src/lualib.h "$src"/src/lauxlib.h "$out/include/"
  [ -f "$out/include/lua.hpp" ] || printf 'extern "C" {\n#include "lua.h"\n#include "lualib.h"\n#include "lauxlib.h"\n}\n' > "$out/include/lua.hpp"
  rm -rf "$out/obj"
}

build_openssl() {
  local src=$1 out=$2
  rm -rf "$out/build"; cp -r "$src" "$out/build"
  (cd "$out/build" && ./Configure mingw64 no-shared no-tests no-engine no-module \
      --cross-compile-prefix=$HOST- --prefix="$out" --libdir=lib >/dev/null \
   && make -s -j"$JOBS" build_libs >"$out/build.log" 2>&1 && make -s install_dev >>"$out/build.log" 2>&1)
  rm -rf "$out/build"
}

build_libssh2() {
  local src=$1 out=$2 ossl=$3
  rm -rf "$out/build"; mkdir -p "$out/build"
  cmake -S "$src" -B "$out/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCRYPTO_BACKEND=OpenSSL -DOPENSSL_ROOT_DIR="$ossl" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DOPENSSL_INCLUDE_DIR="$ossl/include" -DOPENSSL_CRYPTO_LIBRARY="$ossl/lib/libcrypto.a" \
    -DOPENSSL_SSL_LIBRARY="$ossl/lib/libssl.a" -DLIB_EAY="$ossl/lib/libcrypto.a" -DSSL_EAY="$ossl/lib/libssl.a" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_ZLIB_COMPRESSION=OFF \
    -DCMAKE_INSTALL_PREFIX="$out" >"$out/build.log" 2>&1
  cmake --build "$out/build" -j"$JOBS" >>"$out/build.log" 2>&1
  cmake --install "$out/build" >>"$out/build.log" 2>&1
  rm -rf "$out/build"
}

# newest finished build of PKG in the cache, when apt is not asked
cached() { ls -d "$DEPS/$1"-*/.done 2>/dev/null | sort -V | tail -n1 | xargs -r dirname; }

# The npm reference packages, one folder each, so that packages and versions never mix.
npm_refs() {
  local ref dir
  for ref in "${NPM_REFS[@]}"; do
    dir="$DEPS/npm/${ref%@*}-${ref##*@}"
    [ -f "$dir/.done" ] && continue
    log "installing $ref from npm"
    start_building "$dir" || return 1
    if npm install --prefix "$dir" --no-audit --no-fund --ignore-scripts "$ref" >"$dir/install.log" 2>&1; then
      finish_building "$dir" .done
    else
      log "could not install $ref from npm (see $dir/install.log)"; return 1
    fi
  done
}

# A private Wine prefix for running the program and its tests: the cache keeps one freshly made
# template, and each build folder (WINEPREFIX, set by scripts/env.sh) gets a copy of its own, made where
# no folder stands yet (scripts/wineprefix.sh). Wine's log of making it is kept in the template until it
# is made, and goes then: every copy of the template would carry it.
TEMPLATE=$DEPS/wineprefix-template
wine_template() {
  [ -f "$TEMPLATE/.ready" ] && return 0
  log "creating the Wine prefix"
  start_building "$TEMPLATE" || return 1
  WINEPREFIX=$TEMPLATE WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$TEMPLATE/wineboot.log" 2>&1
  WINEPREFIX=$TEMPLATE wineserver -w 2>/dev/null || true
  [ -f "$TEMPLATE/system.reg" ] || { log "wineboot did not make the prefix (see $TEMPLATE/wineboot.log)"; return 1; }
  rm -f "$TEMPLATE/wineboot.log"
  finish_building "$TEMPLATE" .ready
}
SIDE_JOBS=()
npm_refs & SIDE_JOBS+=($!)
wine_template & SIDE_JOBS+=($!)

declare -A DIRS KEPT
# build_into NAME DIR COMMAND...: builds one library into DIR with the command, in the background, its
# pid kept in BUILDS[NAME]; a folder with .done is already built.
declare -A BUILDS
build_into() {
  local name=$1 out=$2; shift 2
  [ -f "$out/.done" ] && return 0
  log "building $name"
  start_building "$out" || return 1
  ( "$@"; finish_building "$out" .done ) &
  BUILDS[$name]=$!
}
# waits for the library NAME started by build_into
built() {
  local name=$1 pid=${BUILDS[$1]:-}
  [ -n "$pid" ] || return 0
  if ! wait "$pid"; then log "building $name failed (see its build.log)"; return 1; fi
  unset "BUILDS[$name]"
}
if have_all_deps; then
  log "dependencies cached in $DEPS"
else
  # The packages whose builds current.cmake names and that are new enough stay as they are; the others'
  # sources are fetched side by side (a version that the archive lists but does not serve costs a while
  # to find out), then built side by side (libssh2 after the libcrypto it is built on): the build
  # systems keep the cores busy only part of the time each.
  declare -A VERS SRCS FETCHES
  for pkg in "${SRCPKGS[@]}"; do
    if usable "$pkg"; then
      for var in ${PKG_DIRS[$pkg]}; do KEPT[$var]=$(current_dir "$var"); done
      continue
    fi
    if [ -n "${PINNED[$pkg]:-}" ]; then
      fetch_pinned "$pkg" ${PINNED[$pkg]} > "$DEPS/src/.version-$pkg.$$" &
    else
      fetch "$pkg" > "$DEPS/src/.version-$pkg.$$" &
    fi
    FETCHES[$pkg]=$!
  done
  for pkg in "${!FETCHES[@]}"; do
    wait "${FETCHES[$pkg]}" || exit 1
    VERS[$pkg]=$(cat "$DEPS/src/.version-$pkg.$$")
    rm -f "$DEPS/src/.version-$pkg.$$"
    SRCS[$pkg]=$(srctree "$pkg" "${VERS[$pkg]}")
  done
  dir_of() {   # dir_of VAR FOLDER: the kept folder of VAR, else FOLDER of the cache (built below)
    echo "${KEPT[$1]:-$DEPS/$2}"
  }
  DIRS[scite]=$(dir_of SCITE "scite-${VERS[scite]:-}")
  DIRS[scintilla]=$(dir_of SCINTILLA "scintilla-ownregex-${VERS[scite]:-}")
  DIRS[lua5.4]=$(dir_of LUA "lua5.4-${VERS[lua5.4]:-}")
  DIRS[openssl]=$(dir_of OPENSSL "openssl-${VERS[openssl]:-}")
  DIRS[libssh2]=$(dir_of LIBSSH2 "libssh2-${VERS[libssh2]:-}")
  DIRS[pcre2]=$(dir_of PCRE2 "pcre2-${VERS[pcre2]:-}")
  # build_into skips a folder that is built already: the kept ones, and any found in the cache.
  build_into "scite ${VERS[scite]:-}" "${DIRS[scite]}" build_scite "${SRCS[scite]:-}" "${DIRS[scite]}"
  build_into "scintilla ${VERS[scite]:-} with its own-regex option" "${DIRS[scintilla]}" \
    build_scintilla_ownregex "${SRCS[scite]:-}" "${DIRS[scintilla]}"
  build_into "lua5.4 ${VERS[lua5.4]:-}" "${DIRS[lua5.4]}" build_lua "${SRCS[lua5.4]:-}" "${DIRS[lua5.4]}"
  build_into "pcre2 ${VERS[pcre2]:-}" "${DIRS[pcre2]}" build_pcre2 "${SRCS[pcre2]:-}" "${DIRS[pcre2]}"
  build_into "openssl ${VERS[openssl]:-}" "${DIRS[openssl]}" build_openssl "${SRCS[openssl]:-}" "${DIRS[openssl]}"
  built "openssl ${VERS[openssl]:-}"
  build_into "libssh2 ${VERS[libssh2]:-}" "${DIRS[libssh2]}" \
    build_libssh2 "${SRCS[libssh2]:-}" "${DIRS[libssh2]}" "${DIRS[openssl]}"
  failed=0
  for name in "${!BUILDS[@]}"; do built "$name" || failed=1; done
  [ "$failed" = 0 ] || exit 1
  # Written beside and moved into place, so that a build reading it at the same time sees the old
  # file or the new one, never half of one.
  {
    echo "# written by scripts/setup.sh"
    echo "set(ORVANE_DEP_DIR_SCITE \"${DIRS[scite]}\")"
    echo "set(ORVANE_DEP_DIR_SCINTILLA \"${DIRS[scintilla]}\")"
    echo "set(ORVANE_DEP_DIR_LUA \"${DIRS[lua5.4]}\")"
    echo "set(ORVANE_DEP_DIR_OPENSSL \"${DIRS[openssl]}\")"
    echo "set(ORVANE_DEP_DIR_LIBSSH2 \"${DIRS[libssh2]}\")"
    echo "set(ORVANE_DEP_DIR_PCRE2 \"${DIRS[pcre2]}\")"
  } > "$DEPS/current.cmake.$$"
  mv -f "$DEPS/current.cmake.$$" "$DEPS/current.cmake"
fi

# The library builds, the npm references and the Wine prefix template are made side by side.
for pid in "${SIDE_JOBS[@]}"; do wait "$pid" || exit 1; done
flock -u 9
# The prefix is made only where nothing stands: one the user made (named in WINEPREFIX) is used as it is.
WINEPREFIX=${WINEPREFIX:-$DEPS/wineprefix}
make_wineprefix "$TEMPLATE" || exit 1
log "ready"
