#!/bin/sh
# The Python module used as a user would: installed into a temporary prefix
# with the library (found beside it), and pip-installed from a copy of the
# source folder into a venv, offline (found through pkg-config). Each must
# recognise a character from outside the source tree.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
/usr/bin/python3 -c "from PIL import Image, ImageDraw, ImageFont
font = ImageFont.truetype('/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf', 48)
picture = Image.new('L', (60, 60), 255)
ImageDraw.Draw(picture).text((6, 4), '東', font=font, fill=0)
picture.save('$work/x.png')"
cd "$work"
check='import ovilen; r = ovilen.Recognizer().recognize("x.png"); print(r); assert r.candidates[0].character == "東"'

PYTHONPATH=$prefix/lib/python3/dist-packages /usr/bin/python3 -c "$check"

cp -r "$source/python" "$work/python"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-build-isolation --no-index ./python
PKG_CONFIG_PATH=$prefix/lib/pkgconfig "$work/venv/bin/python" -c "$check"
