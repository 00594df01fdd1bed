"""Checks what `ovilen read` printed as its readers would take it.

  check_pages.py hocr FILE: well-formed XHTML (parsed by a real XML parser),
      the hOCR classes nested page > carea > par > line > word > cword, the
      regions left out of the text (separator, table, image, line drawing)
      inside a page, each element with a bbox inside its page's, ids unique.
  check_pages.py json FILE: one JSON object a line, each page's blocks,
      lines and characters with boxes inside one another and the page, a
      line's text its characters' texts joined, every character with
      candidates, each region of a known kind with a box inside the page.

Prints how many elements of each kind the file holds (regions only when
there are some), or the first fault."""
import json
import re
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
REGIONS = ("ocr_separator", "ocr_table", "ocr_image", "ocr_linedrawing")
PARENT.update({kind: "ocr_page" for kind in REGIONS})
REGION_KINDS = ("separator", "frame", "table", "image", "drawing")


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


def main():
    counts = check_hocr(sys.argv[2]) if sys.argv[1] == "hocr" else check_json(sys.argv[2])
    regions = REGIONS + ("regions",)
    print(" ".join("%s %d" % (kind, count) for kind, count in counts.items() if count or kind not in regions))


if __name__ == "__main__":
    try:
        main()
    except (ValueError, KeyError, TypeError, ElementTree.ParseError, json.JSONDecodeError) as fault:
        print("fault: %s" % fault)
