#!/usr/bin/env bash
# The Lumesh search of the Windows build under Wine, with its real broadcast, inside network
# namespaces of this test: the PC in one, the fake device in the other, joined by three veth
# pairs (the PC has one address on each). Wine's sockets are made by its wineserver, so each side gets a prefix of its
# own (a copy of the build's prefix, its programs shared by hard links) whose wineserver is
# started inside that side's namespace and checked to be there before anything is sent.
# With the setup dialog's test program given as well, its Lumesh cases then run in the PC's
# namespace too, on an Xvfb of its own there: the real library's dialog searches and shows the
# device, then a device that floods the tree.
#   lumesh_wine_netns.sh <zellumesh_probe.exe> <zellumesh_fake.exe> <build folder> [<setup gui tests.exe>]
# Exit 0 passed, 1 failed, 77 skipped (no privilege for namespaces, or no Wine prefix yet).
set -uo pipefail
probe=$1 fake=$2 build=$3 setup_gui=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
cmake_dir=$(cd "$here/../../../../cmake" && pwd)
source "$cmake_dir/wineprefix.sh"
run_wine=$cmake_dir/wine64-run.sh
source_prefix=${WINEPREFIX:-$build/wineprefix}
port=5588
stem=zellumesh-$$-w
host=$stem-h
device=$stem-d
work=$(mktemp -d /tmp/zellumesh-wine-XXXXXX)
servers=()
xvfb_pid=

skip() { echo "skipped: $*"; cleanup; exit 77; }
fail() { echo "FAILED: $*"; for f in "$work"/*.out "$work"/*.err; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done; cleanup; exit 1; }

cleanup() {
  trap - EXIT
  # Each copy's programs through its wineserver, before the servers and the display go.
  for p in host device; do remove_prefix "$work/$p-prefix"; done
  for pid in "${servers[@]}" $xvfb_pid; do
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  done
  ip netns del "$host" 2>/dev/null
  ip netns del "$device" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Namespaces that earlier runs left behind, their process gone.
for name in $(ls /run/netns 2>/dev/null | grep '^zellumesh-'); do
  pid=${name#zellumesh-}; pid=${pid%%-*}
  [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && ip netns del "$name" 2>/dev/null
done

[ -f "$source_prefix/system.reg" ] || skip "no Wine prefix at $source_prefix (wineboot --init makes it)"
command -v ip >/dev/null || skip "the ip program is not installed"
err=$(ip netns add "$host" 2>&1) || skip "cannot make a network namespace (needs root): $err"
ip netns add "$device" || fail "second namespace"
# Three links, one address of the PC on each (Wine sends a broadcast from the interface of the
# address a socket is bound to, with that interface's first address).
for n in 1 2 3; do
  ip -n "$host" link add vh$n type veth peer name vd$n netns "$device" || fail "veth pair $n"
  ip -n "$host" addr add 198.18.$n.1/24 dev vh$n || fail "address 198.18.$n.1"
  ip -n "$device" addr add 198.18.$n.9/24 dev vd$n || fail "address 198.18.$n.9"
  ip -n "$host" link set vh$n up && ip -n "$device" link set vd$n up || fail "veth $n up"
done
for ns in "$host" "$device"; do ip -n "$ns" link set lo up || fail "lo up"; done

# A prefix per side (wineprefix.sh).
for side in host device; do
  ns=${!side}
  prefix=$work/$side-prefix
  copy_prefix "$source_prefix" "$prefix" || fail "copy of the Wine prefix"
  # The wineserver must be listening and inside the namespace before any program of it runs.
  pid=$(start_server_in "$ns" "$prefix" "$work/$side-server.out") ||
    fail "the $side wineserver did not start inside its namespace: nothing was sent"
  servers+=($pid)
done

# The PC's side shows windows on a display of its own inside its namespace, from its first
# program on (Wine's desktop process lives on the display the first one found).
host_display=${DISPLAY:-}
if [ -n "$setup_gui" ]; then
  ip netns exec "$host" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.err" &
  xvfb_pid=$!
  for _ in $(seq 200); do grep -q '^[0-9]' "$work/display" 2>/dev/null && break; sleep 0.05; done
  grep -q '^[0-9]' "$work/display" || fail "no Xvfb in the PC's namespace"
  host_display=:$(head -n 1 "$work/display")
fi

# The device answers each request once; its output tells where the requests came from.
WINEPREFIX=$work/device-prefix ip netns exec "$device" timeout 180 "$run_wine" "$fake" --port $port \
  --reply 'MeetMeReply\nClient_ID LM-4711\nClient_Name Fake box\nAPP:ctl v1.2 5020 tcp\nAPP:11 canif 5020 x v1.0 can\n' \
  --lifetime 150000 \
  >"$work/fake.out" 2>"$work/fake.err" &
fake_pid=$!
for _ in $(seq 1200); do grep -q '^ready' "$work/fake.out" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready' "$work/fake.out" || fail "the fake device did not start"

WINEPREFIX=$work/host-prefix DISPLAY=$host_display ip netns exec "$host" timeout 180 "$run_wine" "$probe" --port $port --timeout 2000 \
  --require 198.18.1.1,198.18.2.1,198.18.3.1 >"$work/probe.out" 2>"$work/probe.err"
rc=$?
tr -d '\r' <"$work/probe.out" >"$work/probe.txt"
tr -d '\r' <"$work/fake.out" >"$work/fake.txt"
[ $rc -eq 0 ] || fail "the probe ended with $rc"

expect() {  # file, pattern of the lines to compare, the lines expected in this order
  local got; got=$(grep -E "$2" "$1")
  [ "$got" = "$3" ] || fail "$1: expected
$3
got
$got"
}
ms=$(sed -n 's/^result 0 count 3 ms \([0-9]*\)$/\1/p' "$work/probe.txt")
[ -n "$ms" ] || fail "the search did not find the device three times"
[ "$ms" -ge 1990 ] || fail "the search ended $ms ms after its start, before one time-out"
expect "$work/probe.txt" '^answer' "answer 0 ip 198.18.1.9 id LM-4711 apps 2 port 5020
answer 1 ip 198.18.2.9 id LM-4711 apps 2 port 5020
answer 2 ip 198.18.3.9 id LM-4711 apps 2 port 5020"
expect "$work/fake.txt" '^request' 'request 198.18.1.1 MeetMe\n
request 198.18.2.1 MeetMe\n
request 198.18.3.1 MeetMe\n'
echo "lumesh under Wine in namespaces: $(grep '^local' "$work/probe.txt"), search took $ms ms"
passed=1
if [ -n "$setup_gui" ]; then
  # The dialog's case checks the addresses itself before it searches.
  WINEPREFIX=$work/host-prefix DISPLAY=$host_display ZELTCP_NETNS_ADDRESSES=198.18.1.1,198.18.2.1,198.18.3.1 \
    ip netns exec "$host" timeout 240 "$run_wine" --display "$setup_gui" --gtest_color=no \
    --gtest_filter=SetupGui.LumeshScanInsideANamespace >"$work/setup.out" 2>"$work/setup.err"
  rc=$?
  tr -d '\r' <"$work/setup.out" >"$work/setup.txt"
  [ $rc -eq 0 ] || fail "the setup dialog's Lumesh case ended with $rc"
  grep -q '^\[  PASSED  \] 1 test' "$work/setup.txt" || fail "the setup dialog's Lumesh case did not pass"
  grep -q 'SKIPPED' "$work/setup.txt" && fail "the setup dialog's Lumesh case was skipped"
  tr -d '\r' <"$work/fake.out" >"$work/fake.txt"
  expect "$work/fake.txt" '^request' 'request 198.18.1.1 MeetMe\n
request 198.18.2.1 MeetMe\n
request 198.18.3.1 MeetMe\n
request 198.18.1.1 MeetMe\n
request 198.18.2.1 MeetMe\n
request 198.18.3.1 MeetMe\n'
  echo "the setup dialog's Lumesh search under Wine in namespaces passed"
  passed=2

  # A flood: a device that answers each request with 2000 applications to show (a request
  # after the other, so that the large answers do not overrun the PC's receive buffer).
  kill "$fake_pid" 2>/dev/null; wait "$fake_pid" 2>/dev/null
  { printf 'MeetMeReply\nClient_ID LM-4711\nClient_Name Fake box\n'
    for _ in $(seq 2000); do printf 'APP:11 canif 5020 x v1.0 can\n'; done; } >"$work/flood.txt"
  WINEPREFIX=$work/device-prefix ip netns exec "$device" timeout 180 "$run_wine" "$fake" --port $port \
    --reply-file "Z:$work/flood.txt" --delay 200 --lifetime 150000 >"$work/flood-fake.out" 2>"$work/flood-fake.err" &
  fake_pid=$!
  for _ in $(seq 1200); do grep -q '^ready' "$work/flood-fake.out" 2>/dev/null && break; sleep 0.1; done
  grep -q '^ready' "$work/flood-fake.out" || fail "the flooding fake device did not start"
  WINEPREFIX=$work/host-prefix DISPLAY=$host_display ZELTCP_NETNS_ADDRESSES=198.18.1.1,198.18.2.1,198.18.3.1 \
    ip netns exec "$host" timeout 240 "$run_wine" --display "$setup_gui" --gtest_color=no \
    --gtest_filter=SetupGui.LumeshFloodInsideANamespace >"$work/flood.out" 2>"$work/flood.err"
  rc=$?
  tr -d '\r' <"$work/flood.out" >"$work/flood-setup.txt"
  [ $rc -eq 0 ] || fail "the setup dialog's Lumesh flood case ended with $rc"
  grep -q '^\[  PASSED  \] 1 test' "$work/flood-setup.txt" || fail "the setup dialog's Lumesh flood case did not pass"
  grep -q 'SKIPPED' "$work/flood-setup.txt" && fail "the setup dialog's Lumesh flood case was skipped"
  tr -d '\r' <"$work/flood-fake.out" >"$work/flood-fake.txt"
  expect "$work/flood-fake.txt" '^request' 'request 198.18.1.1 MeetMe\n
request 198.18.2.1 MeetMe\n
request 198.18.3.1 MeetMe\n'
  echo "the setup dialog's Lumesh flood under Wine in namespaces passed: $(grep '^lumesh flood' "$work/flood-setup.txt")"
  passed=3
fi
kill "$fake_pid" 2>/dev/null; wait "$fake_pid" 2>/dev/null
echo "$passed passed, 0 failed"
cleanup
exit 0
