# The Wine prefix that the scripts run the program and its tests in (sourced by env.sh and setup.sh).
# The set-up copies its template to the build's own prefix; the copy carries the template's ".ready"
# file, which is how the scripts know a prefix as theirs. A prefix that they did not make (one the user
# made with wineboot and names in WINEPREFIX) is used as it is: they never remove or replace it, change
# none of its settings and leave its Wine server running.

# What the functions below tell; a script may say it in its own way.
wineprefix_say() { echo "$*" >&2; }

# Whether the prefix (WINEPREFIX by default) is a copy of the set-up's template.
wineprefix_ours() {   # wineprefix_ours [DIR]
  [ -f "${1:-$WINEPREFIX}/.ready" ]
}

# Makes WINEPREFIX a copy of the template when nothing stands at that path yet. A folder there, or
# anything else, is left as it is (said once, unless QUIET is given); false only when no copy could be
# made where there was nothing (a template not made yet: said unless QUIET is given).
make_wineprefix() {   # make_wineprefix TEMPLATE [QUIET]
  local template=$1 quiet=${2:-} prefix=$WINEPREFIX parent tmp
  wineprefix_ours "$prefix" && return 0
  if [ -e "$prefix" ] || [ -L "$prefix" ]; then
    [ -n "$quiet" ] || wineprefix_say "The Wine prefix $prefix was not made by Orvane's set-up: it is used as" \
      "it is, and nothing in it is removed, replaced or changed."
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
