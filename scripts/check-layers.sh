#!/usr/bin/env bash
# Fails on any include, library link or source path that runs upward: platform never uses
# framework or game, framework never uses game, and each platform module uses only itself and the
# modules before it in the order below. Tests, apps, benchmarks and tools are not layered.
#
# Usage: scripts/check-layers.sh [ROOT]   (ROOT defaults to this repository)
# Prints one line per offence ("file:line: ...") and exits 1 when there is any.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The platform modules, lowest first.
order="math services scene routine tween input di io physics render ui anim app"

sources=()
cmakes=()
for top in platform framework game; do
  [ -d "$top" ] || continue
  while IFS= read -r -d '' f; do sources+=("$f"); done < <(
    find "$top" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.cpp' -o -name '*.cc' \) -print0 |
      sort -z)
  while IFS= read -r -d '' f; do cmakes+=("$f"); done < <(
    find "$top" -type f \( -name 'CMakeLists.txt' -o -name '*.cmake' \) -print0 | sort -z)
done

# The rule, shared by both passes: modules are "platform/<name>", "framework/<name>", "game/<name>".
rules='
BEGIN { n = split(ORDER, o, " "); for (i = 1; i <= n; ++i) prank[o[i]] = i }
function modof(path,    parts, n) {
  n = split(path, parts, "/")
  return n > 2 ? parts[1] "/" parts[2] : parts[1]
}
function top(m) { sub(/\/.*/, "", m); return m }
function level(m) { return top(m) == "platform" ? 0 : top(m) == "framework" ? 1 : 2 }
function inorder(m,    name) { name = m; sub(/^[^\/]*\/?/, "", name); return name in prank }
function rank(m,    name) { name = m; sub(/^[^\/]*\//, "", name); return prank[name] }
# Empty when a file of module src may use module dst, else the reason it may not.
function why(src, dst) {
  if (level(dst) > level(src)) return top(dst) " is above " top(src)
  if (level(dst) < level(src) || top(src) != "platform" || src == dst) return ""
  if (!inorder(src)) return src " is not in the platform module order (scripts/check-layers.sh)"
  if (!inorder(dst)) return dst " is not in the platform module order (scripts/check-layers.sh)"
  if (rank(dst) > rank(src)) return dst " is above " src
  return ""
}
'

status=0
report() {
  if [ -n "$1" ]; then
    echo "$1"
    status=1
  fi
}

if ((${#sources[@]})); then
  report "$(awk -v ORDER="$order" "$rules"'
    FNR == 1 { src = modof(FILENAME) }
    /^[ \t]*#[ \t]*include[ \t]*[<"](platform|framework|game)\// {
      inc = $0
      sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", inc)
      sub(/[">].*$/, "", inc)
      r = why(src, modof(inc))
      if (r != "") printf "%s:%d: includes %s (%s)\n", FILENAME, FNR, inc, r
    }' "${sources[@]}")"
fi

if ((${#cmakes[@]})); then
  # Read twice: first which module defines each library target, then every use of a target or of
  # a source path.
  report "$(awk -v ORDER="$order" "$rules"'
    FNR == 1 { src = modof(FILENAME); second = (FILENAME in seen); seen[FILENAME] = 1 }
    { line = $0; sub(/#.*/, "", line) }
    !second {
      s = line
      while (match(s, /(gw_library|add_library)[ \t]*\([ \t]*[A-Za-z0-9_]+/)) {
        t = substr(s, RSTART, RLENGTH)
        sub(/.*\([ \t]*/, "", t)
        owner[t] = src
        s = substr(s, RSTART + RLENGTH)
      }
      next
    }
    {
      s = line
      while (match(s, /[A-Za-z0-9_:]+/)) {
        t = substr(s, RSTART, RLENGTH)
        s = substr(s, RSTART + RLENGTH)
        if (!(t in owner)) continue
        r = why(src, owner[t])
        if (r != "") printf "%s:%d: links %s (%s)\n", FILENAME, FNR, t, r
      }
      s = line
      while (match(s, /(platform|framework|game)\/[A-Za-z0-9_]+\//)) {
        t = substr(s, RSTART, RLENGTH - 1)
        s = substr(s, RSTART + RLENGTH)
        r = why(src, t)
        if (r != "") printf "%s:%d: uses sources of %s (%s)\n", FILENAME, FNR, t, r
      }
    }' "${cmakes[@]}" "${cmakes[@]}")"
fi

if ((status)); then echo "check-layers: the lines above use a module that lies above their own" >&2; fi
exit $status
