/*
 * Projects boxes of ink onto one axis, rows or columns, and works with the half-open intervals
 * they cover there. Pieces are first turned into runs, and PiecesOfRuns then hands each piece back
 * to one run. Its binary search needs the runs ascending and disjoint, as both run finders return
 * them.
 */
#include "ink_runs.h"

#include <algorithm>

std::vector<InkRun> CoveredRuns(const std::vector<LayoutBox>& pieces, const LayoutBox& within, bool alongRows) {
    int32_t origin = alongRows ? within.top : within.left;
    int32_t length = alongRows ? within.Height() : within.Width();
    // Holds +1 where a piece starts and -1 at its exclusive end, so a running sum counts the
    // pieces over each row. The extra slot takes ends on the far edge of within; pieces must not
    // reach outside it.
    std::vector<int32_t> starts(length + 1, 0);
    for (const LayoutBox& piece : pieces) {
        ++starts[(alongRows ? piece.top : piece.left) - origin];
        --starts[(alongRows ? piece.bottom : piece.right) - origin];
    }
    std::vector<InkRun> runs;
    int32_t depth = 0;
    for (int32_t i = 0; i < length; ++i) {
        bool wasCovered = depth > 0;
        depth += starts[i];
        // Pieces at rows 0-3 and 3-5 keep depth at 1 on row 3, giving one run 0-5; CrossedRuns
        // gives two.
        if (depth > 0 && !wasCovered) runs.push_back(InkRun{origin + i, origin + i + 1});
        if (depth > 0) runs.back().end = origin + i + 1;
    }
    return runs;
}

std::vector<InkRun> CrossedRuns(std::vector<LayoutBox> pieces, bool alongRows) {
    auto start = [alongRows](const LayoutBox& piece) { return alongRows ? piece.top : piece.left; };
    auto end = [alongRows](const LayoutBox& piece) { return alongRows ? piece.bottom : piece.right; };
    std::sort(pieces.begin(), pieces.end(), [&](const LayoutBox& a, const LayoutBox& b) { return start(a) < start(b); });
    std::vector<InkRun> runs;
    for (const LayoutBox& piece : pieces) {
        // The max keeps the run's end when a piece lies wholly inside an earlier, longer one.
        if (!runs.empty() && start(piece) < runs.back().end) runs.back().end = std::max(runs.back().end, end(piece));
        else runs.push_back(InkRun{start(piece), end(piece)});
    }
    return runs;
}

std::vector<std::vector<LayoutBox>> PiecesOfRuns(const std::vector<LayoutBox>& pieces, const std::vector<InkRun>& runs,
                                                 bool alongRows) {
    std::vector<std::vector<LayoutBox>> members(runs.size());
    if (runs.empty()) return members;
    for (const LayoutBox& piece : pieces) {
        int32_t centre = alongRows ? (piece.top + piece.bottom) / 2 : (piece.left + piece.right) / 2;
        auto run = std::upper_bound(runs.begin(), runs.end(), centre, [](int32_t c, const InkRun& r) { return c < r.end; });
        // With runs 0-10 and 20-30, centre 14 steps back to the first (4 against 6), while 15 ties
        // and stays with the later. A centre past the last run joins that run.
        if (run == runs.end() || (run != runs.begin() && run->start > centre && centre - std::prev(run)->end < run->start - centre))
            --run;
        members[run - runs.begin()].push_back(piece);
    }
    return members;
}

std::vector<LayoutBox> PiecesOfSide(const std::vector<LayoutBox>& pieces, double side) {
    std::vector<LayoutBox> kept;
    for (const LayoutBox& piece : pieces)
        if (std::max(piece.Width(), piece.Height()) >= side) kept.push_back(piece);
    return kept.empty() ? pieces : kept;
}

LayoutBox Union(const std::vector<LayoutBox>& pieces) {
    LayoutBox box = pieces.front();
    for (const LayoutBox& piece : pieces) box = Joined(box, piece);
    return box;
}

LayoutBox Joined(const LayoutBox& a, const LayoutBox& b) {
    return LayoutBox{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Widened before multiplying, so the product is formed in 64 bits.
int64_t Area(const LayoutBox& box) { return int64_t{box.Width()} * box.Height(); }

bool Inside(const LayoutBox& inner, const LayoutBox& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}
