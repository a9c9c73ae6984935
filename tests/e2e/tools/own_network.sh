#!/bin/sh
# Runs a command in a network namespace of its own, with only loopback, up: a
# test can then hold any loopback port (80 included) and nothing of it is seen
# outside. Needs the right to make namespaces (root, as the test machines run).
exec unshare --net sh -c 'ip link set lo up && exec "$@"' own_network "$@"
