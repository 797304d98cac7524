#!/usr/bin/env bash
# Checks the export table of a Windows DLL: every name of the list files must be exported
# under exactly that name, and no export may carry a stdcall decoration (name@N).
# List files: one name a line, '#' starts a comment. A plain name (CAN_Init) is a C export;
# a line with '::' or '(' is a C++ member, compared with the demangled export names.
# Usage: check_exports.sh <dll> <list file or folder>...
set -u
dll=$1; shift
objdump=${OBJDUMP:-objdump}
command -v "$objdump" >/dev/null || objdump=x86_64-w64-mingw32-objdump
names=$("$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^\t\[/ {print $NF; next} t && !/^\t/ {t=0}')
if [ -z "$names" ]; then
  echo "FAIL: $dll exports nothing"
  exit 1
fi
demangled=$(printf '%s\n' "$names" | c++filt)
fail=0
lists=()
for arg in "$@"; do
  if [ -d "$arg" ]; then
    for f in "$arg"/*.txt; do [ -e "$f" ] && lists+=("$f"); done
  else
    lists+=("$arg")
  fi
done
checked=0
for list in "${lists[@]}"; do
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%%#*}
    line=$(printf '%s' "$line" | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//')
    [ -z "$line" ] && continue
    checked=$((checked + 1))
    case "$line" in
      *::*|*\(*)
        if ! printf '%s\n' "$demangled" | grep -Fxq -- "$line"; then
          echo "MISSING: $line ($(basename "$list"))"; fail=1
        fi ;;
      *)
        if ! printf '%s\n' "$names" | grep -Fxq -- "$line"; then
          echo "MISSING: $line ($(basename "$list"))"; fail=1
        fi ;;
    esac
  done < "$list"
done
decorated=$(printf '%s\n' "$names" | grep -E '^_?[A-Za-z_][A-Za-z0-9_]*@[0-9]+$' || true)
if [ -n "$decorated" ]; then
  echo "DECORATED:"; printf '  %s\n' $decorated; fail=1
fi
total=$(printf '%s\n' "$names" | wc -l)
if [ $fail -ne 0 ]; then
  echo "FAIL: export table of $(basename "$dll") ($total exports, $checked listed)"
  exit 1
fi
echo "OK: $(basename "$dll") exports all $checked listed names undecorated ($total exports)"
