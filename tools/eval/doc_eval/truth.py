"""Each page's truth: the PDF's text layer in the order it was typeset
(`pdftotext -raw`, which for TeX is the reading order: running head, body
column by column, footnotes, page number; right to left on vertical pages).

Ruby is left out, as the reader leaves it out: a word of kana alone set at
less than 0.6 of the page's middle word size (ruby is set at half size;
superscript marks at 0.7 and footnotes at 0.8 stay in). A word's size is
the smaller side of its box, which is the type size in either direction.
"""
import html
import re
import statistics
import subprocess

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>')
RUBY_SIZE = 0.6


def is_kana(c):
    return 0x3041 <= ord(c) <= 0x30FF


def words_of(bbox_xhtml):
    """(text, size) of each word, in the order of the text layer."""
    words = []
    for x0, y0, x1, y1, text in WORD.findall(bbox_xhtml):
        size = min(float(x1) - float(x0), float(y1) - float(y0))
        words.append((html.unescape(text), size))
    return words


def without_ruby(words):
    if not words:
        return []
    middle = statistics.median(size for _, size in words)
    return [text for text, size in words
            if not (size < RUBY_SIZE * middle and all(is_kana(c) for c in text))]


def page_count(pdf):
    info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def page_truth(pdf, page):
    xhtml = subprocess.run(["pdftotext", "-raw", "-bbox", "-f", str(page), "-l", str(page), str(pdf), "-"],
                           capture_output=True, text=True, check=True).stdout
    return " ".join(without_ruby(words_of(xhtml)))
