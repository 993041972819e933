#!/usr/bin/env bash
# Runs a command inside a network namespace of its own and removes the
# namespace on every exit. The namespace has loopback up and a veth pair
# (10.77.0.1 and 10.77.0.2, nothing routed out), so that media between two
# endpoints of one test has a non-loopback path of its own: libnice leaves
# loopback out while another interface exists, and test traffic must never
# use the machine's outward address.
#   tests/support/netns/run.sh COMMAND [ARGS...]
# Inside, QUILLO_TEST_NETNS names the namespace; media tests refuse to run
# without it. When the namespace cannot be made the run fails; it is never
# skipped.
set -uo pipefail

if [ $# -eq 0 ]; then
  echo "usage: tests/support/netns/run.sh COMMAND [ARGS...]" >&2
  exit 2
fi

fail() {
  echo "netns: cannot make the test network namespace: $1" >&2
  echo "netns: media tests need root (or CAP_SYS_ADMIN) and iproute2 ('ip netns')" >&2
  exit 1
}

command -v ip >/dev/null 2>&1 || fail "the ip command (iproute2) is missing"

name="quillo-test-$$-$RANDOM"
made=0
cleanup() {
  if [ "$made" = 1 ]; then
    ip netns del "$name" >/dev/null 2>&1 || true
    made=0
  fi
}
trap cleanup EXIT
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM
trap 'cleanup; exit 129' HUP

ip netns add "$name" 2>/dev/null || fail "'ip netns add $name' failed"
made=1
ip -n "$name" link set lo up || fail "loopback cannot be brought up"
ip -n "$name" link add quillo-a type veth peer name quillo-b || fail "the veth pair cannot be made"
ip -n "$name" addr add 10.77.0.1/24 dev quillo-a || fail "10.77.0.1 cannot be set"
ip -n "$name" addr add 10.77.0.2/24 dev quillo-b || fail "10.77.0.2 cannot be set"
ip -n "$name" link set quillo-a up || fail "quillo-a cannot be brought up"
ip -n "$name" link set quillo-b up || fail "quillo-b cannot be brought up"
# Link-local IPv6 on the pair adds candidates and nothing else.
for dev in quillo-a quillo-b; do
  ip netns exec "$name" sysctl -qw "net.ipv6.conf.$dev.disable_ipv6=1" >/dev/null 2>&1 || true
done

# Not exec: the trap removes the namespace once the command ends.
ip netns exec "$name" env QUILLO_TEST_NETNS="$name" "$@"
status=$?
exit "$status"
