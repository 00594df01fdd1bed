#include "block_lines.h"

#include <algorithm>

#include "ink_runs.h"
#include "median.h"

namespace {

// A line this many characters long or shorter holds one character
// across: what the other direction takes for its lines.
constexpr double kSingleCharacterSpan = 1.3;
// A run thinner than this share of the block's lines is ruby when it lies
// within kRubyGap of their thickness beside a line of full thickness.
constexpr double kRubyThickness = 0.65;
constexpr double kRubyGap = 0.5;
constexpr double kFullThickness = 0.8;
// Ruby of two base words apart stands farther apart along the line than
// the half-size kana of one word, which touch or nearly.
constexpr double kRubyWordGap = 0.5;
// Only pieces at least this share of a character make the runs of lines:
// the dots of a voiced mark and grain between tightly set lines would
// bridge them. They join the line nearest to them.
constexpr double kLineSide = 0.25;
// Only pieces at least this share of a character decide the direction by
// the lines' lengths and thickness: ruby, punctuation and marks sit off the
// lines' grid.
constexpr double kDecidingSide = 0.65;
// No line is this many characters thick: a direction whose runs would
// hold most pieces in lines so thick is the wrong one, whatever its gaps.
constexpr double kThickLineCharacters = 3.0;

std::vector<int32_t> Gaps(const std::vector<InkRun>& runs) {
    std::vector<int32_t> gaps;
    for (size_t i = 1; i < runs.size(); ++i) gaps.push_back(runs[i].start - runs[i - 1].end);
    return gaps;
}

int32_t UpperQuartile(std::vector<int32_t> values) {
    if (values.empty()) return 0;
    auto quartile = values.begin() + values.size() * 3 / 4;
    std::nth_element(values.begin(), quartile, values.end());
    return *quartile;
}

// The runs a block's pieces would make, were its lines to run across
// alongRows, and the pieces of each; found once for each test of the
// direction.
struct TrialLines {
    bool alongRows;
    std::vector<InkRun> runs;
    std::vector<std::vector<LayoutBox>> members;
};

TrialLines LinesAlong(const std::vector<LayoutBox>& pieces, const LayoutBox& within, bool alongRows) {
    TrialLines lines{alongRows, CoveredRuns(pieces, within, alongRows), {}};
    lines.members = PiecesOfRuns(pieces, lines.runs, alongRows);
    return lines;
}

// The median length along the lines of the lines.
int32_t MedianLineLength(const TrialLines& lines) {
    std::vector<int32_t> lengths;
    for (const std::vector<LayoutBox>& members : lines.members) {
        if (members.empty()) continue;
        LayoutBox box = Union(members);
        lengths.push_back(lines.alongRows ? box.Width() : box.Height());
    }
    return lengths.empty() ? 0 : UpperMedian(lengths);
}

// The thickness across of the line that holds the median of pieceCount
// pieces.
int32_t TypicalThickness(const TrialLines& lines, size_t pieceCount) {
    std::vector<std::pair<int32_t, size_t>> thicknessAndPieces;
    for (size_t i = 0; i < lines.runs.size(); ++i)
        thicknessAndPieces.emplace_back(lines.runs[i].end - lines.runs[i].start, lines.members[i].size());
    std::sort(thicknessAndPieces.begin(), thicknessAndPieces.end());
    size_t counted = 0;
    for (auto [thickness, count] : thicknessAndPieces) {
        counted += count;
        if (2 * counted >= pieceCount) return thickness;
    }
    return 0;
}

// The words of a run of ruby: its pieces parted where a gap along the
// line is wider than kRubyWordGap of the line's thickness, each the ruby
// of its own base characters.
std::vector<LayoutBox> RubyWords(const std::vector<LayoutBox>& pieces, const LayoutBox& within, bool vertical, double full) {
    std::vector<InkRun> words;
    for (const InkRun& run : CoveredRuns(pieces, within, vertical)) {
        if (!words.empty() && run.start - words.back().end <= kRubyWordGap * full) words.back().end = run.end;
        else words.push_back(run);
    }
    std::vector<LayoutBox> boxes;
    for (const std::vector<LayoutBox>& word : PiecesOfRuns(pieces, words, vertical))
        if (!word.empty()) boxes.push_back(Union(word));
    return boxes;
}

std::vector<int32_t> Thicknesses(const std::vector<InkRun>& runs) {
    std::vector<int32_t> thickness;
    for (const InkRun& run : runs) thickness.push_back(run.end - run.start);
    return thickness;
}

// The runs of the lines' pieces, a run's outermost part on the side of its
// ruby (above across, right down) parted from it where it is as thin as
// ruby, the rest as thick as a full line, and no piece crosses between.
// Ruby may touch its line with no blank row between: on the document
// evaluation's manual-sawarabi-mincho-p1 at 200 dpi the ruby over 冗長 ends
// on the row before the raised footnote mark of its line begins, and the
// two made one run 40 pixels thick for lines of 28. Only that side: an
// underscore below a line touches it the same way (manual-ipaex-p2 at
// 200 dpi).
std::vector<InkRun> RunsWithRubyParted(const std::vector<LayoutBox>& pieces, const LayoutBox& within, bool vertical) {
    bool alongRows = !vertical;
    std::vector<InkRun> covered = CoveredRuns(pieces, within, alongRows);
    double full = UpperQuartile(Thicknesses(covered));
    std::vector<std::vector<LayoutBox>> members = PiecesOfRuns(pieces, covered, alongRows);
    std::vector<InkRun> runs;
    for (size_t i = 0; i < covered.size(); ++i) {
        std::vector<InkRun> parts = CrossedRuns(members[i], alongRows);
        const InkRun& side = vertical ? parts.back() : parts.front();
        InkRun rest = vertical ? InkRun{covered[i].start, side.start} : InkRun{side.end, covered[i].end};
        if (parts.size() < 2 || side.end - side.start >= kRubyThickness * full || rest.end - rest.start < kFullThickness * full)
            runs.push_back(covered[i]);
        else if (vertical) runs.insert(runs.end(), {rest, side});
        else runs.insert(runs.end(), {side, rest});
    }
    return runs;
}

}  // namespace

bool IsVertical(const InkBlock& block, int32_t characterSize) {
    std::vector<LayoutBox> pieces = PiecesOfSide(block.components, kDecidingSide * characterSize);
    TrialLines rows = LinesAlong(pieces, block.box, true), columns = LinesAlong(pieces, block.box, false);
    double single = kSingleCharacterSpan * characterSize;
    bool rowsSingle = MedianLineLength(rows) <= single;
    bool columnsSingle = MedianLineLength(columns) <= single;
    // A lone character or two, such as a page number, reads across.
    if (rowsSingle || columnsSingle) return rowsSingle && !columnsSingle;
    double thick = kThickLineCharacters * characterSize;
    bool rowsThick = TypicalThickness(rows, pieces.size()) >= thick;
    bool columnsThick = TypicalThickness(columns, pieces.size()) >= thick;
    if (rowsThick != columnsThick) return rowsThick;
    // The gaps are those between the pieces that make lines: of code in a
    // monospace face only the tall letters are as large as deciding pieces,
    // a few in a word, and the columns between them stood wider apart than
    // the lines (a framed listing of three lines of wget commands read as
    // 35 columns on the document evaluation's twocolumn-noto-p3 at 200 dpi:
    // 14 pixels between its lines, 17 between columns of tall letters,
    // 4 between columns of all its letters).
    std::vector<LayoutBox> linePieces = PiecesOfSide(block.components, kLineSide * characterSize);
    int32_t lineGap = UpperQuartile(Gaps(CoveredRuns(linePieces, block.box, true)));
    int32_t columnGap = UpperQuartile(Gaps(CoveredRuns(linePieces, block.box, false)));
    if (lineGap != columnGap) return columnGap > lineGap;
    return block.box.Height() > block.box.Width();
}

BlockLines CutBlockLines(const InkBlock& block, bool vertical, int32_t characterSize) {
    bool alongRows = !vertical;
    std::vector<InkRun> runs = RunsWithRubyParted(PiecesOfSide(block.components, kLineSide * characterSize), block.box, vertical);
    std::vector<std::vector<LayoutBox>> members = PiecesOfRuns(block.components, runs, alongRows);
    std::vector<int32_t> thickness = Thicknesses(runs);
    double full = UpperQuartile(thickness);
    auto isFull = [&](size_t i) { return thickness[i] >= kFullThickness * full; };
    auto fullBefore = [&](size_t i) { return i > 0 && isFull(i - 1) && runs[i].start - runs[i - 1].end <= kRubyGap * full; };
    auto fullAfter = [&](size_t i) {
        return i + 1 < runs.size() && isFull(i + 1) && runs[i + 1].start - runs[i].end <= kRubyGap * full;
    };
    BlockLines lines;
    // Ruby stands above its line and right of its column: it goes to the
    // full run after it across, or before it down, where that one is beside.
    std::vector<std::pair<LayoutBox, size_t>> ruby;  // with the index its line will have
    for (size_t i = 0; i < runs.size(); ++i) {
        if (members[i].empty()) continue;
        bool before = fullBefore(i), after = fullAfter(i);
        if (thickness[i] < kRubyThickness * full && (before || after)) {
            bool toNext = vertical ? !before : after;
            for (const LayoutBox& word : RubyWords(members[i], block.box, vertical, full))
                ruby.emplace_back(word, toNext ? lines.lines.size() : lines.lines.size() - 1);
            continue;
        }
        lines.lines.push_back(Union(members[i]));
        lines.pieces.push_back(std::move(members[i]));
    }
    // Columns read right to left.
    size_t count = lines.lines.size();
    if (vertical) {
        std::reverse(lines.lines.begin(), lines.lines.end());
        std::reverse(lines.pieces.begin(), lines.pieces.end());
        std::reverse(ruby.begin(), ruby.end());
    }
    for (auto& [box, line] : ruby) lines.ruby.push_back(RubyRun{box, vertical ? count - 1 - line : line});
    return lines;
}
