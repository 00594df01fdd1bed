"""The document scorer's measures on small pages whose scores are known."""
import pytest

from doc_eval.scores import PageScores, ascii_fidelity, edit_distance, fold, is_kana_or_kanji, score_page


@pytest.mark.parametrize("text, folded", [
    ("ＡＢＣ １２", "ABC12"),                 # full width to ASCII, ideographic space dropped
    ("か\u3099き", "がき"),                    # a combining voicing mark composed
    ("ｶﾞｷﾞ", "ガギ"),                          # half-width katakana and its separate mark
    ("︒︑", "。、"),                          # vertical presentation forms of a PDF text layer
    ("ﬁle\n\tname", "filename"),              # a ligature; white space of every kind
    ("㍿", "株式会社"),                        # one character that folds to four
    ("\u3099", "\u3099"),                     # a mark with nothing before it stays
])
def test_fold(text, folded):
    assert fold(text).text == folded


def test_fold_keeps_each_characters_origin():
    folded = fold("Ａ b㍿")
    assert folded.text == "Ab株式会社"
    assert folded.origin == ("Ａ", "b", "㍿", "㍿", "㍿", "㍿")


@pytest.mark.parametrize("a, b, distance", [
    ("", "", 0), ("", "abc", 3), ("abc", "", 3), ("abc", "abc", 0),
    ("kitten", "sitting", 3), ("日本語の文", "日本の文章", 2), ("ab", "ba", 2),
    ("flaw", "lawn", 2), ("ａ", "a", 1),        # compared as given: folding comes first
])
def test_edit_distance(a, b, distance):
    assert edit_distance(a, b) == distance
    assert edit_distance(b, a) == distance


@pytest.mark.parametrize("truth, reading, order", [
    ("abcd", "abcd", 1.0), ("abcd", "abed", 0.75), ("abcd", "", 0.0),
    ("ab", "abxxxxxx", 0.0),                  # more errors than characters: floored at 0
    ("ａｂ ｃｄ", "abcd", 1.0),               # folded first
    ("", "", 1.0), ("", "x", 0.0),
])
def test_order(truth, reading, order):
    assert score_page(truth, reading).order == pytest.approx(order)


@pytest.mark.parametrize("truth, reading, f", [
    ("abcd", "dcba", 1.0),                    # order does not count
    ("aab", "ab", 0.8),                       # multiset: one a of two
    ("abcd", "ab", 2 * 2 / 6),
    ("ab", "", 0.0), ("", "", 1.0),
])
def test_f(truth, reading, f):
    assert score_page(truth, reading).f == pytest.approx(f)


@pytest.mark.parametrize("c, kana_or_kanji", [
    ("あ", True), ("ゔ", True), ("ア", True), ("ー", True), ("漢", True), ("々", True),
    ("。", False), ("、", False), ("Ａ", False), ("a", False), ("１", False), ("｜", False),
])
def test_kana_kanji_class(c, kana_or_kanji):
    assert is_kana_or_kanji(c) is kana_or_kanji


def test_kana_kanji_recall_and_precision_ignore_other_characters():
    scores = score_page("日本語 GNU。", "日本加語ＧＮＵ、")
    assert scores.kk_recall == 1.0 and scores.kk_precision == pytest.approx(3 / 4)
    blank = score_page("abc", "")
    assert (blank.kk_recall, blank.kk_precision) == (None, None)


@pytest.mark.parametrize("truth, reading, kept, read, wanted", [
    ("Debian GNU/Linux", "Debian GNU/Linux", 14, 14, 14),
    ("Debian GNU/Linux", "ＤｅｂｉａｎＧＮＵ／Ｌｉｎｕｘ", 0, 14, 14),   # right letters, full width
    ("Debian 12", "Ｄebian １2", 6, 8, 8),
    ("tw", "加", 0, 0, 2),                                    # lost letters: not ASCII, not read either
    ("ab", "ba", 1, 1, 2),                                    # matched in order
    ("psql", "ｐｓ（１）", 0, 2, 4),                            # two read (full width), two lost
    ("ＡＢ 日本", "AB 日本", 0, 0, 0),                         # full width in the truth is not asked for
])
def test_ascii_fidelity(truth, reading, kept, read, wanted):
    assert ascii_fidelity(fold(truth), fold(reading)) == (kept, read, wanted)


def test_width_fidelity_leaves_out_letters_not_read():
    # Tesseract's way: every letter it reads is ASCII, but some are lost.
    scores = score_page("Debian GNU", "Debiaｎ 加")
    assert scores.ascii_share == pytest.approx(5 / 9)
    assert scores.width_fidelity == pytest.approx(5 / 6)
    assert score_page("日本", "日本").width_fidelity is None


def test_score_page():
    scores = score_page("東京 Tokyo。\n", "東京Ｔokyo、")
    assert (scores.truth_length, scores.reading_length) == (8, 8)
    assert scores.f == pytest.approx(7 / 8)
    assert scores.order == pytest.approx(7 / 8)
    assert (scores.kk_recall, scores.kk_precision) == (1.0, 1.0)
    assert (scores.ascii_kept, scores.ascii_wanted) == (4, 5)


def test_pages_add_up_by_length():
    long_page, short_page = score_page("あ" * 90, "あ" * 90), score_page("い" * 10, "")
    total = sum([long_page, short_page], PageScores())
    assert total.order == pytest.approx(0.9)
    assert total.f == pytest.approx(2 * 90 / 190)
    assert total.kk_recall == pytest.approx(0.9) and total.kk_precision == 1.0
