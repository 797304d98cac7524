#!/usr/bin/env bash
# A host in plain C that links nothing of ours loads the libraries by file name and unloads
# them: after each unload the library is gone, the port of its channel is free for the host,
# and the next load is a new instance with a protocol file of its own. Both as built and as
# installed (cmake --install), where each library finds what it needs beside itself.
#   plain_host_unload.sh <close probe> <zeltcp.so> <zelcpc2.so> <build folder>
# Exit 0 passed, 1 failed.
set -uo pipefail
probe=$1 zeltcp=$2 zelcpc2=$3 build=$4
work=$(mktemp -d /tmp/zel-unload-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  for f in "$work"/*/probe.out "$work"/*/probe.err; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

cmake --install "$build" --prefix "$work/installed" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }
for lib in zeltcp.so zelcpc2.so libzelplat_resident.so; do
  [ -f "$work/installed/lib/$lib" ] || fail "the install put no $lib into lib/"
done

# zeltcp: three rounds of load, a UDP channel with one frame, 300 ms, unload.
zeltcp_rounds() {  # <library> <folder>
  local library=$1 dir=$2 port
  mkdir -p "$dir"
  for attempt in 1 2 3 4 5; do
    port=$((20000 + (RANDOM % 20000)))
    printf '[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\nDEBUG_FILE_CREATE=1\n[CHANNEL_0]\nTCP_MODE=2\nNUM_ID_RANGES=0\nNUM_UDP_HOSTS=1\nUDP_HOST_IP=127.0.0.1\nUDP_LISTENING_PORT=%s\n' \
      "$port" >"$dir/zeltcp.ini"
    (cd "$dir" && timeout 60 "$probe" "$library" unload - --send --hold 300 --gone --bind-udp "$port" --rounds 3 \
      >probe.out 2>probe.err) && break
    grep -q 'CANext_Init failed' "$dir/probe.err" || fail "$library: the host ended with $?"
  done
  for what in 'gone 1' "bind-udp 0"; do
    [ "$(grep -cx "$what" "$dir/probe.out")" = 3 ] || fail "$library: not '$what' after each of the 3 unloads"
  done
  for round in 1 2 3; do
    local file=$dir/zeltcp-$round.txt
    [ -f "$file" ] || fail "$library: round $round wrote no protocol file of its own"
    [ "$(grep -c 'DLL_PROCESS_ATTACH' "$file")" = 1 ] || fail "$library: round $round's protocol file is not one load's"
    grep -q 'DLL_PROCESS_DETACH' "$file" || fail "$library: round $round's protocol file has no detach line"
    grep -q 'CANext_Send_Msg' "$file" || fail "$library: round $round's protocol file has no send"
  done
}
# zelcpc2: load and unload twice.
zelcpc2_rounds() {  # <library> <folder>
  local library=$1 dir=$2
  mkdir -p "$dir"
  (cd "$dir" && timeout 60 "$probe" "$library" unload - --no-open --gone --rounds 2 >probe.out 2>probe.err) ||
    fail "$library: the host ended with $?"
  [ "$(grep -cx 'gone 1' "$dir/probe.out")" = 2 ] || fail "$library: still loaded after an unload"
}

zeltcp_rounds "$zeltcp" "$work/built-zeltcp"
zelcpc2_rounds "$zelcpc2" "$work/built-zelcpc2"
zeltcp_rounds "$work/installed/lib/zeltcp.so" "$work/installed-zeltcp"
zelcpc2_rounds "$work/installed/lib/zelcpc2.so" "$work/installed-zelcpc2"
echo "a plain host unloads zeltcp.so and zelcpc2.so, as built and as installed: gone each time"
