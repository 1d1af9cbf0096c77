#!/bin/sh
# in_loopback_namespace.sh PROGRAM [ARGS...] - runs PROGRAM in a new network
# namespace whose only interface is loopback, brought up first. As root the
# namespace is made directly; otherwise inside a user namespace (-r).
if [ "$(id -u)" = 0 ]; then flags=--net; else flags=-rn; fi
exec unshare $flags sh -c 'ip link set lo up && exec "$@"' sh "$@"
