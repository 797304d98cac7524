#!/usr/bin/env bash
# A host in plain C that links nothing of ours unloads the library while a UDP channel's worker
# waits for a name server that never answers, inside a network namespace of this test whose name
# server is the silent one of the tests (127.0.0.1 in the namespace, through its own resolv.conf).
# The unload must return at once with the library gone and the channel's port free for the host,
# a reload at once must open the same channel again and make a new protocol file, and the host
# must still be alive 15 s later, after the system's look-up has ended.
#   unload_lookup_netns.sh <close probe> <library> <silent name server> <build folder> [wine]
# With "wine" the probe, the library and the name server are Windows programs, run under Wine on
# a copy of the build's prefix whose wineserver runs inside the namespace.
# Exit 0 passed, 1 failed, 77 skipped (no privilege for namespaces, or no Wine prefix yet).
set -uo pipefail
probe=$1 library=$2 nameserver=$3 build=$4 mode=${5:-native}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../../cmake/wineprefix.sh"
run_wine=$(cd "$here/../../../../cmake" && pwd)/wine64-run.sh
ns=zeltcp-lookup-$$
work=$(mktemp -d /tmp/zeltcp-lookup-XXXXXX)
pids=()

skip() { echo "skipped: $*"; cleanup; exit 77; }
fail() {
  echo "FAILED: $*"
  for f in "$work"/*.out "$work"/*.err "$work"/zeltcp.txt "$work"/*/probe.out "$work"/*/probe.err; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done
  cleanup; exit 1
}
cleanup() {
  trap - EXIT
  # The prefix's programs through its wineserver (one of the pids) first: once the server is
  # killed, nothing ends them.
  [ "$mode" = wine ] && remove_prefix "$work/prefix"
  # A run in the background is a subshell: what it started goes with it.
  for pid in "${pids[@]}"; do end_tree "$pid"; wait "$pid" 2>/dev/null; done
  ip netns del "$ns" 2>/dev/null
  rm -rf "/etc/netns/$ns" "$work"
}
trap cleanup EXIT

# Namespaces (and their resolver files) that earlier runs left behind, their process gone.
for name in $(ls /run/netns 2>/dev/null | grep '^zeltcp-lookup-'); do
  pid=${name#zeltcp-lookup-}
  [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && { ip netns del "$name" 2>/dev/null; rm -rf "/etc/netns/$name"; }
done

command -v ip >/dev/null || skip "the ip program is not installed"
if [ "$mode" = wine ]; then
  [ -f "$build/wineprefix/system.reg" ] || skip "no Wine prefix at $build/wineprefix (wineboot --init makes it)"
fi
err=$(ip netns add "$ns" 2>&1) || skip "cannot make a network namespace (needs root): $err"
ip -n "$ns" link set lo up || fail "lo up"
# ip netns exec puts this file in the place of /etc/resolv.conf for what it runs.
mkdir -p "/etc/netns/$ns" && printf 'nameserver 127.0.0.1\noptions timeout:5 attempts:2\n' >"/etc/netns/$ns/resolv.conf" ||
  fail "resolver file of the namespace"

run() {  # seconds, then the command: inside the namespace, natively or under Wine, bounded
  local seconds=$1; shift
  if [ "$mode" = wine ]; then
    WINEPREFIX=$work/prefix ip netns exec "$ns" timeout "$seconds" "$run_wine" "$@"
  else
    ip netns exec "$ns" timeout "$seconds" "$@"
  fi
}
path() {  # a file as the program under test names it
  if [ "$mode" = wine ]; then printf 'Z:%s' "$1"; else printf '%s' "$1"; fi
}

if [ "$mode" = wine ]; then
  copy_prefix "$build/wineprefix" "$work/prefix" || fail "copy of the Wine prefix"
  server=$(start_server_in "$ns" "$work/prefix" "$work/server.out") ||
    fail "the wineserver did not start inside the namespace: nothing was sent"
  pids+=($server)
fi

run 240 "$nameserver" 53 200000 >"$work/nameserver.out" 2>"$work/nameserver.err" &
pids+=($!)
for _ in $(seq 600); do grep -q '^ready' "$work/nameserver.out" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready' "$work/nameserver.out" || fail "the silent name server did not start"

cat >"$work/zeltcp.ini" <<'INI'
[zeltcp]
DLL_ERROR_MESSAGES_ENABLED=0
DEBUG_FILE_CREATE=1
[CHANNEL_0]
TCP_MODE=2
NUM_ID_RANGES=0
NUM_UDP_HOSTS=1
UDP_HOST_IP=unanswered.example
UDP_LISTENING_PORT=47123
INI
cd "$work" || fail "no work folder"
run 120 "$probe" "$(path "$library")" unload "$(path "$work/go")" --send --gone --bind-udp 47123 --reload --alive 15000 \
  >"$work/probe.out" 2>"$work/probe.err" &
probe_pid=$!
pids+=($probe_pid)
# The frame is queued, and the worker waits for the name server.
for _ in $(seq 600); do grep -q '^query' "$work/nameserver.out" 2>/dev/null && break; sleep 0.1; done
grep -q '^query' "$work/nameserver.out" || fail "the name server got no query"
grep -q '^send 0' <(tr -d '\r' <"$work/probe.out") || fail "the probe sent no frame"
sleep 0.3
touch "$work/go"
wait "$probe_pid"
rc=$?
tr -d '\r' <"$work/probe.out" >"$work/probe.txt"
[ $rc -eq 0 ] || fail "the probe ended with $rc (a crash after the unload, or a failed reload)"
ms=$(sed -n 's/^unload \([0-9]*\)$/\1/p' "$work/probe.txt")
[ -n "$ms" ] || fail "no unload line"
[ "$ms" -lt 1000 ] || fail "the unload took $ms ms"
grep -qx 'gone 1' "$work/probe.txt" || fail "the library was still loaded after the unload"
grep -qx 'bind-udp 0' "$work/probe.txt" || fail "the channel's port was still taken after the unload"
grep -qx 'reload 0' "$work/probe.txt" || fail "the reload did not open the channel again"
grep -qx 'alive 15000' "$work/probe.txt" || fail "the probe did not live 15 s on"
tr -d '\r' <"$work/zeltcp.txt" >"$work/protocol.txt" 2>/dev/null || fail "no protocol file"
grep -q 'CANext_Init' "$work/protocol.txt" || fail "the reload wrote no protocol file"
grep -q 'CANext_Send_Msg' "$work/protocol.txt" && fail "the protocol file is the first load's, not a new one"
echo "unload during an unanswered look-up ($mode): unload $ms ms, reload 0, alive 15 s later"

# Nothing grows per look-up or per load: rounds with a look-up given up in each, side by side,
# stay near the counts of the first round, and end there once the resolver's time-out (10 s)
# and the system's idle threads have passed. Under Wine, which does not call a look-up off, each
# load's look-up keeps a thread of the system until it ends: there the load/unload rounds with a
# channel are held to their end only.
rounds() {  # name, UDP port, then the probe's call and options
  local name=$1 port=$2; shift 2
  mkdir -p "$work/$name"
  sed "s/^UDP_LISTENING_PORT=.*/UDP_LISTENING_PORT=$port/" "$work/zeltcp.ini" >"$work/$name/zeltcp.ini"
  (cd "$work/$name" && run 120 "$probe" "$(path "$library")" "$@" --counts --settle 18000 >probe.out 2>probe.err)
}
rounds open-close 47124 CANext_Exit - --send --hold 400 --rounds 40 &
pids+=($!)
rounds load-unload 47125 unload - --send --hold 400 --rounds 20 &
pids+=($!)
rounds load-unload-idle 47126 unload - --no-open --hold 100 --rounds 20 &
pids+=($!)
wait "${pids[@]: -3}" || true
for name in open-close load-unload load-unload-idle; do
  out=$work/$name/probe.txt
  tr -d '\r' <"$work/$name/probe.out" | sed -nE 's/^(counts|settled) threads=([0-9]+) handles=([0-9]+)$/\1 \2 \3/p' >"$out"
  grep -q '^settled ' "$out" || fail "$name: the rounds did not end"
  read -r _ t0 h0 < <(head -1 "$out")
  read -r _ t1 h1 < <(grep '^settled ' "$out")
  tmax=$(cut -d' ' -f2 "$out" | sort -n | tail -1) hmax=$(cut -d' ' -f3 "$out" | sort -n | tail -1)
  echo "$name: threads $t0 in the first round, at most $tmax, $t1 settled; handles $h0, at most $hmax, $h1 settled"
  if [ "$mode" = native ] || [ "$name" != load-unload ]; then
    [ "$tmax" -le $((t0 + 3)) ] && [ "$hmax" -le $((h0 + 8)) ] || fail "$name: grew from the first round's counts"
  fi
  [ "$t1" -le $((t0 + 1)) ] && [ "$h1" -le $((h0 + 2)) ] || fail "$name: did not settle at the first round's counts"
done
cleanup
exit 0
