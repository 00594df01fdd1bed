#!/usr/bin/python3
"""Scores `ovilen read` beside Tesseract on typeset documents.

The documents (documents/*.tex, listed in documents/documents.tsv) are
typeset with Debian's TeX engines in the evaluation faces (Sawarabi Gothic
and Mincho, never trained on) and in faces the model has seen (IPAex, Noto
CJK), reported apart; rendered at 300 and 200 dpi (--dpi) and scanned from
the 300-dpi render; each page read by `ovilen read` and by Tesseract 5
(jpn, jpn_vert on vertical pages) and scored against the PDF's text layer.
NOTES.md beside this file tells where the text comes from and how truth
and scores are made. Needs the packages of scripts/eval-packages.
"""
import argparse
import os
import shutil
import sys
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from doc_eval import rasterize, readers, report, truth  # noqa: E402
from doc_eval.scores import score_page  # noqa: E402
from doc_eval.typeset import FACE_SETS, read_documents, typeset  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent.parent
NEEDED = ["lualatex", "uplatex", "dvipdfmx", "pdftoppm", "pdftotext", "pdfinfo"]


@dataclass
class PageResult:
    page_id: str
    source: str           # the document in its face set
    group: str
    variant: str
    vertical: bool
    image: Path
    truth: str
    readings: dict = field(default_factory=dict)
    scores: dict = field(default_factory=dict)


def arguments():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--ovilen", default=str(ROOT / "build/tools/cli/ovilen"), help="the ovilen command")
    p.add_argument("--no-tesseract", action="store_true", help="ovilen alone")
    p.add_argument("--dpi", default="300,200", help="render resolutions, e.g. 150,200,300,400 (default 300,200)")
    p.add_argument("--no-scan", action="store_true", help="no scanned variant")
    p.add_argument("--max-turn", type=float, default=1.5,
                   help="scans are turned by 0.4 to this many degrees, either way (default 1.5, up to 5)")
    p.add_argument("--documents", help="comma-separated document names (default: all)")
    p.add_argument("--faces", help="comma-separated face sets (default: each document's own)")
    p.add_argument("--work", default=str(ROOT / "build/eval-docs"), help="PDFs and images (default build/eval-docs)")
    p.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1), help="pages read at once")
    p.add_argument("--worst", type=int, default=0, help="list the N pages ovilen reads worst")
    p.add_argument("--by-document", action="store_true",
                   help="also the order-free F and in-order score of each document in each face set")
    p.add_argument("--keep", help="keep the images, truth and readings of the worst pages (all without --worst)")
    args = p.parse_args()
    if not 0.4 <= args.max_turn <= 5:
        p.error("--max-turn takes 0.4 to 5 degrees")
    return args


def check_tools(use_tesseract):
    missing = [t for t in NEEDED if not shutil.which(t)]
    if use_tesseract and not readers.tesseract_ready():
        missing.append("tesseract with jpn and jpn_vert")
    if missing:
        sys.exit("missing: " + ", ".join(missing) + "; scripts/eval-packages installs them")


def chosen_jobs(args):
    wanted_docs = set(args.documents.split(",")) if args.documents else None
    wanted_faces = set(args.faces.split(",")) if args.faces else None
    jobs = []
    for document in read_documents():
        if wanted_docs and document.name not in wanted_docs:
            continue
        for face in document.face_sets:
            if not wanted_faces or face in wanted_faces:
                jobs.append((document, FACE_SETS[face]))
    if not jobs:
        sys.exit("no document in that choice")
    return jobs


def page_images(pdf, page, dpis, args, work):
    """{variant: image} of one page."""
    stem = f"{pdf.stem}-p{page}"
    images = {str(dpi): rasterize.render(pdf, page, dpi, work / "images" / f"{stem}-{dpi}.png") for dpi in dpis}
    if not args.no_scan:
        clean = images.get(str(rasterize.SCAN_DPI)) or rasterize.render(
            pdf, page, rasterize.SCAN_DPI, work / "images" / f"{stem}-{rasterize.SCAN_DPI}.png")
        images["scan"] = rasterize.scan(clean, work / "images" / f"{stem}-scan-t{args.max_turn:g}.jpg",
                                        args.max_turn)
    return images


def prepare_pages(args, work, pool):
    """Typesets the chosen documents, and makes each page's truth and images."""
    dpis = [int(d) for d in args.dpi.split(",")]
    jobs = chosen_jobs(args)
    pdfs = list(pool.map(lambda job: typeset(job[0], job[1], work), jobs))
    tasks = []
    for (document, faces), pdf in zip(jobs, pdfs):
        for page in range(1, truth.page_count(pdf) + 1):
            tasks.append((document, faces, pdf, page))

    def prepare(task):
        document, faces, pdf, page = task
        text = truth.page_truth(pdf, page)
        return [PageResult(f"{pdf.stem}-p{page}-{variant}", pdf.stem, faces.group, variant, document.direction == "v",
                           image, text)
                for variant, image in page_images(pdf, page, dpis, args, work).items()]

    results = [r for rs in pool.map(prepare, tasks) for r in rs]
    return results, [str(d) for d in dpis] + ([] if args.no_scan else ["scan"])


def read_all(results, args, pool):
    def read(task):
        result, reader = task
        if reader == "ovilen":
            return readers.read_ovilen(args.ovilen, result.image)
        return readers.read_tesseract(result.image, result.vertical)

    names = ["ovilen"] + ([] if args.no_tesseract else ["tesseract"])
    tasks = [(r, name) for r in results for name in names]
    for (result, name), reading in zip(tasks, pool.map(read, tasks)):
        result.readings[name] = reading
    failed = [f"{r.page_id} ({n})" for r, n in tasks if not r.readings[n].ok]
    if failed:
        print("reading failed on " + ", ".join(failed), file=sys.stderr)
    return names


def keep_pages(pages, directory, names):
    directory.mkdir(parents=True, exist_ok=True)
    for r in pages:
        shutil.copyfile(r.image, directory / f"{r.page_id}{r.image.suffix}")
        (directory / f"{r.page_id}.truth.txt").write_text(r.truth + "\n", encoding="utf-8")
        for name in names:
            (directory / f"{r.page_id}.{name}.txt").write_text(r.readings[name].text, encoding="utf-8")


def main():
    args = arguments()
    check_tools(not args.no_tesseract)
    if not Path(args.ovilen).exists():
        sys.exit(f"no ovilen command at {args.ovilen}")
    work = Path(args.work)
    with ThreadPoolExecutor(args.jobs) as pool:
        results, variants = prepare_pages(args, work, pool)
        names = read_all(results, args, pool)
        for r, scores in zip(results, pool.map(
                lambda r: {n: score_page(r.truth, r.readings[n].text) for n in names}, results)):
            r.scores = scores
    for group in ("evaluation", "seen"):
        text = report.table(results, group, variants, names)
        if text:
            print(text)
    if args.by_document:
        print(report.document_table(results, variants, names))
    worst = report.worst_pages(results, args.worst) if args.worst else results
    if args.worst:
        print(report.worst_listing(worst, names))
    if args.keep:
        keep_pages(worst, Path(args.keep), names)
        print(f"images, truth and readings of {len(worst)} pages in {args.keep}")


if __name__ == "__main__":
    main()
