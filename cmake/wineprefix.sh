# Sourced by the scripts that run Wine programs: the build's prefix, and the test scripts' copies
# of it with a wineserver of their own.

# A crash in a test program ends it at once, with Wine's report in its output: no debugger is
# started to be waited for (Wine starts winedbg when AeDebug names none). Both views of the key:
# a 32-bit program reads the Wow6432Node one.

# crashes_quiet PREFIX: true when the prefix's registry file names no debugger in either view.
crashes_quiet() {
  [ -f "$1/system.reg" ] || return 1
  awk '
    /^\[/ {
      in_key = ($0 ~ /^\[Software\\\\(Wow6432Node\\\\)?Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug\]/)
      view = (index($0, "Wow6432Node") > 0)
      next
    }
    in_key && $0 == "\"Debugger\"=\"\"" { quiet[view] = 1 }
    END { exit !((0 in quiet) && (1 in quiet)) }
  ' "$1/system.reg"
}

# quiet_crashes PREFIX: names no debugger, through Wine's registry (a wineserver of the prefix may
# be running; a prefix not made yet is made first), unless the registry file has it already.
quiet_crashes() {
  crashes_quiet "$1" && return 0
  local dir
  dir=$(mktemp -d)
  cat >"$dir/quiet.reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Auto"="1"
"Debugger"=""

[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Auto"="1"
"Debugger"=""
REG
  (cd "$dir" && WINEPREFIX=$1 WINEDEBUG=-all /usr/lib/wine/wine64 reg import quiet.reg >/dev/null 2>&1)
  rm -rf "$dir"
}

# copy_prefix SOURCE COPY: programs and libraries hard-linked (COPY on the file system of
# SOURCE), what Wine writes copied. The copy is guarded (guard_prefix).
copy_prefix() {
  local source=$1 copy=$2 errors
  # Tests running beside this one make and remove folders in the users' Temp meanwhile: what
  # vanished while it was copied is not missed; any other error is.
  errors=$(cp -al "$source" "$copy" 2>&1 >/dev/null)
  guard_prefix "$copy"
  if printf '%s\n' "$errors" | grep -v '^$' | grep -qv '/drive_c/users/[^/]*/Temp/.*No such file or directory'; then
    printf '%s\n' "$errors" >&2
    return 1
  fi
  [ -d "$copy/drive_c" ] || return 1
  find "$copy" -maxdepth 1 -type f -delete
  find "$source" -maxdepth 1 -type f ! -name '*.tmp' ! -name wineserver -exec cp -p -t "$copy" {} + || return 1
  find "$copy/drive_c" -type f \( -name '*.ini' -o -path '*/drive_c/users/*' -o -path '*/drive_c/ProgramData/*' \) \
    -exec sh -c 'for f; do cp -p "$f" "$f.copy" && mv -f "$f.copy" "$f"; done' sh {} + || return 1
  # A source whose wineserver has not written the setting out yet: set in the copy, whose
  # wineserver is gone again before the caller starts its own.
  crashes_quiet "$copy" || { quiet_crashes "$copy" && WINEPREFIX=$copy timeout 20 /usr/lib/wine/wineserver -w; }
}

# server_folder PREFIX: where the wineserver of the prefix keeps its socket: the folder of its
# own under /tmp that the prefix's file "wineserver" names (as this Wine keeps it), or Wine's
# usual one.
server_folder() {
  if [ -s "$1/wineserver" ]; then
    printf '/tmp/%s' "$(cat "$1/wineserver")"
  else
    printf '/tmp/.wine-%s' "$(id -u)"
  fi
}

# server_socket PREFIX: where the wineserver of the prefix listens: server-<device>-<inode> in
# its server folder.
server_socket() {
  printf '%s/server-%x-%x/socket' "$(server_folder "$1")" $(stat -c '%d %i' "$1")
}

# start_server_in NAMESPACE PREFIX LOG: starts the prefix's wineserver inside the network
# namespace, waits until it listens and checks that it is there; prints its process id. Fails
# (nothing started that would run outside) when it does not come up inside the namespace.
start_server_in() {
  local ns=$1 prefix=$2 log=$3 pid
  WINEPREFIX=$prefix ip netns exec "$ns" /usr/lib/wine/wineserver -f -p >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 200); do [ -S "$(server_socket "$prefix")" ] && break; sleep 0.05; done
  [ -S "$(server_socket "$prefix")" ] && kill -0 "$pid" 2>/dev/null &&
    [ "$(stat -L -c %i /proc/$pid/ns/net)" = "$(stat -L -c %i /run/netns/$ns)" ] || { kill "$pid" 2>/dev/null; return 1; }
  printf '%s\n' "$pid"
}

# remove_prefix COPY: ends the copy's wineserver with its programs (and what runs on it
# without its server), removes the server folder this Wine made for it, then the copy.
# Call it before killing the copy's wineserver: a killed server leaves its programs running.
remove_prefix() {
  [ -f "$1/system.reg" ] || { rm -rf "$1"; return 0; }
  WINEPREFIX=$1 /usr/lib/wine/wineserver -k 2>/dev/null
  WINEPREFIX=$1 timeout 20 /usr/lib/wine/wineserver -w 2>/dev/null
  end_programs_of "$1"
  [ -s "$1/wineserver" ] && rm -rf "$(server_folder "$1")"
  rm -rf "$1"
}

# has_env PID NAME=VALUE: the process was started with that entry in its environment.
has_env() {
  local entry
  { while IFS= read -r -d '' entry; do [ "$entry" = "$2" ] && return 0; done <"/proc/$1/environ"; } 2>/dev/null
  return 1
}

# end_programs_of PREFIX: kills every process started with WINEPREFIX=PREFIX (Wine programs
# whose wineserver went first, which nothing else ends).
end_programs_of() {
  local d
  for d in /proc/[0-9]*; do
    [ "${d#/proc/}" != "$BASHPID" ] && has_env "${d#/proc/}" "WINEPREFIX=$1" && kill -KILL "${d#/proc/}" 2>/dev/null
  done
}

# guard_prefix COPY: removes the copy with its programs once this script has ended and left it,
# however it ended. On a time-out CTest kills the script and the processes below it with SIGKILL,
# which no trap sees; the copy's wineserver and Wine's programs are not below it (parent 1).
guard_prefix() {
  local self
  self=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wineprefix.sh  # this file (bash only)
  ( setsid bash -c 'source "$1"; while kill -0 "$2" 2>/dev/null && [ -e "$3" ]; do sleep 1; done
      [ -e "$3" ] && remove_prefix "$3"' guard_prefix "$self" "$$" "$1" </dev/null >/dev/null 2>&1 & )
}

# end_tree PID: ends the process and the processes below it (a background function or subshell
# is a shell of its own, whose children outlive it).
end_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do end_tree "$child"; done
  kill "$1" 2>/dev/null
}
