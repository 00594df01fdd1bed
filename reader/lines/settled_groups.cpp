#include "lines/settled_groups.h"

#include <algorithm>

#include "lines/line_geometry.h"

namespace {

// A settled group spans at least this many pitches along the line (the
// pitch bounds it above); its first and last pieces' ink at least this
// many pitches on its longer side, larger than any mark, so that a kana
// and the comma after it (し、 against ハ) are left to the search.
constexpr double kSettledLength = 0.7;
constexpr double kSettledEndSide = 0.45;
// The distance of its first candidate, on the reader's scale, below this
// (87 % of the search's choices on the documents at 300 dpi read closer),
// and its second and fourth candidates past the recogniser's clear tests.
// With 70 in place of 64, 40 settled groups were not chosen before (Latin
// pairs read as 皿, 叩, 上) where there were 12; clear of the second alone,
// a column's ｅ and － settled as one, two errors more on the evaluation lines.
constexpr double kSettledDistance = 64.0;

struct Extent {
    int32_t start, end;
};

Extent AlongLine(const CellBox& box, bool vertical) {
    return vertical ? Extent{box.top, box.bottom} : Extent{box.left, box.right};
}

// Hiragana, katakana (not the long-vowel mark) and the kanji after 一: the
// shapes whose parts are never characters of their own. Letters, digits,
// dashes and signs split into pieces are left to the search.
bool IsKanaOrKanji(uint16_t code) {
    return (code >= 0x3041 && code <= 0x3096) || (code >= 0x30A1 && code <= 0x30FA) || (code > 0x4E00 && code <= 0x9FFF);
}

// The blank between pieces k and k + 1 along the line.
int32_t GapAfter(const LineCells& line, size_t k, bool vertical) {
    return AlongLine(line.pieces[k + 1], vertical).start - AlongLine(line.pieces[k], vertical).end;
}

// A group stands apart from its neighbours: no larger group the pitch allows
// holds it, and no blank inside it is wider than those at its ends. Without
// these, the right stroke of リ and the レ after it settle as 月.
bool StandsApart(const LineCells& line, size_t first, size_t last, bool vertical) {
    if (static_cast<size_t>(line.lastJoinable[first]) > last) return false;
    if (first > 0 && static_cast<size_t>(line.lastJoinable[first - 1]) >= last) return false;
    int32_t inner = 0;
    for (size_t k = first; k < last; ++k) inner = std::max(inner, GapAfter(line, k, vertical));
    if (first > 0 && GapAfter(line, first - 1, vertical) < inner) return false;
    return last + 1 == line.pieces.size() || GapAfter(line, last, vertical) >= inner;
}

bool EndIsNoMark(const InkImage& image, const CellBox& piece, double pitch) {
    CellBox ink = InkBoxOf(image, piece);
    return std::max(ink.right - ink.left, ink.bottom - ink.top) > kSettledEndSide * pitch;
}

struct Candidate {
    size_t first, last;
    double distance;
};

// The groups of more than one piece that may be settled, each read.
std::vector<Candidate> Candidates(const InkImage& image, const LineCells& line, bool vertical, AnswerSource& answers) {
    double pitch = std::max(1, line.pitch);
    std::vector<Candidate> candidates;
    for (size_t first = 0; first < line.pieces.size(); ++first) {
        if (!EndIsNoMark(image, line.pieces[first], pitch)) continue;
        for (size_t last = first + 1; last <= static_cast<size_t>(line.lastJoinable[first]); ++last) {
            Extent along = AlongLine(line.Group(first, last), vertical);
            if (along.end - along.start < kSettledLength * pitch || !StandsApart(line, first, last, vertical) ||
                !EndIsNoMark(image, line.pieces[last], pitch))
                continue;
            const CellAnswer& answer = answers(first, last);
            if (answer.candidates.empty() || !answer.clearOfSecond || !answer.clearOfFourth || !IsKanaOrKanji(answer.candidates[0].code)) continue;
            double distance = ReaderDistance(answer, 0);
            if (distance < kSettledDistance) candidates.push_back(Candidate{first, last, distance});
        }
    }
    return candidates;
}

}  // namespace

SettledSpans SettleGroups(const InkImage& image, const LineCells& line, bool vertical, AnswerSource& answers) {
    std::vector<Candidate> candidates = Candidates(image, line, vertical, answers);
    // The closest first, each clear of those taken before it.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    std::vector<bool> taken(line.pieces.size(), false);
    SettledSpans spans;
    for (const Candidate& c : candidates) {
        if (std::any_of(taken.begin() + static_cast<std::ptrdiff_t>(c.first), taken.begin() + static_cast<std::ptrdiff_t>(c.last) + 1,
                        [](bool t) { return t; }))
            continue;
        std::fill(taken.begin() + static_cast<std::ptrdiff_t>(c.first), taken.begin() + static_cast<std::ptrdiff_t>(c.last) + 1, true);
        Extent along = AlongLine(line.Group(c.first, c.last), vertical);
        spans.emplace_back(along.start, along.end);
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

bool InsideSettled(const CellBox& piece, bool vertical, const SettledSpans& spans) {
    Extent along = AlongLine(piece, vertical);
    return std::any_of(spans.begin(), spans.end(),
                       [&](const auto& span) { return span.first <= along.start && along.end <= span.second; });
}

std::vector<bool> SettledBoundaries(const LineCells& line, bool vertical, const SettledSpans& spans) {
    std::vector<bool> inside(line.pieces.size() + 1, false);
    for (size_t k = 1; k < line.pieces.size(); ++k) {
        int32_t before = AlongLine(line.pieces[k - 1], vertical).end, after = AlongLine(line.pieces[k], vertical).start;
        inside[k] = std::any_of(spans.begin(), spans.end(),
                                [&](const auto& span) { return span.first < after && before < span.second; });
    }
    return inside;
}
