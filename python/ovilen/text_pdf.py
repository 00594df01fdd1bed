"""A text-only PDF page from a page that `ovilen read --json` read: every
character an invisible glyph over its box, in reading order, so that a PDF
tool can lay it over the page image (OCRmyPDF's sandwich renderer does).

The font is glyphless (every code draws an empty glyph) with codes that are
the characters' Unicode values and an identity ToUnicode map, so it is the
same for every page and needs no glyph of the reading: OCRmyPDF 14 copies
the font of the first text page it grafts onto every other page, and finds
it only under the resource name /f-0-0 (or /F1).
"""
import functools
import io

import pikepdf
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FONT_KEY = "/f-0-0"
FONT_NAME = "OvilenGlyphless"
_EM = 1000
_POINTS_PER_INCH = 72.0


@functools.lru_cache(maxsize=1)
def _glyphless_truetype():
    """A TrueType font of two empty glyphs one em wide; every code draws the second."""
    builder = FontBuilder(_EM, isTTF=True)
    builder.setupGlyphOrder([".notdef", "blank"])
    builder.setupCharacterMap({0x20: "blank"})
    empty = TTGlyphPen(None).glyph()
    builder.setupGlyf({".notdef": empty, "blank": empty})
    builder.setupHorizontalMetrics({".notdef": (_EM, 0), "blank": (_EM, 0)})
    builder.setupHorizontalHeader(ascent=_EM, descent=0)
    builder.setupNameTable({"familyName": FONT_NAME, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=_EM, sTypoDescender=0, usWinAscent=_EM, usWinDescent=0)
    builder.setupPost()
    out = io.BytesIO()
    builder.save(out)
    return out.getvalue()


def _identity_to_unicode():
    # One range over every code, as Tesseract writes it. The form the CMap
    # rules ask for, a range per high byte (<3000> <30FF> <3000>), comes out
    # of Ghostscript 10.0 (OCRmyPDF's PDF/A pass) mapped wrongly: U+3002 to
    # U+0032, every Japanese character to a Latin one.
    return ("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
            "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n"
            "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n").encode()


def _font(pdf):
    descriptor = pikepdf.Dictionary(
        Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/" + FONT_NAME), Flags=4,
        FontBBox=[0, 0, _EM, _EM], ItalicAngle=0, Ascent=_EM, Descent=0, CapHeight=_EM, StemV=80,
        FontFile2=pdf.make_stream(_glyphless_truetype()))
    every_code_to_blank = b"\x00\x01" * 0x10000
    cid_font = pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name("/" + FONT_NAME),
        CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0),
        FontDescriptor=pdf.make_indirect(descriptor), DW=_EM,
        CIDToGIDMap=pdf.make_stream(every_code_to_blank))
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/" + FONT_NAME),
        Encoding=pikepdf.Name("/Identity-H"), DescendantFonts=[pdf.make_indirect(cid_font)],
        ToUnicode=pdf.make_stream(_identity_to_unicode())))


class _PageSpace:
    """Pixels of the page image (top left origin) to PDF points (bottom left)."""

    def __init__(self, height_px, dpi):
        self.sx = _POINTS_PER_INCH / dpi[0]
        self.sy = _POINTS_PER_INCH / dpi[1]
        self.height_px = height_px

    def x(self, px):
        return px * self.sx

    def y(self, py):
        return (self.height_px - py) * self.sy


def _line_pitch(lines, vertical):
    """The median distance between the centres of neighbouring lines of a
    block, in pixels; 0 for a block of one line."""
    across = 0 if vertical else 1
    centres = [(line["box"][across] + line["box"][across + 2]) / 2 for line in lines]
    gaps = sorted(abs(b - a) for a, b in zip(centres, centres[1:]))
    return gaps[len(gaps) // 2] if gaps else 0


def _band(line, vertical, pitch):
    """The band across a line that its glyphs fill, (baseline, thickness) in
    pixels: as thick as the block's line pitch, centred on the line. Bands
    that abut keep poppler (pdftotext) from taking each column of a vertical
    block for a block of its own and ordering those by the jitter of their
    first characters, which swapped neighbouring columns on a page of
    vertical text with a horizontal caption."""
    left, top, right, bottom = line["box"]
    if vertical:
        thickness = max(right - left, pitch)
        return (left + right - thickness) / 2, thickness
    thickness = max(bottom - top, pitch)
    return (top + bottom + thickness) / 2, thickness


def _runs(characters, vertical):
    """Where each character starts along its line and how far it runs, in
    pixels: up to where the next begins, so that no gap reads as a space;
    the last its own extent."""
    first, last = (1, 3) if vertical else (0, 2)
    starts = [c["box"][first] for c in characters]
    ends = starts[1:] + [characters[-1]["box"][last]]
    return [(start, end - start) for start, end in zip(starts, ends)]


def _line_operators(line, vertical, pitch, space):
    """The line's characters one glyph each over its run. Vertical columns
    are set turned a quarter clockwise, so that text tools take each column
    for one line and order the columns right to left."""
    characters = [c for c in line["characters"] if c["text"]]
    if not characters:
        return []
    baseline, thickness = _band(line, vertical, pitch)
    size = thickness * (space.sx if vertical else space.sy)
    along = space.sy if vertical else space.sx
    operators = [([pikepdf.Name(FONT_KEY), size], pikepdf.Operator("Tf"))]
    for character, (start, run) in zip(characters, _runs(characters, vertical)):
        if vertical:
            matrix = [0, -1, 1, 0, space.x(baseline), space.y(start)]
        else:
            matrix = [1, 0, 0, 1, space.x(start), space.y(baseline)]
        code = character["text"]
        width = max(run * along, 0.01) / len(code)
        operators += [([100.0 * width / size], pikepdf.Operator("Tz")),
                      (matrix, pikepdf.Operator("Tm")),
                      ([pikepdf.String(code.encode("utf-16-be"))], pikepdf.Operator("Tj"))]
    return operators


def write_text_pdf(page, dpi, output_pdf):
    """Writes output_pdf: one page the size of the image that `page` (one
    page object of `ovilen read --json`) was read from at dpi (x, y), with
    no visible content and the reading as invisible text."""
    space = _PageSpace(page["height"], dpi)
    pdf = pikepdf.Pdf.new()
    pdf.add_blank_page(page_size=(space.x(page["width"]), page["height"] * space.sy))
    operators = [([], pikepdf.Operator("BT")), ([3], pikepdf.Operator("Tr"))]
    for block in page["blocks"]:
        vertical = block["direction"] == "vertical"
        pitch = _line_pitch(block["lines"], vertical)
        for line in block["lines"]:
            operators += _line_operators(line, vertical, pitch, space)
    operators.append(([], pikepdf.Operator("ET")))
    sheet = pdf.pages[0]
    sheet.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary({FONT_KEY: _font(pdf)}))
    sheet.Contents = pdf.make_stream(pikepdf.unparse_content_stream(operators))
    pdf.save(output_pdf)
