// The searchable PDF's font, made by glyphless_font.py when the reader is
// built: a glyph without outline for each character of the Basic
// Multilingual Plane.
#pragma once

extern const unsigned char kGlyphlessFont[];
extern const unsigned int kGlyphlessFontSize;
