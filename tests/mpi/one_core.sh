#!/bin/sh
# Runs the command on one core: the first that this process may run on. Under it, the
# processes of an MPI test outnumber their cores, and every wait takes the path that
# gives the core away between polls.
core=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
exec taskset -c "$core" "$@"
