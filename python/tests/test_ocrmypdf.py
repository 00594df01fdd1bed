"""ovilen as OCRmyPDF's engine: Debian's ocrmypdf run on a scanned PDF made
here from pages set in the evaluation faces, its text layer read back with
pdftotext, with a tesseract on PATH that fails whatever it is asked."""
import difflib
import json
import os
import subprocess
from argparse import Namespace

import img2pdf
import pikepdf
import pytest
from ocrmypdf.exceptions import ExitCode
from ocrmypdf.hocrtransform import HocrTransform
from PIL import Image, ImageDraw, ImageFont

import ovilen
from ovilen.ocrmypdf import OvilenEngine

GOTHIC = "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf"
MINCHO = "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf"
DPI = 300
HORIZONTAL_LINES = [
    "今朝は駅前の小さな店で温かいお茶を買い、",
    "川沿いの道を歩いて図書館へ向かった。雨上",
    "がりの空は明るく、木々の葉が光っていた。",
    "午後には友人と会い、新しい本の話をしなが",
    "ら夕方まで過ごした。",
]
VERTICAL_COLUMNS = [
    "山の上にある古い寺を訪ねた",
    "石段を登ると静かな庭が広がり",
    "小鳥の声だけが聞こえていた",
    "帰り道で見た夕日はとても美しく",
    "また来たいと思った",
]


def _page(font_path, size, runs, vertical):
    """A white page with runs of characters set one to a cell: lines top to
    bottom, or columns right to left."""
    font = ImageFont.truetype(font_path, size)
    cell, pitch, margin = size + size // 8, size * 8 // 5, size
    longest = max(len(run) for run in runs)
    along, across = 2 * margin + longest * cell, 2 * margin + len(runs) * pitch
    page = Image.new("L", (across, along) if vertical else (along, across), 255)
    draw = ImageDraw.Draw(page)
    for r, run in enumerate(runs):
        for c, character in enumerate(run):
            left, top, right, bottom = font.getbbox(character)
            if vertical:
                x, y = across - margin - (r + 1) * pitch + (pitch - cell) // 2, margin + c * cell
            else:
                x, y = margin + c * cell, margin + r * pitch
            draw.text((x + (cell - right - left) // 2, y + (cell - bottom - top) // 2), character,
                      font=font, fill=0)
    return page


@pytest.fixture(scope="module")
def scans(tmp_path_factory):
    """The two page images and the scanned PDF of them."""
    folder = tmp_path_factory.mktemp("scans")
    images = [folder / "horizontal.png", folder / "vertical.png"]
    _page(GOTHIC, 40, HORIZONTAL_LINES, vertical=False).save(images[0], dpi=(DPI, DPI))
    _page(MINCHO, 40, VERTICAL_COLUMNS, vertical=True).save(images[1], dpi=(DPI, DPI))
    pdf = folder / "scan.pdf"
    pdf.write_bytes(img2pdf.convert([str(path) for path in images]))
    return images, pdf


@pytest.fixture(scope="module")
def tesseract_stub(tmp_path_factory):
    """A folder whose tesseract leaves a mark and fails, and the mark."""
    folder = tmp_path_factory.mktemp("stub")
    mark = folder / "tesseract-ran"
    stub = folder / "tesseract"
    stub.write_text("#!/bin/sh\necho \"tesseract $*\" >> '%s'\necho 'tesseract must not run' >&2\nexit 99\n" % mark)
    stub.chmod(0o755)
    return folder, mark


def run_ocrmypdf(stub_folder, source, target, *options):
    """ocrmypdf with its default output, PDF/A: Ghostscript rewrites the text
    layer's font there, and has mangled its map to Unicode before."""
    environment = dict(os.environ, PATH="%s:%s" % (stub_folder, os.environ["PATH"]))
    return subprocess.run(["ocrmypdf", "--plugin", "ovilen.ocrmypdf", "-l", "jpn", "--optimize", "0",
                           "--jobs", "1", *options, str(source), str(target)],
                          capture_output=True, text=True, env=environment)


@pytest.fixture(scope="module")
def searchable(scans, tesseract_stub, tmp_path_factory):
    """ocrmypdf's run on the scan: the run, the output PDF and its sidecar text."""
    folder = tmp_path_factory.mktemp("searchable")
    output, sidecar = folder / "searchable.pdf", folder / "searchable.txt"
    done = run_ocrmypdf(tesseract_stub[0], scans[1], output, "--sidecar", str(sidecar))
    return done, output, sidecar


def reading(command, image):
    return subprocess.run([command, "read", str(image)], capture_output=True, text=True, check=True).stdout


def without_whitespace(text):
    return "".join(text.split())


def test_the_text_layer_agrees_with_the_reading_in_reading_order(searchable, scans, command):
    done, output, sidecar = searchable
    assert done.returncode == 0, done.stderr
    sidecar_pages = sidecar.read_text(encoding="utf-8").split("\f")
    for number, image in enumerate(scans[0], start=1):
        expected = reading(command, image)
        assert len(without_whitespace(expected)) > 60, "the reader read too little of %s" % image.name
        layer = subprocess.run(["pdftotext", "-f", str(number), "-l", str(number), str(output), "-"],
                               capture_output=True, text=True, check=True).stdout
        # pdftotext lays its text out afresh: the vertical page agrees only
        # if its columns come out right to left, each top to bottom.
        agreement = difflib.SequenceMatcher(None, without_whitespace(expected), without_whitespace(layer),
                                            autojunk=False).ratio()
        assert agreement >= 0.98, (image.name, expected, layer)
        assert without_whitespace(sidecar_pages[number - 1]) == without_whitespace(expected)


def test_tesseract_is_never_run(searchable, tesseract_stub):
    done, output, _ = searchable
    assert done.returncode == 0, done.stderr
    mark = tesseract_stub[1]
    assert not mark.exists(), mark.read_text()
    with pikepdf.open(output) as pdf:
        assert str(pdf.docinfo["/Creator"]).endswith("/ ovilen %s" % ovilen.__version__)


def test_what_cannot_be_done_fails_with_ocrmypdfs_error_and_the_reason(scans, tesseract_stub, tmp_path):
    failing = tmp_path / "failing-ovilen"
    failing.write_text("#!/bin/sh\necho 'page.png: the model files are missing' >&2\nexit 1\n")
    failing.chmod(0o755)
    missing = tmp_path / "no-such-ovilen"
    one_page = tmp_path / "one.pdf"
    one_page.write_bytes(img2pdf.convert(str(scans[0][0])))
    cases = [
        (["--ovilen-command", str(failing)], ExitCode.child_process_error, "the model files are missing"),
        (["--ovilen-command", str(missing)], ExitCode.missing_dependency, str(missing)),
        (["--pdf-renderer", "hocr"], ExitCode.bad_args, "hocr renderer cannot set Japanese"),
        (["-l", "fra"], ExitCode.missing_dependency, "fra"),
    ]
    for options, exit_code, reason in cases:
        done = run_ocrmypdf(tesseract_stub[0], one_page, tmp_path / "out.pdf", *options)
        assert (done.returncode, reason in done.stderr) == (exit_code, True), (options, done.stderr)
    assert not tesseract_stub[1].exists()


@pytest.fixture
def engine_options(command):
    return Namespace(ovilen_command=command, sidecar=None)


def test_deskew_gives_the_turn_that_levels_the_lines(scans, engine_options, tmp_path):
    turned = tmp_path / "turned.png"
    for image in scans[0]:
        for degrees in (0, 2, -2):
            # PIL turns counter-clockwise by positive degrees, as OCRmyPDF
            # turns by what get_deskew answers.
            Image.open(image).rotate(degrees, fillcolor=255, expand=True).save(turned, dpi=(DPI, DPI))
            assert OvilenEngine.get_deskew(turned, engine_options) == pytest.approx(-degrees, abs=0.3), (
                image.name, degrees)
    Image.new("L", (200, 100), 255).save(turned, dpi=(DPI, DPI))
    assert OvilenEngine.get_deskew(turned, engine_options) == 0.0


def test_the_text_pdf_of_a_blank_page_is_the_pages_size_and_empty(engine_options, tmp_path):
    blank, output = tmp_path / "blank.png", tmp_path / "blank.pdf"
    Image.new("L", (400, 300), 255).save(blank, dpi=(200, 200))
    OvilenEngine.generate_pdf(blank, output, tmp_path / "blank.txt", engine_options)
    with pikepdf.open(output) as pdf:
        assert len(pdf.pages) == 1
        assert [float(v) for v in pdf.pages[0].MediaBox] == pytest.approx([0, 0, 144, 108], rel=1e-4)
    assert subprocess.run(["pdftotext", str(output), "-"], capture_output=True, text=True,
                          check=True).stdout.strip() == ""


def test_our_hocr_gives_hocrtransform_the_page_and_every_line(scans, engine_options, command, tmp_path):
    hocr = tmp_path / "page.hocr"
    for image in scans[0]:
        OvilenEngine.generate_hocr(image, hocr, tmp_path / "page.txt", engine_options)
        transform = HocrTransform(hocr_filename=hocr, dpi=DPI)
        width, height = Image.open(image).size
        assert (transform.width, transform.height) == pytest.approx((width * 72 / DPI, height * 72 / DPI))
        page = json.loads(subprocess.run([command, "read", "--json", str(image)], capture_output=True,
                                         text=True, check=True).stdout)
        expected = [(line["box"], line["text"]) for block in page["blocks"] for line in block["lines"]]
        lines = [span for span in transform.hocr.iterfind(transform._child_xpath("span", "ocr_line"))]
        found = []
        for line in lines:
            words = line.findall(transform._child_xpath("span", "ocrx_word"))
            assert words and all(transform.element_coordinates(w) != (0, 0, 0, 0) for w in words)
            found.append((list(transform.element_coordinates(line)),
                          "".join(transform._get_element_text(w).strip() for w in words)))
        assert found == expected, image.name
        assert ('content="ovilen %s"' % ovilen.__version__) in hocr.read_text(encoding="utf-8")
