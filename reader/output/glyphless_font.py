"""Writes the searchable PDF's font as a C++ source: a TrueType font with a
glyph for each code point of the Basic Multilingual Plane (from U+0020,
without the surrogates), none with an outline, each one em wide.

The text layer is invisible, so it needs no shapes, only a glyph of its own
for each character, which the ToUnicode map names. Its subset in a PDF
costs about 20 bytes a character used, where one of IPAGothic's real
glyphs costs about 230 (600 characters: 12 KB against 140 KB).

  glyphless_font.py OUT.cpp"""
import io
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 1000
# Ascent and descent of the ideographic em box, as Japanese fonts set it:
# a character's box is the em box, with the baseline 0.12 em above its foot.
ASCENT, DESCENT = 880, -120


def font_bytes():
    codes = [code for code in range(0x20, 0xFFFE) if not 0xD800 <= code <= 0xDFFF]
    names = [".notdef"] + ["u%04X" % code for code in codes]
    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({code: name for code, name in zip(codes, names[1:])})
    empty = TTGlyphPen(None).glyph()
    builder.setupGlyf({name: empty for name in names})
    builder.setupHorizontalMetrics({name: (UNITS_PER_EM, 0) for name in names})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    builder.setupNameTable({"familyName": "OvilenGlyphless", "styleName": "Regular", "psName": "OvilenGlyphless"})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    builder.setupPost(keepGlyphNames=False)
    data = io.BytesIO()
    builder.save(data)
    return data.getvalue()


def main():
    data = font_bytes()
    rows = [",".join(str(byte) for byte in data[k : k + 40]) for k in range(0, len(data), 40)]
    with open(sys.argv[1], "w") as source:
        source.write('#include "output/glyphless_font.h"\n\n')
        source.write("const unsigned char kGlyphlessFont[] = {\n%s};\n" % ",\n".join(rows))
        source.write("const unsigned int kGlyphlessFontSize = %d;\n" % len(data))


if __name__ == "__main__":
    main()
