#!/usr/bin/env python3
"""Japanese prose from Debian's documentation packages, split once and for
all into text for training the language model and held-out text for
evaluation.

Sources (each a fixed file of a fixed package):
  debian-reference-ja, developers-reference-ja: plain-text dumps
  aptitude-doc-ja, maint-guide-ja, debian-policy-ja, debian-edu-doc-ja:
                   the HTML manuals
  debian-faq-ja: plain-text dump                     -> held out, all of it
  the Japanese message catalogues of apt, dpkg and the core utilities
The split is by source: the whole FAQ is held out, and any training
sentence that also occurs in it is dropped, so no held-out sentence is ever
seen by the model or by tuning. Of the other sentences every 20th is kept
out of the model's text for tuning the reader's weights.

Writes into OUT:
  lm_text.txt      training sentences, one a line
  tune_lines.txt   the tuning sentences cut into lines as below
  eval_text.txt    every held-out sentence, one a line
  eval_lines.txt   the held-out sentences cut into lines of 8 to 30
                   characters, as a page would wrap them, of those lines
                   the ones the recogniser's standard classes can spell
"""
import gzip
import html.parser
import os
import re
import struct
import sys

TEXT_DUMPS = [
    "/usr/share/debian-reference/debian-reference.ja.txt.gz",
    "/usr/share/developers-reference/ja/developers-reference.txt.gz",
]
HTML_SOURCES = [
    "/usr/share/doc/aptitude/html/ja",
    "/usr/share/doc/maint-guide-ja/html",
    "/usr/share/doc/debian-policy/ja/policy.html",
    "/usr/share/doc/debian-edu-doc-ja/debian-edu-bookworm-manual.html",
]
HELD_OUT_DUMPS = ["/usr/share/doc/debian/FAQ/debian-faq.ja.txt.gz"]
CATALOGUES = ["apt", "dpkg", "coreutils", "tar", "grep", "sed", "findutils", "diffutils", "bash"]
CATALOGUE_DIR = "/usr/share/locale/ja/LC_MESSAGES"

SENTENCE_END = "。！？!?"
LINE_MIN, LINE_MAX = 8, 30
TUNING_SHARE = 20


def japanese(c):
    o = ord(c)
    return 0x3040 <= o <= 0x30FF or 0x4E00 <= o <= 0x9FFF


def fold(text):
    """Full-width ASCII forms as ASCII, ideographic space as a space,
    runs of white space as one space."""
    out = []
    for c in text:
        o = ord(c)
        if 0xFF01 <= o <= 0xFF5E:
            c = chr(o - 0xFEE0)
        elif c == "\u3000" or c.isspace():
            c = " "
        out.append(c)
    return re.sub(" +", " ", "".join(out)).strip()


def join_wrapped(lines):
    """A paragraph wrapped at a fixed width as one line: no space where the
    break falls between Japanese characters."""
    text = ""
    for line in lines:
        line = line.strip()
        if not line:
            continue
        if text and not (japanese(text[-1]) or japanese(line[0]) or text[-1] in "、。（）「」"):
            text += " "
        text += line
    return text


def paragraphs_of_dump(path):
    with gzip.open(path, "rt", encoding="utf-8") as f:
        block = []
        for line in f:
            if line.strip():
                block.append(line)
            elif block:
                yield join_wrapped(block)
                block = []
        if block:
            yield join_wrapped(block)


class TextOfHtml(html.parser.HTMLParser):
    BLOCKS = {"p", "div", "li", "td", "th", "h1", "h2", "h3", "h4", "dt", "dd", "title", "br", "tr"}
    SKIPPED = {"pre", "script", "style"}

    def __init__(self):
        super().__init__()
        self.paragraphs, self.current, self.skipping = [], [], 0

    def flush(self):
        text = "".join(self.current)
        if text.strip():
            self.paragraphs.append(text)
        self.current = []

    def handle_starttag(self, tag, attrs):
        if tag in self.SKIPPED:
            self.skipping += 1
        if tag in self.BLOCKS:
            self.flush()

    def handle_endtag(self, tag):
        if tag in self.SKIPPED:
            self.skipping = max(0, self.skipping - 1)
        if tag in self.BLOCKS:
            self.flush()

    def handle_data(self, data):
        if not self.skipping:
            self.current.append(data)


def paragraphs_of_html(source):
    """The paragraphs of an HTML file, or of the HTML files in a folder."""
    names = [os.path.join(source, n) for n in sorted(os.listdir(source))] if os.path.isdir(source) else [source]
    for name in names:
        if not name.endswith(".html") or os.path.isdir(name):
            continue
        parser = TextOfHtml()
        with open(name, encoding="utf-8") as f:
            parser.feed(f.read())
        parser.flush()
        yield from parser.paragraphs


def messages_of_catalogue(path):
    """The translations of a GNU message catalogue (.mo)."""
    with open(path, "rb") as f:
        data = f.read()
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, _, translations = struct.unpack(order + "4I", data[4:20])
    for k in range(1, count):  # entry 0 is the catalogue's header
        length, offset = struct.unpack(order + "2I", data[translations + 8 * k:translations + 8 * k + 8])
        for message in data[offset:offset + length].split(b"\0"):
            yield message.decode("utf-8", "replace").replace("%s", "").replace("\\n", " ")


def sentences(paragraph):
    """The sentences of a paragraph that are Japanese prose: at least half
    of their characters kana or kanji."""
    paragraph = fold(paragraph)
    start = 0
    pieces = []
    for i, c in enumerate(paragraph):
        if c in SENTENCE_END and (i + 1 == len(paragraph) or paragraph[i + 1] not in ")」』）"):
            pieces.append(paragraph[start:i + 1])
            start = i + 1
    pieces.append(paragraph[start:])
    for piece in pieces:
        piece = piece.strip()
        letters = [c for c in piece if not c.isspace()]
        if len(letters) >= 4 and 2 * sum(japanese(c) for c in letters) >= len(letters):
            yield piece


def wrapped(sentence):
    """The sentence cut into lines of at most LINE_MAX characters (not
    counting spaces), all of about one length."""
    letters = len(sentence.replace(" ", ""))
    parts = -(-letters // LINE_MAX)
    lines, line, count, part = [], "", 0, 1
    for c in sentence:
        line += c
        count += c != " "
        if count >= letters * part / parts and part < parts:
            lines.append(line.strip())
            line, part = "", part + 1
    lines.append(line.strip())
    return [line for line in lines if len(line.replace(" ", "")) >= LINE_MIN]


# Characters the reader spells without a class of their own: the small kana
# and twins the recogniser offers as alternates, the lower-case letters of
# their capitals' shape, the marks of another mark's shape, and the dashes
# read as the long bar.
READ_WITHOUT_CLASS = "ぁぃぅぇぉっゃゅょゎァィゥェォツヘベヤユヨヮヵヶぺ" "cosvwxz" "’‘°.■ヽ" "-_"


def standard_characters(classes_tsv):
    """The characters of the recogniser's standard classes, folded, and
    those it reads without a class."""
    chars = set(READ_WITHOUT_CLASS)
    with open(classes_tsv, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= 3 and fields[0] == "main":
                chars.add(fold(chr(int(fields[2][2:], 16))) or " ")
    return chars


def unique(items):
    seen = set()
    for item in items:
        if item not in seen:
            seen.add(item)
            yield item


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: extract_corpus.py CLASSES_TSV OUT_DIR")
    classes_tsv, out = sys.argv[1], sys.argv[2]
    sources = TEXT_DUMPS + HTML_SOURCES + HELD_OUT_DUMPS + [f"{CATALOGUE_DIR}/{n}.mo" for n in CATALOGUES]
    missing = [s for s in sources if not os.path.exists(s)]
    if missing:
        sys.exit("extract_corpus.py: missing " + ", ".join(missing) + " (scripts/packages.sh installs them)")

    held_out = list(unique(s for p in HELD_OUT_DUMPS for para in paragraphs_of_dump(p) for s in sentences(para)))
    held = set(held_out)
    paragraphs = [para for p in TEXT_DUMPS for para in paragraphs_of_dump(p)]
    paragraphs += [para for d in HTML_SOURCES for para in paragraphs_of_html(d)]
    paragraphs += [m for n in CATALOGUES for m in messages_of_catalogue(f"{CATALOGUE_DIR}/{n}.mo")]
    training = [s for s in unique(s for para in paragraphs for s in sentences(para)) if s not in held]

    known = standard_characters(classes_tsv) | {" "}
    tuning = training[TUNING_SHARE - 1::TUNING_SHARE]
    training = [s for k, s in enumerate(training) if k % TUNING_SHARE != TUNING_SHARE - 1]
    lines = [line for s in held_out for line in wrapped(s) if all(c in known for c in line)]
    tune_lines = [line for s in tuning for line in wrapped(s) if all(c in known for c in line)]

    os.makedirs(out, exist_ok=True)
    for name, items in (("lm_text.txt", training), ("eval_text.txt", held_out), ("eval_lines.txt", lines),
                        ("tune_lines.txt", tune_lines)):
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write("".join(item + "\n" for item in items))
    print(f"corpus: {len(training)} training sentences ({sum(map(len, training))} characters), "
          f"{len(tuning)} for tuning ({len(tune_lines)} lines), {len(held_out)} held out ({len(lines)} lines)")


if __name__ == "__main__":
    main()
