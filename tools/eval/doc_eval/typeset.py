"""Typesetting the documents in each of their face sets with Debian's TeX
engines: LuaLaTeX with luatexja (fonts through luatexja-fontspec) and
upLaTeX with dvipdfmx (Japanese fonts through map lines, Latin through the
TeX Gyre and Latin Modern packages).

Each document says `\\input{ovilen-faces}` after its class; the file written
here beside it picks the faces. The Latin faces are TeX's own (Latin Modern,
TeX Gyre): DejaVu, Liberation, Noto's Latin and FreeFont are left for
training a Latin recogniser, so that none of them is ever scored here.
"""
import hashlib
import shutil
import subprocess
from dataclasses import dataclass
from pathlib import Path

DOCUMENTS_DIR = Path(__file__).resolve().parent.parent / "documents"


@dataclass(frozen=True)
class FaceSet:
    name: str
    group: str            # "evaluation": never trained on; "seen": in the training fonts
    mincho: str           # the body face (a file name fontconfig and kpathsea find)
    gothic: str           # headings, bold, code
    latin: str            # a TeX Gyre family, or "lm" for Latin Modern
    latin_sans: str
    latin_mono: str


FACE_SETS = {f.name: f for f in [
    FaceSet("sawarabi-mincho", "evaluation", "sawarabi-mincho-medium.ttf", "sawarabi-gothic-medium.ttf",
            "lm", "lm", "lm"),
    FaceSet("sawarabi-gothic", "evaluation", "sawarabi-gothic-medium.ttf", "sawarabi-gothic-medium.ttf",
            "heros", "heros", "cursor"),
    FaceSet("ipaex", "seen", "ipaexm.ttf", "ipaexg.ttf", "termes", "heros", "cursor"),
    FaceSet("noto", "seen", "NotoSerifCJK-Regular.ttc", "NotoSansCJK-Regular.ttc", "pagella", "heros", "lm"),
]}

# Latin Modern under fontspec by file name; the TeX Gyre families likewise.
LATIN_MODERN = {"main": "lmroman10", "sans": "lmsans10", "mono": "lmmono10"}


def fontspec_latin(command, family, role):
    if family == "lm":
        base = LATIN_MODERN[role]
        bold = "lmmonolt10-bold" if role == "mono" else base + "-bold"
        italic = base + ("-italic" if role == "mono" else "-italic" if role == "main" else "-oblique")
        return (f"\\{command}{{{base}-regular.otf}}[BoldFont={bold}.otf,ItalicFont={italic}.otf,"
                f"BoldItalicFont={bold}.otf]")
    base = "texgyre" + family
    return (f"\\{command}{{{base}}}[Extension=.otf,UprightFont=*-regular,BoldFont=*-bold,"
            "ItalicFont=*-italic,BoldItalicFont=*-bolditalic]")


def jfont(command, face, bold):
    # The Japanese faces have one weight: bold is the gothic, as Japanese
    # typesetting does; a collection's first face is its JP one.
    return f"\\{command}{{{face}}}[BoldFont={bold}]"


def lualatex_faces(faces):
    return "\n".join([
        "\\usepackage{luatexja-fontspec}",
        "\\usepackage{amsmath}",
        "\\usepackage{unicode-math}",
        jfont("setmainjfont", faces.mincho, faces.gothic),
        jfont("setsansjfont", faces.gothic, faces.gothic),
        jfont("setmonojfont", faces.gothic, faces.gothic),
        fontspec_latin("setmainfont", faces.latin, "main"),
        fontspec_latin("setsansfont", faces.latin_sans, "sans"),
        fontspec_latin("setmonofont", faces.latin_mono, "mono"),
        "\\setmathfont{latinmodern-math.otf}",
        "",
    ])


def dvipdfmx_font(face):
    return f":0:{face}" if face.endswith(".ttc") else face


# upLaTeX's Japanese font metrics, horizontal and vertical, mincho and gothic.
UPLATEX_FONTS = [("uprml-h", "H", "mincho"), ("uprml-v", "V", "mincho"),
                 ("upgbm-h", "H", "gothic"), ("upgbm-v", "V", "gothic")]
TEX_GYRE_PACKAGES = {"termes": "tgtermes", "heros": "tgheros", "pagella": "tgpagella", "cursor": "tgcursor"}


def uplatex_faces(faces):
    maps = "".join(f"\\special{{pdf:mapline {tfm} UniJIS-UTF16-{direction} "
                   f"{dvipdfmx_font(getattr(faces, role))}}}" for tfm, direction, role in UPLATEX_FONTS)
    lines = ["\\usepackage[T1]{fontenc}", "\\usepackage{lmodern}"]
    lines += [f"\\usepackage{{{TEX_GYRE_PACKAGES[f]}}}" for f in (faces.latin, faces.latin_sans, faces.latin_mono)
              if f != "lm"]
    lines += ["\\usepackage{atbegshi}", f"\\AtBeginDvi{{{maps}}}", ""]
    return "\n".join(lines)


@dataclass(frozen=True)
class Document:
    name: str
    engine: str           # lualatex or uplatex
    direction: str        # h or v
    face_sets: tuple


def read_documents(path=DOCUMENTS_DIR / "documents.tsv"):
    documents = []
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, engine, direction, faces = line.split("\t")
        documents.append(Document(name, engine, direction, tuple(faces.split(","))))
    return documents


def faces_file(engine, faces):
    return lualatex_faces(faces) if engine == "lualatex" else uplatex_faces(faces)


def run_tex(command, cwd, log):
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          stdin=subprocess.DEVNULL)
    log.write_bytes(log.read_bytes() + done.stdout if log.exists() else done.stdout)
    if done.returncode != 0:
        raise RuntimeError(f"{command[0]} failed on {cwd}; see {log}")


def typeset(document, faces, work):
    """The PDF of one document in one face set, typeset again only when the
    source or the faces changed (a key of both beside it)."""
    source = (DOCUMENTS_DIR / f"{document.name}.tex").read_text(encoding="utf-8")
    setup = faces_file(document.engine, faces)
    key = hashlib.sha256((document.engine + setup + source).encode()).hexdigest()
    job = f"{document.name}-{faces.name}"
    pdf = work / "pdf" / f"{job}.pdf"
    key_file = pdf.with_suffix(".key")
    if pdf.exists() and key_file.exists() and key_file.read_text() == key:
        return pdf
    tex_dir = work / "tex" / job
    shutil.rmtree(tex_dir, ignore_errors=True)
    tex_dir.mkdir(parents=True)
    (tex_dir / "ovilen-faces.tex").write_text(setup, encoding="utf-8")
    (tex_dir / f"{job}.tex").write_text(source, encoding="utf-8")
    log = tex_dir / "run.log"
    engine = [document.engine, "-interaction=nonstopmode", "-halt-on-error", f"{job}.tex"]
    # Twice: cross references, running heads and ruby settle on the second run.
    run_tex(engine, tex_dir, log)
    run_tex(engine, tex_dir, log)
    if document.engine == "uplatex":
        run_tex(["dvipdfmx", "-q", f"{job}.dvi"], tex_dir, log)
    pdf.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(tex_dir / f"{job}.pdf", pdf)
    key_file.write_text(key)
    return pdf
