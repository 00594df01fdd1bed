"""The table of scores, one per face group, laid out as issue 22's: a row
per measure, ovilen's variants side by side, then Tesseract's."""
from collections import defaultdict

from .scores import PageScores

MEASURES = [
    ("characters, order-free F", lambda s: s.f),
    ("in reading order (1 − edit distance / length)", lambda s: s.order),
    ("kana and kanji: recall", lambda s: s.kk_recall),
    ("kana and kanji: precision", lambda s: s.kk_precision),
    ("Latin letters and digits printed as ASCII", lambda s: s.ascii_share),
    ("of those read as the same letter, printed as ASCII (width fidelity)", lambda s: s.width_fidelity),
]


def percent(value):
    return "–" if value is None else f"{100 * value:.1f}"


def totals(results, group, reader):
    """PageScores and cpu seconds summed per variant, and the page count."""
    scores, cpu, pages = defaultdict(PageScores), defaultdict(float), defaultdict(int)
    for r in results:
        if r.group != group or reader not in r.scores:
            continue
        scores[r.variant] += r.scores[reader]
        cpu[r.variant] += r.readings[reader].cpu
        pages[r.variant] += 1
    return scores, cpu, pages


def table(results, group, variants, readers):
    by_reader = {reader: totals(results, group, reader) for reader in readers}
    pages = by_reader["ovilen"][2]
    if not any(pages.values()):
        return ""
    names = " / ".join(variants)
    counts = " / ".join(str(pages[v]) for v in variants)
    head = "| measure | " + " | ".join(f"{reader} {names}" for reader in readers) + " |"
    lines = [f"{group} faces, pages {counts}", "", head, "|---" * (len(readers) + 1) + "|"]
    for label, measure in MEASURES:
        cells = [" / ".join(percent(measure(by_reader[reader][0][v])) if pages[v] else "–" for v in variants)
                 for reader in readers]
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    cpu_cells = [" / ".join(f"{by_reader[reader][1][v] / pages[v]:.2f}" if pages[v] else "–" for v in variants)
                 for reader in readers]
    lines.append("| cpu seconds per page | " + " | ".join(cpu_cells) + " |")
    if "tesseract" in readers:
        ratio = [f"{by_reader['ovilen'][1][v] / by_reader['tesseract'][1][v]:.2f}"
                 if by_reader["tesseract"][1][v] else "–" for v in variants]
        lines.append("| cpu, ovilen / Tesseract | " + " / ".join(ratio) + " | |")
    return "\n".join(lines) + "\n"


def document_table(results, variants, readers):
    """F / in-order score of each document in each face set, per variant."""
    sums = defaultdict(PageScores)
    for r in results:
        for reader in readers:
            sums[(r.source, r.variant, reader)] += r.scores[reader]
    sources = sorted({r.source for r in results})
    head = "| document | " + " | ".join(f"{reader} {v}" for reader in readers for v in variants) + " |"
    lines = ["F / in reading order, by document:", "", head, "|---" * (1 + len(readers) * len(variants)) + "|"]
    for source in sources:
        cells = [f"{percent(sums[(source, v, reader)].f)} / {percent(sums[(source, v, reader)].order)}"
                 for reader in readers for v in variants]
        lines.append(f"| {source} | " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n"


def worst_pages(results, count):
    """The pages ovilen reads worst in reading order, worst first."""
    return sorted(results, key=lambda r: r.scores["ovilen"].order)[:count]


def worst_listing(pages, readers):
    lines = ["worst pages (ovilen; Tesseract's in-order score beside):", ""]
    for r in pages:
        s = r.scores["ovilen"]
        line = (f"  {r.page_id:<44} order {percent(s.order):>5}  F {percent(s.f):>5}  "
                f"kk P {percent(s.kk_precision):>5}  ASCII {percent(s.ascii_share):>5}  "
                f"chars {s.truth_length}/{s.reading_length}")
        if "tesseract" in readers:
            line += f"  | tesseract order {percent(r.scores['tesseract'].order):>5}"
        lines.append(line)
    return "\n".join(lines) + "\n"
