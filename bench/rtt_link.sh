#!/bin/bash
# The door's answers over a TCP link with a round trip of 2 x DELAY_MS (50 ms by default):
# key to first byte and to last byte of the menu redraw (R) and of picture 1 with its
# return prompt (A), in ms and in round trips, for the door now, optionally an older door
# binary, and the blocking echo baseline answering with one write of the same bytes.
#
#   sudo bench/rtt_link.sh [BUILD_DIR]        (default: build)
#   OLD_COMMIT=60747d5 bench/rtt_link.sh      (also the door of that commit, built in a
#                                              scratch git worktree under /tmp)
#   OLD_DOOR=/path/to/old/build/tallymo OLD_DOOR_DIR=/path/to/old/door bench/rtt_link.sh
#   SAMPLES=20 DELAY_MS=25 bench/rtt_link.sh
#
# Needs root, iproute2, vde-switch and vde-wirefilter (this kernel has no netem): three
# network namespaces of its own, caller - link - door. In the link namespace the caller's
# veth is bridged with tap "tc", the door's veth with tap "td"; a vde hub holds td, and
# wirefilter plugs tc into the hub, delaying each direction. Everything it starts, and the
# namespaces, go away on any exit.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
delay=${DELAY_MS:-25}
samples=${SAMPLES:-20}
tool=$build/bench/rtt_link
door=$build/tallymo
baseline=$build/bench/echo_baseline

[ "$(id -u)" = 0 ] || { echo "rtt_link.sh: needs root (network namespaces)" >&2; exit 2; }
for need in ip vde_switch wirefilter "$tool" "$door" "$baseline"; do
  command -v "$need" >/dev/null ||
    { echo "rtt_link.sh: $need missing (apt-get install vde-switch vde-wirefilter; build first)" >&2; exit 2; }
done

tag=tmrtt$$
ns_caller=$tag-caller ns_link=$tag-link ns_door=$tag-door
work=$(mktemp -d /tmp/tallymo-rtt-XXXXXX)

old_tree=
cleanup() {
  set +e
  [ -n "$old_tree" ] && git -C "$here" worktree remove --force "$old_tree" 2>/dev/null
  [ -s "$work/filter.pid" ] && kill -- "-$(cat "$work/filter.pid")" 2>/dev/null
  [ -s "$work/switch.pid" ] && kill "$(cat "$work/switch.pid")" 2>/dev/null
  jobs -p | while read -r pid; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  for ns in "$ns_caller" "$ns_link" "$ns_door"; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

nsx() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

for ns in "$ns_caller" "$ns_link" "$ns_door"; do ip netns add "$ns"; nsx "$ns" ip link set lo up; done
for side in c d; do
  ip link add "$tag$side" type veth peer name "${tag}l$side"
  ip link set "${tag}l$side" netns "$ns_link"
  nsx "$ns_link" ip link set "${tag}l$side" name v$side
done
ip link set "${tag}c" netns "$ns_caller"
ip link set "${tag}d" netns "$ns_door"
nsx "$ns_caller" ip link set "${tag}c" name eth0
nsx "$ns_door" ip link set "${tag}d" name eth0
nsx "$ns_caller" ip addr add 10.231.0.1/24 dev eth0
nsx "$ns_door" ip addr add 10.231.0.2/24 dev eth0
nsx "$ns_caller" ip link set eth0 up
nsx "$ns_door" ip link set eth0 up
for side in c d; do
  nsx "$ns_link" ip tuntap add t$side mode tap
  nsx "$ns_link" ip link add lan$side type bridge
  nsx "$ns_link" ip link set v$side master lan$side
  nsx "$ns_link" ip link set t$side master lan$side
  for dev in v$side t$side lan$side; do nsx "$ns_link" ip link set "$dev" up; done
done
nsx "$ns_link" vde_switch --daemon --hub --tap td --sock "$work/hub" --pidfile "$work/switch.pid" \
  </dev/null >"$work/switch.log" 2>&1
for _ in $(seq 50); do [ -S "$work/hub/ctl" ] && break; sleep 0.1; done
# wirefilter reads commands from its standard input, so it gets one that stays open. Its
# shell leads a process group of its own (setsid), ended whole on exit.
nsx "$ns_link" setsid -f sh -c "echo \$\$ >'$work/filter.pid'; sleep infinity |
  exec wirefilter -v '$work/hub:tap://tc' -d $delay" </dev/null >"$work/filter.log" 2>&1
# Static neighbours: no ARP round trip inside a timed key.
mac() { nsx "$1" cat /sys/class/net/eth0/address; }
nsx "$ns_caller" ip neigh add 10.231.0.2 lladdr "$(mac "$ns_door")" dev eth0 nud permanent
nsx "$ns_door" ip neigh add 10.231.0.1 lladdr "$(mac "$ns_caller")" dev eth0 nud permanent

# One run: a server in the door's namespace, the caller in the caller's.
if [ -n "${OLD_COMMIT:-}" ]; then
  old_tree=$work/old-tree
  git -C "$here" worktree add --detach "$old_tree" "$OLD_COMMIT" >/dev/null
  echo "building tallymo at $OLD_COMMIT ..." >&2
  cmake -S "$old_tree" -B "$old_tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/old.log" 2>&1
  cmake --build "$old_tree/build" -j4 --target tallymo >>"$work/old.log" 2>&1 ||
    { cat "$work/old.log" >&2; exit 1; }
  OLD_DOOR=$old_tree/build/tallymo OLD_DOOR_DIR=$old_tree/door
fi

port=7000
run() {
  local label=$1 serve=$2 call=$3
  port=$((port + 1))
  # shellcheck disable=SC2086
  nsx "$ns_door" "$tool" serve --port $port $serve 2>>"$work/serve.log" &
  local server=$!
  # shellcheck disable=SC2086
  if ! nsx "$ns_caller" "$tool" call --host 10.231.0.2 --port $port --label "$label" \
      --samples "$samples" $call; then
    echo "rtt_link.sh: $label failed; server said:" >&2
    cat "$work/serve.log" >&2
    exit 1
  fi
  wait "$server" || true
}

echo "link: ${delay} ms each way; $samples timed answers per key; ms are medians"
echo "rtt: TCP connect (SYN to SYN-ACK), ms; srtt: the kernel's smoothed round trip;"
echo "first/last: key to first/last byte of the whole answer, ms and in connect round trips;"
echo "lastMax: the slowest last byte, ms"
printf '%-12s %-3s %6s %6s %6s %8s %8s %8s %6s %6s %3s\n' who key rtt srtt bytes first last \
  lastMax firstRT lastRT n
mkdir "$work/now" "$work/old"
run "door now" "--program $door --door-dir $here/door" "--door-dir $here/door --save $work/now"
if [ -n "${OLD_DOOR:-}" ]; then
  old_dir=${OLD_DOOR_DIR:-$here/door}
  run "door before" "--program $OLD_DOOR --door-dir $old_dir" "--door-dir $old_dir --save $work/old"
fi
run "baseline" "--program $baseline --file $work/now/redraw.bin" \
  "--file $work/now/redraw.bin --key R"
run "baseline" "--program $baseline --file $work/now/picture.bin" \
  "--file $work/now/picture.bin --key A"
