# The Wine prefix that the scripts run the program and its tests in (sourced by env.sh and setup.sh).
# The set-up copies its template to the build's own prefix; the copy carries the template's ".ready"
# file, which is how the scripts know a prefix as theirs. A prefix that they did not make (one the user
# made with wineboot and names in WINEPREFIX) is used as it is: they never remove or replace it, change
# none of its settings and leave its Wine server running.

# What the functions below tell; a script may say it in its own way.
wineprefix_say() { echo "$*" >&2; }

# Whether the variable names a folder by its full path; said when it does not. A relative path would
# mean another folder from each script's (and each build step's) own working folder.
full_path_named() {   # full_path_named VARIABLE
  local value=${!1:-}
  [ -z "$value" ] || [ "${value#/}" != "$value" ] && return 0
  wineprefix_say "$1 is $value, a relative path, which means another folder from each working folder:" \
    "name the folder by its full path."
  return 1
}

# Whether the folder holds a Wine prefix: its registry files, or its drive.
wine_prefix_in() {   # wine_prefix_in DIR
  [ -f "$1/system.reg" ] || [ -f "$1/user.reg" ] || [ -d "$1/drive_c" ]
}

# Whether WINEPREFIX may be run in: a full path where nothing stands yet (the set-up makes the prefix
# there), a Wine prefix, or an empty folder (where Wine makes one). Anything else is refused with the
# reason, said: Wine would fail on a file, and would write a whole prefix among the files of a folder
# that holds no prefix.
wineprefix_usable() {
  local prefix=$WINEPREFIX
  full_path_named WINEPREFIX || return 1
  if [ -L "$prefix" ] && [ ! -e "$prefix" ]; then
    wineprefix_say "WINEPREFIX is $prefix, a link that leads nowhere: name a Wine prefix, or a folder that" \
      "does not exist yet."
    return 1
  fi
  [ -e "$prefix" ] || return 0
  if [ ! -d "$prefix" ]; then
    wineprefix_say "WINEPREFIX is $prefix, which is not a folder: name a Wine prefix, or a folder that does" \
      "not exist yet."
    return 1
  fi
  wine_prefix_in "$prefix" && return 0
  [ -z "$(ls -A "$prefix" 2>/dev/null)" ] && return 0
  wineprefix_say "WINEPREFIX is $prefix, a folder that holds files but no Wine prefix: nothing is run or" \
    "made in it. Name a Wine prefix, or a folder that does not exist yet."
  return 1
}

# Whether the prefix (WINEPREFIX by default) is a copy of the set-up's template.
wineprefix_ours() {   # wineprefix_ours [DIR]
  [ -f "${1:-$WINEPREFIX}/.ready" ]
}

# Makes WINEPREFIX a copy of the template when nothing stands at that path yet. A Wine prefix there (or
# an empty folder) is left as it is (said once, unless QUIET is given); anything else that is not usable
# (wineprefix_usable) is refused, said unless QUIET is given. False when refused, or when no copy could
# be made where there was nothing (a template not made yet: said unless QUIET is given).
make_wineprefix() {   # make_wineprefix TEMPLATE [QUIET]
  local template=$1 quiet=${2:-} prefix=$WINEPREFIX parent tmp
  wineprefix_ours "$prefix" && return 0
  if [ -n "$quiet" ]; then
    wineprefix_usable 2>/dev/null || return 1
  else
    wineprefix_usable || return 1
  fi
  if [ -e "$prefix" ]; then
    if [ -z "$quiet" ]; then
      if wine_prefix_in "$prefix"; then
        wineprefix_say "The Wine prefix $prefix was not made by Orvane's set-up: it is used as it is, and" \
          "nothing in it is removed, replaced or changed."
      else
        wineprefix_say "The folder $prefix is empty: Wine makes a prefix of its own there, and Orvane's" \
          "set-up makes or changes nothing in it."
      fi
    fi
    return 0
  fi
  if [ ! -f "$template/.ready" ]; then
    [ -n "$quiet" ] || wineprefix_say "There is no Wine prefix template in $template."
    return 1
  fi
  [ -n "$quiet" ] || wineprefix_say "copying the Wine prefix to $prefix"
  parent=$(dirname "$prefix")
  mkdir -p "$parent" || return 1
  # Copied into a folder of its own beside the prefix's name, then renamed to it without replacing
  # anything: the name holds the whole copy or nothing, and whatever took the name meanwhile (another
  # set-up's copy, a folder of the user's) stays.
  tmp=$(mktemp -d "$parent/.$(basename "$prefix").copy.XXXXXX") || return 1
  if cp -a "$template/." "$tmp/" && mv -T -n "$tmp" "$prefix" && [ ! -e "$tmp" ]; then
    return 0
  fi
  rm -rf "$tmp"
  [ -e "$prefix" ] || [ -L "$prefix" ] || { wineprefix_say "Could not copy the Wine prefix to $prefix."; return 1; }
  return 0
}
