"""ovilen as OCRmyPDF's OCR engine:

    ocrmypdf --plugin ovilen.ocrmypdf -l jpn in.pdf out.pdf

Each page image OCRmyPDF hands over is read by `ovilen read`; the text
layer is an invisible glyph over each character's box, in reading order
(vertical columns right to left). The ovilen command is --ovilen-command,
else OVILEN_COMMAND, else the one installed with the library or on PATH.

OCRmyPDF 14's built-in Tesseract plugin is blocked, so Tesseract is never
run, not even for its version. (ocrmypdf.ocr() of the Python API does not
call the hook that blocks it, so there OCRmyPDF still asks tesseract for
its version; nothing else goes to Tesseract.)
"""
import json
import math
import shutil
from pathlib import Path

from ocrmypdf import OcrEngine, OrientationConfidence, hookimpl
from ocrmypdf.exceptions import BadArgsError, InputFileError, MissingDependencyError, SubprocessOutputError
from PIL import Image

from . import __version__, _library
from .recognizer import CommandError, find_command, run_command
from .text_pdf import write_text_pdf

LANGUAGES = frozenset({"jpn", "jpn_vert", "eng"})
TESSERACT_PLUGIN = "ocrmypdf.builtin_plugins.tesseract_ocr"
# Lines shorter than this tell too little of the page's skew: the boxes of
# two or three characters of mixed heights tilt by their own shapes.
_MIN_SKEW_CHARACTERS = 4


@hookimpl
def initialize(plugin_manager):
    plugin_manager.set_blocked(TESSERACT_PLUGIN)


@hookimpl
def add_options(parser):
    group = parser.add_argument_group("ovilen", "The ovilen OCR engine")
    group.add_argument("--ovilen-command", metavar="PATH",
                       help="the ovilen command (default: OVILEN_COMMAND, else the one installed "
                            "with the library, else ovilen on PATH)")


@hookimpl
def check_options(options):
    options.ovilen_command = str(_resolve_command(options.ovilen_command))
    if options.pdf_renderer.startswith("hocr"):
        # Its text layer is set in Helvetica, which has no Japanese: every
        # character comes out as a black square in a font the page lacks.
        raise BadArgsError("OCRmyPDF's hocr renderer cannot set Japanese text; leave --pdf-renderer "
                           "at auto or sandwich with ovilen")
    options.pdf_renderer = "sandwich"
    # OCRmyPDF 14 labels its progress bar by Tesseract's timeout whatever
    # the engine; with the Tesseract plugin blocked that option is missing,
    # and any positive value gives the label "OCR".
    vars(options).setdefault("tesseract_timeout", 1.0)


@hookimpl
def get_ocr_engine():
    return OvilenEngine()


def _resolve_command(given):
    """The absolute path of the command to run: given (a path, or a name on
    PATH), else the package's own choice."""
    if not given:
        try:
            given = str(find_command(_installed_library()))
        except FileNotFoundError as error:
            raise MissingDependencyError(str(error)) from error
    found = shutil.which(given)
    if found is None:
        raise MissingDependencyError("the ovilen command %s is not an executable file" % given)
    return Path(found).resolve()


def _installed_library():
    try:
        return _library.find_library()
    except FileNotFoundError:
        return None


def _read(options, *arguments):
    """What `ovilen read ARGUMENTS...` prints; its failure as OCRmyPDF's error."""
    try:
        return run_command([options.ovilen_command, "read", *map(str, arguments)])
    except (CommandError, OSError) as error:
        raise SubprocessOutputError(str(error)) from error


def _read_page(options, image):
    """The page object of `ovilen read --json` for a one-page image."""
    return json.loads(_read(options, "--json", image))


def _page_text(page):
    """The page object's text as `ovilen read` prints it: a line per line
    read, a blank line between blocks."""
    return "\n".join("".join(line["text"] + "\n" for line in block["lines"]) for block in page["blocks"])


def _write_sidecar(options, output_text, text):
    """The sidecar file: text() when OCRmyPDF asks for one, else empty."""
    Path(output_text).write_text(text() if options.sidecar else "", encoding="utf-8")


def _resolution(image):
    with Image.open(image) as picture:
        dpi = picture.info.get("dpi")
    if not dpi or min(dpi) <= 0:
        raise InputFileError("the page image %s carries no resolution" % image)
    return float(dpi[0]), float(dpi[1])


def _fitted_slope(along, across):
    """The least-squares slope of across against along."""
    mean_along, mean_across = sum(along) / len(along), sum(across) / len(across)
    spread = sum((a - mean_along) ** 2 for a in along)
    if spread == 0:
        return 0.0
    return sum((a - mean_along) * (b - mean_across) for a, b in zip(along, across)) / spread


def page_skew_degrees(page):
    """The turn, in degrees counter-clockwise (PIL's sense, which OCRmyPDF
    rotates by), that sets the lines of a page object of `ovilen read
    --json` level: the median over its lines of the slope of their
    characters' centres. The reader straightens the page itself and maps
    the boxes back onto the page as given, so their centres follow its
    skew; 0 for a page without lines long enough to tell."""
    slopes = []
    for block in page["blocks"]:
        vertical = block["direction"] == "vertical"
        for line in block["lines"]:
            boxes = [c["box"] for c in line["characters"]]
            if len(boxes) < _MIN_SKEW_CHARACTERS:
                continue
            xs = [(b[0] + b[2]) / 2 for b in boxes]
            ys = [(b[1] + b[3]) / 2 for b in boxes]
            slopes.append(-_fitted_slope(ys, xs) if vertical else _fitted_slope(xs, ys))
    if not slopes:
        return 0.0
    slopes.sort()
    return math.degrees(math.atan(slopes[len(slopes) // 2]))


class OvilenEngine(OcrEngine):
    """Reads each page image with the `ovilen read` command."""

    @staticmethod
    def version():
        return __version__

    @staticmethod
    def creator_tag(options):
        return "ovilen %s" % __version__

    def __str__(self):
        return "ovilen %s" % __version__

    @staticmethod
    def languages(options):
        return LANGUAGES

    @staticmethod
    def get_orientation(input_file, options):
        # The reader takes every page as upright and cannot tell a page
        # turned by quarter turns.
        return OrientationConfidence(angle=0, confidence=0.0)

    @staticmethod
    def get_deskew(input_file, options):
        return page_skew_degrees(_read_page(options, input_file))

    @staticmethod
    def generate_hocr(input_file, output_hocr, output_text, options):
        Path(output_hocr).write_text(_read(options, "--hocr", input_file), encoding="utf-8")
        _write_sidecar(options, output_text, lambda: _read(options, input_file))

    @staticmethod
    def generate_pdf(input_file, output_pdf, output_text, options):
        # The one place the text layer is made: it goes to the command's own
        # PDF writer once that writes a text-only page in the font OCRmyPDF
        # 14 can graft (one font for all pages, as resource /f-0-0 or /F1).
        page = _read_page(options, input_file)
        write_text_pdf(page, _resolution(input_file), output_pdf)
        _write_sidecar(options, output_text, lambda: _page_text(page))
