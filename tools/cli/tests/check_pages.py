"""Checks what `ovilen read` printed as its readers would take it.

  check_pages.py hocr FILE: well-formed XHTML (parsed by a real XML parser),
      the hOCR classes nested page > carea > par > line > word > cword, the
      regions left out of the text (separator, table, image, line drawing, float)
      inside a page, each element with a bbox inside its page's, ids unique.
  check_pages.py json FILE: one JSON object a line, each page's blocks,
      lines and characters with boxes inside one another and the page, a
      line's text its characters' texts joined, every character with
      candidates, each region of a known kind with a box inside the page.
  check_pages.py alto FILE: well-formed ALTO v4 (the namespace, a pixel
      MeasurementUnit, a fileName), Page > PrintSpace > TextBlock > TextLine
      > String, with SP only between two Strings; pages numbered 1, 2, ...
      in ID and PHYSICAL_IMG_NR; every block, line and string with its
      position inside its parent's, a string with CONTENT and WC from 0 to
      1, IDs unique.
  check_pages.py tsv FILE: Tesseract's TSV header and rows of twelve
      fields, levels 1 to 5 each numbered on from its parent row, boxes
      inside their parent's, conf -1 and no text but for words, which have
      conf 0 to 100 and text.
  check_pages.py pdf FILE READING: pdftotext's text of the PDF FILE beside
      the reading in the file READING, whitespace left out: the share of
      the reading's characters it holds in their order, and the lines of
      text of each.

Prints how many elements of each kind the file holds (regions only when
there are some), or the first fault."""
import difflib
import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

XHTML = "{http://www.w3.org/1999/xhtml}"
PARENT = {
    "ocr_page": None,
    "ocr_carea": "ocr_page",
    "ocr_par": "ocr_carea",
    "ocr_line": "ocr_par",
    "ocrx_word": "ocr_line",
    "ocrx_cword": "ocrx_word",
}
REGIONS = ("ocr_separator", "ocr_table", "ocr_image", "ocr_linedrawing", "ocr_float")
PARENT.update({kind: "ocr_page" for kind in REGIONS})
REGION_KINDS = ("separator", "frame", "table", "image", "drawing", "shade")


def bbox(element):
    found = re.search(r"(?:^|;)\s*bbox (\d+) (\d+) (\d+) (\d+)", element.get("title", ""))
    if not found:
        raise ValueError("no bbox on %s %s" % (element.get("class"), element.get("id")))
    return tuple(int(v) for v in found.groups())


def walk(element, parent, page, counts, ids):
    kind = element.get("class")
    if kind in PARENT:
        if PARENT[kind] != parent:
            raise ValueError("%s %s inside %s" % (kind, element.get("id"), parent))
        box = bbox(element)
        if kind == "ocr_page":
            page = box
        left, top, right, bottom = box
        if not (page[0] <= left < right <= page[2] and page[1] <= top < bottom <= page[3]):
            raise ValueError("%s %s: bbox %s outside the page %s" % (kind, element.get("id"), box, page))
        if element.get("id") in ids:
            raise ValueError("id %s twice" % element.get("id"))
        ids.add(element.get("id"))
        counts[kind] += 1
        parent = kind
    for child in element:
        walk(child, parent, page, counts, ids)


def check_hocr(path):
    root = ElementTree.parse(path).getroot()
    if root.tag != XHTML + "html":
        raise ValueError("the root is %s, not XHTML's html" % root.tag)
    counts = {kind: 0 for kind in PARENT}
    walk(root, None, None, counts, set())
    return counts


def inside(box, outer, what):
    left, top, right, bottom = box
    if not (outer[0] <= left < right <= outer[2] and outer[1] <= top < bottom <= outer[3]):
        raise ValueError("%s box %s outside %s" % (what, box, outer))


def check_json(path):
    counts = {"pages": 0, "blocks": 0, "lines": 0, "characters": 0, "regions": 0}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            page = json.loads(line)
            counts["pages"] += 1
            frame = [0, 0, page["width"], page["height"]]
            for block in page["blocks"]:
                counts["blocks"] += 1
                inside(block["box"], frame, "block")
                if block["direction"] not in ("horizontal", "vertical"):
                    raise ValueError("direction %s" % block["direction"])
                for text_line in block["lines"]:
                    counts["lines"] += 1
                    inside(text_line["box"], block["box"], "line")
                    if text_line["text"] != "".join(c["text"] for c in text_line["characters"]):
                        raise ValueError("line text %s is not its characters'" % text_line["text"])
                    for character in text_line["characters"]:
                        counts["characters"] += 1
                        inside(character["box"], text_line["box"], "character")
                        if not character["candidates"] or not all(
                            set(c) == {"char", "code", "distance"} for c in character["candidates"]
                        ):
                            raise ValueError("candidates %s" % character["candidates"])
                        if not isinstance(character["clearOfFourth"], bool):
                            raise ValueError("clearOfFourth %s" % character["clearOfFourth"])
            for region in page["regions"]:
                counts["regions"] += 1
                inside(region["box"], frame, "region")
                if region["kind"] not in REGION_KINDS:
                    raise ValueError("region kind %s" % region["kind"])
    return counts


ALTO = "{http://www.loc.gov/standards/alto/ns-v4#}"


def alto_box(element):
    values = [float(element.get(name)) for name in ("HPOS", "VPOS", "WIDTH", "HEIGHT")]
    return (values[0], values[1], values[0] + values[2], values[1] + values[3])


def within(box, outer, what):
    if not (outer[0] <= box[0] <= box[2] <= outer[2] and outer[1] <= box[1] <= box[3] <= outer[3]):
        raise ValueError("%s box %s outside %s" % (what, box, outer))


def check_alto_line(line, counts, ids):
    kinds = [child.tag for child in line]
    if not kinds or kinds[0] != ALTO + "String" or kinds[-1] != ALTO + "String":
        raise ValueError("line %s: %s" % (line.get("ID"), kinds))
    for before, after in zip(kinds, kinds[1:]):
        if before == after == ALTO + "SP" or after not in (ALTO + "String", ALTO + "SP"):
            raise ValueError("line %s: %s" % (line.get("ID"), kinds))
    for child in line:
        kind = child.tag[len(ALTO):]
        counts[kind] += 1
        if kind == "String":
            within(alto_box(child), alto_box(line), "String")
            if not child.get("CONTENT") or not 0 <= float(child.get("WC")) <= 1:
                raise ValueError("String %s: CONTENT %r WC %s" % (child.get("ID"), child.get("CONTENT"), child.get("WC")))
            ids.append(child.get("ID"))


def check_alto(path):
    root = ElementTree.parse(path).getroot()
    if root.tag != ALTO + "alto":
        raise ValueError("the root is %s, not ALTO v4's alto" % root.tag)
    if root.findtext(ALTO + "Description/" + ALTO + "MeasurementUnit") != "pixel":
        raise ValueError("the measurement unit is not pixel")
    if not root.findtext(ALTO + "Description/" + ALTO + "sourceImageInformation/" + ALTO + "fileName"):
        raise ValueError("no fileName")
    counts = {kind: 0 for kind in ("Page", "TextBlock", "TextLine", "String", "SP")}
    ids = []
    for number, page in enumerate(root.findall(ALTO + "Layout/" + ALTO + "Page"), 1):
        counts["Page"] += 1
        if page.get("ID") != "page_%d" % number or page.get("PHYSICAL_IMG_NR") != str(number):
            raise ValueError("page %d: ID %s PHYSICAL_IMG_NR %s" % (number, page.get("ID"), page.get("PHYSICAL_IMG_NR")))
        frame = (0, 0, float(page.get("WIDTH")), float(page.get("HEIGHT")))
        (space,) = list(page)
        if space.tag != ALTO + "PrintSpace":
            raise ValueError("%s in a Page" % space.tag)
        for block in space:
            counts["TextBlock"] += 1
            within(alto_box(block), frame, "TextBlock")
            for line in block:
                counts["TextLine"] += 1
                within(alto_box(line), alto_box(block), "TextLine")
                check_alto_line(line, counts, ids)
                ids.append(line.get("ID"))
            ids.append(block.get("ID"))
        ids.append(page.get("ID"))
    if len(set(ids)) != len(ids) or None in ids:
        raise ValueError("IDs missing or twice")
    return counts


TSV_HEADER = "level page_num block_num par_num line_num word_num left top width height conf text".split()
LEVELS = {1: "page", 2: "block", 3: "paragraph", 4: "line", 5: "word"}


def check_tsv_row(fields, numbers, boxes):
    if len(fields) != 12:
        raise ValueError("%d fields: %s" % (len(fields), fields))
    level = int(fields[0])
    place = [int(value) for value in fields[1:6]]
    # The row numbers its own level one on from the last of that level
    # under the same parent, and 0 for the levels below.
    expected = numbers[: level - 1] + [numbers[level - 1] + 1] + [0] * (5 - level)
    if place != expected:
        raise ValueError("level %d numbered %s after %s" % (level, place, numbers))
    left, top, width, height = (int(value) for value in fields[6:10])
    box = (left, top, left + width, top + height)
    if level > 1:
        within(box, boxes[level - 1], LEVELS[level])
    boxes[level] = box
    conf, text = int(fields[10]), fields[11]
    if (level == 5) != (0 <= conf <= 100 and text != "") or (level < 5 and (conf != -1 or text)):
        raise ValueError("level %d: conf %d text %r" % (level, conf, text))
    return level, place


def check_tsv(path):
    with open(path, encoding="utf-8") as rows:
        lines = rows.read().split("\n")
    if lines[0].split("\t") != TSV_HEADER or lines[-1] != "":
        raise ValueError("header %r" % lines[0])
    counts = {kind: 0 for kind in LEVELS.values()}
    numbers, boxes = [0, 0, 0, 0, 0], {}
    for line in lines[1:-1]:
        level, numbers = check_tsv_row(line.split("\t"), numbers, boxes)
        counts[LEVELS[level]] += 1
    return counts


def text_lines(text):
    return [line for line in text.split("\n") if line.strip() and line != "\f"]


def check_pdf(path, reading_path):
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True, check=True).stdout
    with open(reading_path, encoding="utf-8") as reading_file:
        reading = reading_file.read()
    bare_text, bare_reading = "".join(text.split()), "".join(reading.split())
    matcher = difflib.SequenceMatcher(None, bare_reading, bare_text, autojunk=False)
    held = sum(block.size for block in matcher.get_matching_blocks())
    return {
        "agreement": "%.2f%%" % (100.0 * held / max(len(bare_reading), 1)),
        "lines": "%d of %d" % (len(text_lines(text)), len(text_lines(reading))),
    }


CHECKS = {"hocr": check_hocr, "json": check_json, "alto": check_alto, "tsv": check_tsv, "pdf": check_pdf}


def main():
    counts = CHECKS[sys.argv[1]](*sys.argv[2:])
    regions = REGIONS + ("regions",)
    print(" ".join("%s %s" % (kind, count) for kind, count in counts.items() if count or kind not in regions))


if __name__ == "__main__":
    try:
        main()
    except (ValueError, KeyError, TypeError, ElementTree.ParseError, json.JSONDecodeError,
            subprocess.CalledProcessError) as fault:
        print("fault: %s" % fault)
