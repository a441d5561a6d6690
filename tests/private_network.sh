#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs a test program in namespaces of its own: a network with only a
# loopback interface, so the tests' servers may take port 80 on any
# 127.0.0.x without being root and without meeting whatever else holds those
# ports on the machine; and a private, empty /tmp (a tmpfs that goes with the
# namespace), so nothing a test or a program it starts puts in /tmp (Qt's
# runtime directory, aria2's downloads, an X server's socket, lock file and
# keymaps) can meet what another user planted there or outlive the test.
# The network's lo also holds a "public" (203.0.113.10, a documentation
# address) and two private (10.77.0.10, 10.77.0.11) addresses, which exist
# only there: no packet to them can leave the machine.
# A checkout or build under /tmp itself is brought into the private /tmp.
# ctest starts every test binary through this script.
#   private_network.sh [--x11] PROGRAM [ARGS...]
# --x11 also makes /tmp/.X11-unix, for an X server that the test starts.
#
# Root gets them with plain unshare and stays root with every user id there
# (a test gives files to other users, as a second user on the machine would
# own them); an ordinary user, or root where plain unshare is refused, gets
# them through a user namespace in which it is root (unshare --user
# --map-root-user), where only its own id exists. If neither works the test
# fails: these tests are never skipped.
set -eu

x11=false
if [ "${1:-}" = "--x11" ]; then x11=true; shift; fi

# Inside: bring loopback up (a new namespace starts with it down), give the
# test its own /tmp and runtime directory, then run.
inside='
  PATH=$PATH:/usr/sbin:/sbin
  ip link set lo up || { echo "private_network: cannot bring lo up" >&2; exit 97; }
  # A documentation address to stand for a public host, and two private
  # ones, on lo: in this namespace no packet to them can leave the machine.
  for a in 203.0.113.10 10.77.0.10 10.77.0.11; do
    ip addr add "$a/32" dev lo || { echo "private_network: cannot add $a to lo" >&2; exit 97; }
  done
  # The shared /tmp stays reachable through descriptor 9 until the test runs,
  # for a checkout or build that lives there.
  exec 9</tmp || exit 97
  mount -t tmpfs -o mode=1777,size=512m kestrane-test-tmp /tmp || { echo "private_network: cannot mount a private /tmp" >&2; exit 97; }
  if [ "$1" = true ]; then mkdir -m 1777 /tmp/.X11-unix || exit 97; fi
  shift
  # A checkout cloned into /tmp: the directory the test runs in, its program
  # and the files named on its command line are brought back, each by the
  # top directory under /tmp that holds it, and nothing else of the shared /tmp.
  keep() {
    case "$1" in /tmp/?*) ;; *) return 0 ;; esac
    top=${1#/tmp/}
    top=${top%%/*}
    if [ -e "/tmp/$top" ] || [ ! -d "/proc/self/fd/9/$top" ]; then return 0; fi
    mkdir "/tmp/$top" && mount --no-canonicalize --bind "/proc/self/fd/9/$top" "/tmp/$top" ||
      { echo "private_network: cannot bring /tmp/$top into the private /tmp" >&2; exit 97; }
  }
  keep "$PWD"
  for arg in "$@"; do keep "$arg"; done
  exec 9<&-
  unset TMPDIR
  XDG_RUNTIME_DIR=$(mktemp -d) || exit 97
  export XDG_RUNTIME_DIR
  exec "$@"'

namespaces="--net --mount"
# shellcheck disable=SC2086
if [ "$(id -u)" -eq 0 ] && unshare $namespaces true 2>/dev/null; then
  exec unshare $namespaces sh -c "$inside" private-network "$x11" "$@"
elif unshare --user --map-root-user $namespaces true 2>/dev/null; then
  exec unshare --user --map-root-user $namespaces sh -c "$inside" private-network "$x11" "$@"
fi
echo "private_network: cannot make namespaces here (user namespaces disabled?" \
     "see kernel.unprivileged_userns_clone / user.max_user_namespaces)" >&2
exit 97
