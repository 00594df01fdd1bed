#!/usr/bin/env python3
"""Writes the class numbering (classes.tsv) to standard output.

    tools/data/make_classes.py > tools/data/classes.tsv

The library fixes some class numbers: the charset ranges, the fixed
candidate lists of wide and tall shapes and the voiced pairs. Those numbers
are pinned below to the characters that need them; the remaining slots are
filled in JIS order. kanji_ink.tsv (ink pixels of each level-1 kanji in
IPAGothic at 32 px) picks the simplest kanji for the slots below 700, which
are scored by the diagonal model.
"""
import os
import sys

MAIN_COUNT = 3259
EXT_COUNT = 3394
DIAGONAL_CLASS_COUNT = 700
HORIZONTAL_ONLY = [694, 695] + list(range(3205, 3222)) + [3227, 3228]
VERTICAL_ONLY = [697, 698, 699] + list(range(3241, 3259))

BRACKETS = "（）〔〕［］｛｝〈〉《》「」『』【】"
# Level-1 kanji of obsolete units, left to the extended inventory.
LEFT_OUT_KANJI = "噸匁粍糎"
# Lower-case letters whose shape is that of the capital once normalised.
SAME_AS_CAPITAL = "ｃｏｓｖｗｘｚ"
# Small kana and the twins that the library offers as look-alike alternates.
ALTERNATES = "ぁぃぅぇぉっゃゅょゎァィゥェォツヘベヤユヨヮヵヶぺ"
# Left out because once normalised they take the shape of a character that
# print uses far more often: ’ and ‘ that of ，, ° that of 。, ． and ■ that
# of ・, ヽ that of 、. Greek letters of technical print take their places.
SYMBOLS = ("、。，・？ゝゞ々〆〇／＼“”＋±×÷≠＜＞∞℃￥＄％＃＆＊＠§☆★○●◎"
           "□△▲※〒→←↑↓♪αβμπ")


def jis_rows(first, last):
    chars = []
    for row in range(first, last + 1):
        for cell in range(1, 95):
            try:
                chars.append(bytes([row + 0xA0, cell + 0xA0]).decode("euc_jp"))
            except UnicodeDecodeError:
                pass
    return chars


def pinned_classes():
    """Class number -> (character, direction, render) for every number the library fixes."""
    pins = {}

    def pin(index, char, direction="both", render="upright"):
        assert index not in pins, index
        pins[index] = (char, direction, render)

    # Horizontal tall brackets and their sideways forms in vertical text,
    # which come out wide.
    horizontal_brackets = [694, 695] + list(range(3206, 3222))
    vertical_brackets = [697, 698, 699] + list(range(3242, 3256))
    for index, char in zip(horizontal_brackets, BRACKETS):
        pin(index, char, "horizontal")
    # 『 and 』 never come out wide when turned; 『 takes the one vertical-only
    # number outside the wide list.
    turned = BRACKETS.replace("『", "")
    pin(3241, "『", "vertical", "rotated")
    for index, char in zip(vertical_brackets, turned):
        pin(index, char, "vertical", "rotated")
    pin(3256, "｜", "vertical", "rotated")
    # Long vowel mark and leader: wide across a line, tall down a column.
    pin(3205, "ー", "horizontal")
    pin(3257, "ー", "vertical", "rotated")
    pin(3227, "…", "horizontal")
    pin(3258, "…", "vertical", "rotated")
    pin(3228, "〜", "horizontal")
    # Wide in both directions.
    pin(755, "一")
    pin(3027, "＝")
    # Tall in both directions.
    for index, char in zip([2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3192], "！：；ｌＩｉｊ１｜"):
        pin(index, char)
    # Narrow or flat, but never beyond the wide / tall limits: valid in both
    # directions, so they must not come out tall or wide at all.
    pin(3189, "ｆ")
    pin(3190, "≡")
    pin(3191, "≒")
    # Voiced form first, semi-voiced second. Measured with ovilen-voiced-pairs
    # on renders of the training faces, by a model whose numbering gave the
    # resolver no pair: it spares the most misreads for ば/ぱ, then ぼ/ぽ,
    # ぶ/ぷ, ブ/プ, バ/パ and ビ/ピ; バ/パ gains most from the largest mark
    # corner, ブ/プ from one of the two middle ones. For ボ/ポ and び/ぴ it
    # set more right reads wrong than it set misreads right, and べ/ペ came
    # out even: those three are left to the discriminants.
    for index, pair in zip([3019, 3022, 3089, 3092, 3095, 3099], ["ばぱ", "ぼぽ", "バパ", "ビピ", "ブプ", "ぶぷ"]):
        pin(index, pair[0])
        pin(index + 1, pair[1])
    # The pairs the resolver does not settle are scored by the eigen model
    # too: it misreads a pair half as often as the diagonal one.
    for index, char in zip(range(3013, 3019), "びぴべペボポ"):
        pin(index, char)
    return pins


def main_classes(kanji_ink):
    pins = pinned_classes()
    pinned_chars = {char for char, _, _ in pins.values()}
    rows = jis_rows(1, 8)
    digits = [c for c in rows if "０" <= c <= "９"]
    letters = [c for c in rows if c.isalpha() and "Ａ" <= c <= "ｚ" and c not in SAME_AS_CAPITAL]
    kana = [c for c in rows if ("ぁ" <= c <= "ゖ" or "ァ" <= c <= "ヶ") and c not in ALTERNATES]
    simple = [c for c in digits + letters + kana + list(SYMBOLS) if c not in pinned_chars]

    level1 = [c for c in jis_rows(16, 47) if c not in LEFT_OUT_KANJI and c not in pinned_chars]
    free_below = [i for i in range(DIAGONAL_CLASS_COUNT) if i not in pins]
    diagonal_kanji = set(sorted(level1, key=lambda c: (kanji_ink[c], c))[: len(free_below) - len(simple)])
    fill = simple + [c for c in level1 if c in diagonal_kanji] + [c for c in level1 if c not in diagonal_kanji]

    classes = []
    free = iter(fill)
    for index in range(MAIN_COUNT):
        classes.append(pins[index] if index in pins else (next(free), "both", "upright"))
    assert next(free, None) is None, "more characters than classes"
    return classes


def ext_classes():
    return [(c, "both", "upright") for c in jis_rows(16, 47) if c in LEFT_OUT_KANJI] + \
           [(c, "both", "upright") for c in jis_rows(48, 84)]


def read_ink(path):
    ink = {}
    with open(path) as f:
        for line in f:
            code, count = line.split()
            ink[chr(int(code, 16))] = int(count)
    return ink


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    main_set = main_classes(read_ink(os.path.join(here, "kanji_ink.tsv")))
    ext_set = ext_classes()
    assert len(main_set) == MAIN_COUNT and len(ext_set) == EXT_COUNT
    out = sys.stdout
    out.write(HEADER)
    for name, entries in (("main", main_set), ("ext", ext_set)):
        for index, (char, direction, render) in enumerate(entries):
            out.write(f"{name}\t{index}\tU+{ord(char):04X}\t{direction}\t{render}\t{char}\n")


HEADER = """\
# Class numbering of the ovilen model: written by make_classes.py, read by the
# trainer (jpcode.uni is the main list in class order) and the evaluation.
#
# diagonalClassCount = 700: classes 0 to 699 are scored by the diagonal model
# (kana, digits, letters, symbols and the simplest kanji), 700 on by the
# eigen model.
#
# set<TAB>index<TAB>code<TAB>direction<TAB>render<TAB>char
#   set        main (3259 classes) or ext (3394, the extended inventory)
#   direction  both, horizontal (charset bit 0 clear only) or vertical
#              (bit 0 set only); fixed by the class number
#   render     upright, or rotated: the glyph turned 90 degrees clockwise as
#              vertical setting turns it. A vertical-only class carries the
#              code of the character it shows, so a code may stand at two
#              class numbers, one horizontal and one vertical.
#
# Wide and tall shapes skip the cluster search and are matched against fixed
# lists of class numbers; these lists hold:
#   wide, vertical      755 一, 3027 ＝, 697-699 and 3242-3256 brackets turned
#                       sideways (and ｜)
#   wide, horizontal    755 一, 3027 ＝, 3190 ≡, 3191 ≒, 3205 ー, 3227 …, 3228 〜
#   tall, vertical      ！ ： ； ｌ Ｉ ｉ ｊ １ ｜, 3257 ー, 3258 …
#   tall, horizontal    the same nine, 3189 ｆ, 694-695 and 3206-3221 brackets
# Any character that can come out wide or tall must be on the list of its
# direction: dashes other than ー and 一 (― ‐ − ＿ ￣), the leader ‥ and the
# double bar ‖ have no place there and are left out; the long bars are read
# as ー or 一. The turned forms of ― and 〜 are left out for the same reason.
#
# Voiced pairs, voiced first: 3099 ぶ/ぷ, 3022 ぼ/ぽ, 3095 ブ/プ, 3092 ビ/ピ,
# 3019 ば/ぱ, 3089 バ/パ. び ぴ べ ペ ボ ポ at 3013-3018, in the eigen model.
#
# Not classes: the small kana and twins that the library offers as
# look-alike alternates (ぁ after あ, ツ after ッ, ヘ after へ, ぺ after ペ, ...),
# ｃ ｏ ｓ ｖ ｗ ｘ ｚ, which normalise to the shape of their capitals, and
# ’ ‘ ° ． ■ ヽ, which normalise to the shapes of ， ， 。 ・ ・ 、.
# The main set holds every JIS X 0208 level-1 kanji but 噸 匁 粍 糎; the
# extended set holds those four and level 2.
"""

if __name__ == "__main__":
    main()
