#include "page/page_reader.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "lines/line_cells.h"
#include "text/utf8.h"

namespace {

CellBox CellOfBox(const LayoutBox& box) { return CellBox{box.left, box.top, box.right, box.bottom}; }

CellBox Shifted(const CellBox& box, int32_t dx, int32_t dy) {
    return CellBox{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
}

// Boxes of the deskewed page mapped back onto the page as given. The layout
// turned the page clockwise by its skew about the centre (Leptonica's sense
// of a positive angle), so a point p of the deskewed page came from
// c + (dx cos a + dy sin a, dy cos a - dx sin a), (dx, dy) = p - c; a box's
// corners are mapped so and bounded, within the page.
class PageFrame {
public:
    PageFrame(float skewDegrees, int32_t width, int32_t height)
        : cos_(std::cos(skewDegrees * kRadiansPerDegree)), sin_(std::sin(skewDegrees * kRadiansPerDegree)),
          centreX_(width / 2), centreY_(height / 2), width_(width), height_(height) {}

    CellBox operator()(const CellBox& box) const {
        double left = width_, top = height_, right = 0, bottom = 0;
        for (int32_t x : {box.left, box.right})
            for (int32_t y : {box.top, box.bottom}) {
                double dx = x - centreX_, dy = y - centreY_;
                double pageX = centreX_ + dx * cos_ + dy * sin_, pageY = centreY_ + dy * cos_ - dx * sin_;
                left = std::min(left, pageX), right = std::max(right, pageX);
                top = std::min(top, pageY), bottom = std::max(bottom, pageY);
            }
        auto clamp = [](double value, int32_t limit) {
            return std::clamp(static_cast<int32_t>(std::lround(value)), 0, limit);
        };
        CellBox mapped{clamp(left, width_), clamp(top, height_), clamp(right, width_), clamp(bottom, height_)};
        mapped.left = std::min(mapped.left, width_ - 1), mapped.top = std::min(mapped.top, height_ - 1);
        mapped.right = std::max(mapped.right, mapped.left + 1), mapped.bottom = std::max(mapped.bottom, mapped.top + 1);
        return mapped;
    }

private:
    static constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
    double cos_, sin_;
    double centreX_, centreY_;
    int32_t width_, height_;
};

// The line's text band and the extent of its ink along it, in the line.
CellBox InkExtent(const LineCells& cells, bool vertical) {
    int32_t first = cells.pieces.front().left, last = cells.pieces.back().right;
    if (vertical) return CellBox{cells.bandStart, cells.pieces.front().top, cells.bandEnd + 1, cells.pieces.back().bottom};
    return CellBox{first, cells.bandStart, last, cells.bandEnd + 1};
}

std::optional<LineResult> ReadPageLine(const Pix* page, const LayoutBox& box, bool vertical, const std::string& file,
                                       const PageOptions& options, const LineContext& context) {
    InkImage ink = InkImageOf(page, PixelRect{box.left, box.top, box.right, box.bottom});
    LineCells cells = CutLine(ink, vertical);
    if (cells.pieces.empty()) return std::nullopt;
    LineResult line;
    line.reading = ReadLine(ink, cells, vertical, options.mode, file, context);
    line.box = Shifted(InkExtent(cells, vertical), box.left, box.top);
    for (CharacterReading& character : line.reading.characters)
        character.box = Shifted(character.box, box.left, box.top);
    return line;
}

// Ruby is kana. Runs as thin as ruby beside a line that read otherwise
// are what is left of a frame or a rule, or a note's mark (on the typeset
// documents of tools/eval: ｜｜｜, １日日日, １１): left out of the text as
// ruby is, and not given as ruby.
bool IsKana(const std::string& text) {
    std::optional<std::vector<char32_t>> points = DecodeUtf8(text);
    return points && !points->empty() && std::all_of(points->begin(), points->end(), [](char32_t c) {
        return (c >= U'ぁ' && c <= U'ゖ') || (c >= U'ァ' && c <= U'ヺ') || c == U'ー';
    });
}

// The ruby beside line l of block, each run read as a line of its own
// with no text before it.
std::vector<RubyResult> ReadRuby(const PageLayout& layout, const TextBlock& block, size_t l, const std::string& file,
                                 const PageOptions& options, const PageFrame& frame) {
    std::vector<RubyResult> ruby;
    for (const RubyRun& run : block.ruby) {
        if (run.line != l) continue;
        std::optional<LineResult> read = ReadPageLine(layout.ruby.get(), run.box, block.vertical, file, options, options.context);
        if (read && IsKana(read->reading.text)) ruby.push_back(RubyResult{frame(read->box), read->reading.text});
    }
    return ruby;
}

// Turning back by area mapping softens the page a second time (the turn it
// was scanned with was the first), and the thin strokes of small print
// fade below the threshold; an unsharp mask of kUnsharpHalfWidth pixels
// taking kUnsharpFraction of the difference restores them where the
// layout's character size is below kSmallPrint pixels. Lines read one by
// one from pages turned by 1 to 5 degrees and turned back, against the
// same pages set straight, summed over 42 groups of 16 pages (IPAex, Noto
// Sans Thin, Noto Serif Light, Hanazono and two faces of the Kouzan brush
// family, a 32-pixel em, character sizes 18 to 25, clean and degraded):
// -17.5 points without a mask, -13.6 with a half-width of 1 and 0.2, -7.8,
// -3.8 and -4.4 with 2 and 0.2, 0.3 and 0.4, -10.1 to -4.6 with 3; plain
// faces moved by 0.1 at most. Larger print gains nothing sure: at a 44- and
// 48-pixel em (sizes 28 to 37) the brush faces moved by -1.8 to +2, and
// Noto Sans Thin on grainy paper lost 1 to 2 points, the mask sharpening
// the grain. The mask costs 36 ms on a 300-dpi A4 page.
//
// Print below kFaintPrint on paper whose grain is below kSmoothGrain
// takes kFaintUnsharpFraction. Pages read against the same text set straight,
// summed over turns of 1, 2, 3 and 5 degrees, 16 pages each, horizontal
// and vertical, at 0.3 / 1.0 / 1.25 / 1.5: Kouzan Brush Sousyo and Gyosho
// at a 32-pixel em (sizes 17 to 19) lost 34.2 / 18.8 / 19.3 / 18.9 points
// on clean pages, 89.6 / 55.5 / 49.9 / 47.4 blurred after the turn, and at
// a 24-pixel em 81.1 / 46.0 / - / 27.1; IPAex Mincho and Gothic, Hanazono
// and Noto Sans Thin at a 24-pixel em (sizes 18 to 21) -42.1 / -40.7 / - /
// -41.2 clean, 133.7 / 57.4 / - / 44.0 blurred and grainy. Print of 24 to
// 27 pixels keeps kUnsharpFraction: the same plain faces at a 32-pixel em
// (24 and 25) gained nothing (Hanazono lost 0.3 to 0.6), and a scanned
// page of IPAex print of size 27 read 0.4 points worse (brackets as コ).
// Grainy paper keeps it too, as does paper whose grain was not judged: the
// mask sharpens the grain (Noto Sans Thin with grain of 36 levels, turned
// and blurred, lost 4 to 7 points more at 1.25 than at 0.3, at 0.6 to 0.8
// 0.5 to 2). Paper just short of grainy does worst: Kouzan Brush Sousyo
// with grain of 30 levels (a grain of 0.33 to 0.35, one page in four
// under the third that makes it grainy), turned by 1 degree, lost 21.3
// points at 1.25 against 5.9 at 0.3; at 24 levels (0.27 to 0.29) it gained
// (55 -> 37 over six seen faces and four turns), at 0 to 18 levels the
// grain is 0 to 0.21.
//
// Below kFaintPrint the page comes with Otsu's threshold before the mask,
// below which BinarizeTurnedBack does not threshold the sharpened page.
// Larger print keeps the sharpened page's own: the same six seen faces at
// a 32-pixel em (IPAex and Hanazono at sizes 24 and 25) gained 0.35 at
// most over four turns, and the scan of the IPAex reference page 3 (size
// 27, turned as scanned) read worse (its document's scan F 97.1 -> 97.0,
// in order 95.3 -> 95.1).
constexpr int32_t kSmallPrint = 28;
constexpr l_int32 kUnsharpHalfWidth = 2;
constexpr l_float32 kUnsharpFraction = 0.3f;
constexpr int32_t kFaintPrint = 22;
constexpr l_float32 kFaintUnsharpFraction = 1.25f;
constexpr double kSmoothGrain = 0.25;

}  // namespace

TurnedBackGrey TurnBackGrey(const Pix* image, float skewDegrees, int32_t characterSize, std::optional<double> grain) {
    OwnedPix straight = TurnBack(image, skewDegrees);
    if (skewDegrees == 0.0f || characterSize == 0 || characterSize >= kSmallPrint) return {std::move(straight), std::nullopt};
    bool faint = characterSize < kFaintPrint && grain && *grain < kSmoothGrain;
    l_float32 fraction = faint ? kFaintUnsharpFraction : kUnsharpFraction;
    std::optional<int32_t> unsharpened;
    if (characterSize < kFaintPrint) unsharpened = OtsuThreshold(GreyOf(straight.get()).get());
    return {Made(pixUnsharpMasking(straight.get(), kUnsharpHalfWidth, fraction)), unsharpened};
}

TurnedBackPage TurnBackPage(const Pix* image, const BinarizedPage& given, float skewDegrees, int32_t characterSize,
                            const PageOptions& options) {
    TurnedBackGrey grey = TurnBackGrey(image, skewDegrees, characterSize, given.grain);
    TurnedBackPage back;
    back.ink = BinarizeTurnedBack(grey.image.get(), given.grainy, options.threshold, options.binarization, grey.unsharpened);
    back.image = std::move(grey.image);
    return back;
}

PageResult ReadPage(const OwnedPix& image, const std::string& file, int32_t page, const PageOptions& options) {
    PageResult result{file, page, image.width(), image.height(), {}, {}};
    BinarizedPage given = BinarizePage(image.get(), options.threshold, options.binarization);
    OwnedPix binary = std::move(given.ink);
    PageLayout layout = AnalysePage(binary.get(), options.direction);
    float skew = layout.skewDegrees;
    // A turned grey or colour page is turned back before it is binarised
    // again: on pages turned by 2 degrees the layout then loses 0.1 to 1
    // point less than when it turns the binary page.
    const Pix* laidOut = image.get();
    OwnedPix straight;
    if (skew != 0.0f && image.depth() > 1) {
        TurnedBackPage back = TurnBackPage(image.get(), given, skew, layout.characterSize, options);
        straight = std::move(back.image);
        laidOut = straight.get();
        binary = std::move(back.ink);
        layout = AnalysePage(binary.get(), options.direction);
        skew += layout.skewDegrees;
    }
    PageFrame frame(skew, result.width, result.height);
    for (const NonTextRegion& region : layout.regions)
        result.regions.push_back(RegionResult{region.kind, frame(CellOfBox(region.box))});
    for (const PixelRect& tint : TintedAreas(laidOut, layout.characterSize))
        result.regions.push_back(RegionResult{RegionKind::Shade, frame(CellBox{tint.left, tint.top, tint.right, tint.bottom})});
    std::stable_sort(result.regions.begin(), result.regions.end(),
                     [](const RegionResult& a, const RegionResult& b) { return a.box.top < b.box.top; });
    RecognizedCells recognized;
    std::optional<LatinShapes> latinShapes;
    if (options.context.latinModel) latinShapes.emplace(*options.context.latinModel);
    PageOptions reading = options;
    reading.context.recognized = &recognized;
    reading.context.latinShapes = latinShapes ? &*latinShapes : nullptr;
    for (const TextBlock& block : layout.blocks) {
        BlockResult read{frame(CellOfBox(block.box)), block.vertical, {}};
        // Each line of a block goes on from the one before.
        LineContext context = reading.context;
        for (size_t l = 0; l < block.lines.size(); ++l) {
            std::optional<LineResult> line = ReadPageLine(layout.page.get(), block.lines[l], block.vertical, file, options, context);
            if (!line) continue;
            context.before = line->reading.text;
            line->box = frame(line->box);
            for (CharacterReading& character : line->reading.characters) character.box = frame(character.box);
            line->ruby = ReadRuby(layout, block, l, file, reading, frame);
            read.lines.push_back(std::move(*line));
        }
        if (!read.lines.empty()) result.blocks.push_back(std::move(read));
    }
    return result;
}
