#!/bin/sh
# Installs the benchmark's peer solvers, the plotter and valgrind from Debian's packages when a
# command is missing. Run as root (or through sudo); does nothing when all are there.
set -e
missing=""
need() { command -v "$1" >/dev/null 2>&1 || missing="$missing $2"; }
need glpsol glpk-utils
need cbc coinor-cbc
need lp_solve lp-solve
need minisat+ minisat+
need symphony coinor-symphony
/usr/bin/python3 -c "import scipy.optimize" >/dev/null 2>&1 || missing="$missing python3-scipy"
need gnuplot gnuplot-nox
need valgrind valgrind
need python3 python3
if [ -n "$missing" ]; then
    echo "bench/install.sh: installing$missing"
    apt-get install -y $missing || { apt-get update && apt-get install -y $missing; }
fi
