#!/bin/sh
# Installs the build into a temporary prefix and builds a C program outside
# the tree against it, once through pkg-config and once through
# find_package(ovilen); each must give the installed command's answer for a
# rendered character.
#   install_test.sh BUILD_DIR RENDER_PROGRAM FONT
set -eu
build=$1
render=$2
font=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
# The page reader's language model and Latin recogniser lie beside the model files.
[ ! -f "$build/jpchars.lm" ] || [ -f "$prefix/lib/ovilen/jpchars.lm" ]
[ ! -f "$build/latin.dat" ] || [ -f "$prefix/lib/ovilen/latin.dat" ]
"$render" --font "$font" --size 48 --out "$work/samples" 東
sample=$work/samples/U+6771.pbm
# The installed command finds the installed model by itself.
expected=$("$prefix/bin/ovilen" recognize --json "$sample" | sed -n 's/.*"candidates":\[{"char":"[^"]*","code":\([0-9]*\).*/\1/p')
expected=$(printf 'U+%04X' "$expected")
echo "installed command: $expected"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
cc -Wall -Wextra -Werror -o "$work/by-pkg-config" "$here/consumer/recognize.c" $(pkg-config --cflags --libs ovilen)
answer=$("$work/by-pkg-config" "$sample")
echo "pkg-config program: $answer"
[ "$answer" = "$expected" ]

cmake -S "$here/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
answer=$("$work/consumer/recognize" "$sample")
echo "find_package program: $answer"
[ "$answer" = "$expected" ]
