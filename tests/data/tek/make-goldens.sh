#!/bin/sh
# Makes the 4010 golden pictures again: the streams from gnuplot and plotutils, and what
# `kestrel render --tek` draws of them (PBM, compared bit for bit by the tests, and PNG to look
# at). Run it only for a change that is meant to alter the pictures, and look at the PNGs
# before committing them.
#   tests/data/tek/make-goldens.sh build/kestrel
set -eu
kestrel=$(realpath "$1")
cd "$(dirname "$0")"
gnuplot -e "set term tek40xx; set output 'gnuplot_sin.tek'; set title 'sin(x) and cos(x)';
            plot [-10:10] sin(x), cos(x)"
printf '0 0\n1 1\n2 4\n3 9\n4 16\n5 25\n' | graph -T tek -X x -Y 'x squared' > plotutils_square.tek
for stream in gnuplot_sin plotutils_square; do
    "$kestrel" render --tek "$stream.tek" -o "$stream.pbm" -o "$stream.png"
done
