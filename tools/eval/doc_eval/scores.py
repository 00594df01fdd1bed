"""Scores of one page's reading against its truth.

Both texts are NFKC-folded and stripped of white space before any
comparison, so ＡＢＣ and ABC, ︒ (the vertical full stop of a PDF text
layer) and 。, or ﬁ and fi compare the same. The reading's characters keep
the form they were printed in, for the one score that cares about width:
whether half-width Latin of the page came out as ASCII.
"""
import unicodedata
from collections import Counter
from dataclasses import dataclass

import numpy as np

COMBINING_MARKS = {"\u3099", "\u309a"}


@dataclass(frozen=True)
class Folded:
    """The folded text, and for each of its characters the character of
    the original text it came from."""
    text: str
    origin: tuple


def fold(text):
    """NFKC per character, white space dropped; a combining voicing mark is
    composed with the kana before it, as NFKC of the whole text would."""
    chars, origin = [], []
    for c in text:
        for f in unicodedata.normalize("NFKC", c):
            if f.isspace():
                continue
            if f in COMBINING_MARKS and chars:
                composed = unicodedata.normalize("NFC", chars[-1] + f)
                if len(composed) == 1:
                    chars[-1] = composed
                    continue
            chars.append(f)
            origin.append(c)
    return Folded("".join(chars), tuple(origin))


def is_kana_or_kanji(c):
    o = ord(c)
    return (0x3041 <= o <= 0x309F or 0x30A0 <= o <= 0x30FF or 0x3400 <= o <= 0x4DBF
            or 0x4E00 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF or o == 0x3005)


def is_ascii_alnum(c):
    return c.isascii() and c.isalnum()


def overlap(truth, reading):
    """Characters the two share, as multisets (order-free)."""
    a, b = Counter(truth), Counter(reading)
    return sum(min(n, b[c]) for c, n in a.items())


def distance_table(a, b, substitution=1):
    """The edit distance table of a against b, (len(a)+1) x (len(b)+1), an
    insertion or deletion costing 1 and a substitution as given (2 makes it
    the table of the longest common subsequence).

    Row by row in numpy: the substitution and deletion terms of a row are
    vectors, and the insertion chain along the row is a running minimum of
    (cost - column), which keeps a 2,000 x 2,000 page to some 20 ms."""
    codes_b = np.array([ord(c) for c in b], dtype=np.int64)
    columns = np.arange(len(b) + 1, dtype=np.int32)
    table = np.empty((len(a) + 1, len(b) + 1), dtype=np.int32)
    table[0] = columns
    for i, c in enumerate(a, start=1):
        previous = table[i - 1]
        row = np.empty(len(b) + 1, dtype=np.int32)
        row[0] = i
        row[1:] = np.minimum(previous[1:] + 1, previous[:-1] + substitution * (codes_b != ord(c)))
        table[i] = np.minimum.accumulate(row - columns) + columns
    return table


def edit_distance(a, b):
    return int(distance_table(a, b)[-1, -1]) if a else len(b)


def common_subsequence(a, b):
    """Index pairs (i, j), a[i] == b[j], of one longest common subsequence."""
    table = distance_table(a, b, substitution=2)
    pairs, i, j = [], len(a), len(b)
    while i > 0 and j > 0:
        if a[i - 1] == b[j - 1] and table[i, j] == table[i - 1, j - 1]:
            pairs.append((i - 1, j - 1))
            i, j = i - 1, j - 1
        elif table[i, j] == table[i - 1, j] + 1:
            i -= 1
        else:
            j -= 1
    return pairs[::-1]


def ascii_fidelity(truth, reading):
    """(printed as ASCII, read as the same letter, half-width letters and
    digits of the truth): a truth letter is read when a longest common
    subsequence of the two (the characters matched in reading order)
    matches it to a reading character, the same letter whatever its width
    (Ｄ for D), and kept when that character is printed as ASCII. Kept over
    the truth's letters is the share printed as ASCII, which counts a letter
    read wrong or lost against it too; kept over read is the width
    fidelity, the share of the letters read right that are printed at the
    width the page sets them."""
    wanted = [k for k, c in enumerate(truth.origin) if is_ascii_alnum(c)]
    if not wanted:
        return 0, 0, 0
    wanted_set = set(wanted)
    matched = [j for i, j in common_subsequence(truth.text, reading.text) if i in wanted_set]
    kept = sum(1 for j in matched if is_ascii_alnum(reading.origin[j]))
    return kept, len(matched), len(wanted)


@dataclass
class PageScores:
    """Counts, so that pages add up: a variant's score is that of its pages
    taken together, each weighing by its length."""
    truth_length: int = 0
    reading_length: int = 0
    common: int = 0                 # order-free overlap
    in_order: int = 0               # truth length - edit distance, at least 0
    kk_truth: int = 0
    kk_reading: int = 0
    kk_common: int = 0
    ascii_kept: int = 0
    ascii_read: int = 0
    ascii_wanted: int = 0

    def __add__(self, other):
        return PageScores(*(getattr(self, k) + getattr(other, k) for k in self.__dataclass_fields__))

    @property
    def f(self):
        total = self.truth_length + self.reading_length
        return 2 * self.common / total if total else 1.0

    @property
    def order(self):
        return self.in_order / self.truth_length if self.truth_length else float(self.reading_length == 0)

    @property
    def kk_recall(self):
        return self.kk_common / self.kk_truth if self.kk_truth else None

    @property
    def kk_precision(self):
        return self.kk_common / self.kk_reading if self.kk_reading else None

    @property
    def ascii_share(self):
        return self.ascii_kept / self.ascii_wanted if self.ascii_wanted else None

    @property
    def width_fidelity(self):
        return self.ascii_kept / self.ascii_read if self.ascii_read else None


def score_page(truth_text, reading_text):
    truth, reading = fold(truth_text), fold(reading_text)
    t, r = truth.text, reading.text
    kk_t = [c for c in t if is_kana_or_kanji(c)]
    kk_r = [c for c in r if is_kana_or_kanji(c)]
    kept, read, wanted = ascii_fidelity(truth, reading)
    return PageScores(len(t), len(r), overlap(t, r), max(0, len(t) - edit_distance(t, r)),
                      len(kk_t), len(kk_r), overlap(kk_t, kk_r), kept, read, wanted)
