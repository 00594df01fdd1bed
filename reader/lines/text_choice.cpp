#include "lines/text_choice.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Full-size kana and their small forms.
constexpr uint16_t kSizePairs[][2] = {
    {0x3042, 0x3041}, {0x3044, 0x3043}, {0x3046, 0x3045}, {0x3048, 0x3047}, {0x304A, 0x3049},
    {0x3064, 0x3063}, {0x3084, 0x3083}, {0x3086, 0x3085}, {0x3088, 0x3087}, {0x308F, 0x308E},
    {0x30A2, 0x30A1}, {0x30A4, 0x30A3}, {0x30A6, 0x30A5}, {0x30A8, 0x30A7}, {0x30AA, 0x30A9},
    {0x30AB, 0x30F5}, {0x30B1, 0x30F6}, {0x30C4, 0x30C3}, {0x30E4, 0x30E3}, {0x30E6, 0x30E5},
    {0x30E8, 0x30E7}, {0x30EF, 0x30EE},
};

// The punctuation that stands low in a line, and the shapes of a ring
// that a full stop blown up to the size of a letter is taken for.
constexpr uint16_t kLowPunctuation[] = {0x3002, 0x3001, 0xFF0C, 0xFF0E};
constexpr uint16_t kRings[] = {0x00B0, 0x309C, 0xFF10, 0xFF2F, 0xFF44, 0xFF24, 0xFF31, 0x25CB, 0x25EF, 0x25CE};
constexpr uint16_t kFullStop = 0x3002;
constexpr uint16_t kComma = 0x3001;

// Kanji and the katakana of the same shape; last, the vertical bar and
// the long vowel mark as a column sets it.
constexpr uint16_t kTwins[][2] = {
    {0x535C, 0x30C8}, {0x4E8C, 0x30CB}, {0x53E3, 0x30ED}, {0x5DE5, 0x30A8}, {0x529B, 0x30AB},
    {0x5915, 0x30BF}, {0x516B, 0x30CF}, {0x4E00, 0x30FC}, {0x5315, 0x30D2}, {0xFF5C, 0x30FC},
};

// Characters of one shape once normalised, besides the size pairs and the
// twins above: a candidate stands for any of its group.
constexpr std::u16string_view kShapeGroups[] = {
    u"Ｏｏ０〇○◯。゜°", u"Ｃｃ", u"Ｓｓ", u"Ｖｖ", u"Ｗｗ", u"Ｘｘ×", u"Ｚｚ", u"ロ口□", u"コ］", u"く〈＜",
    u"ー一－＿―", u"ｌ｜Ｉ１", u"．。・", u"、，", u"＊★☆※", u"（｜ｌ", u"）｜ｌ", u"ｉｊｌ", u"．、", u"へヘ", u"べベ", u"ぺペ", u"りリ", u"十＋", u"ニ二＝",
};

int TwinIndex(uint16_t code) {
    for (int i = 0; i < static_cast<int>(std::size(kTwins)); ++i)
        if (kTwins[i][0] == code || kTwins[i][1] == code) return i;
    return -1;
}

bool IsKatakana(uint16_t code) { return code >= 0x30A1 && code <= 0x30FC && code != 0x30FB; }
bool IsKanji(uint16_t code) { return code >= 0x4E00 && code <= 0x9FFF; }

// Kana that every face sets at least half a pitch wide, which half-width
// letters are not.
constexpr std::u16string_view kWideKana = u"あおかきけさすせそたちてでぬねはほまみむめもやゆよるれろわをん";

// What print gives a character: ranges of its ink's height and width and,
// across a line, of its rise and top above the foot; down a column, of its
// distance right of the axis. Ranges in pitches; an open end is a wide bound.
struct InkRange {
    double minHeight = -9, maxHeight = 9, maxWidth = 9, minWidth = -9;
    double minRise = -9, maxRise = 9, maxTop = 9;
    double minAcross = -9, maxAcross = 9;
};

bool In(std::u16string_view set, uint16_t code) { return set.find(static_cast<char16_t>(code)) != set.npos; }

// Measured on the training faces.
InkRange RangeOf(uint16_t code, bool vertical) {
    InkRange r;
    if (In(u"ａｃｅｍｎｏｒｓｕｖｗｘｚ", code)) r.minHeight = 0.38, r.maxHeight = 0.63, r.minRise = -0.02, r.maxRise = 0.18;
    else if (In(u"ｂｄｆｈｋｌｔｉ", code) || (code >= 0xFF21 && code <= 0xFF3A) || (code >= 0xFF10 && code <= 0xFF19))
        r.minHeight = 0.62, r.maxHeight = 0.84, r.minRise = -0.02, r.maxRise = 0.18;
    else if (In(u"ｇｊｐｑｙ", code)) r.minHeight = 0.52, r.maxRise = 0.0;
    else if (code == 0xFF0E) r.maxHeight = 0.2, r.maxWidth = 0.2, r.maxRise = 0.14, r.minAcross = 0.1;
    else if (code == 0x3002) r.minHeight = 0.2, r.maxHeight = 0.4, r.maxRise = 0.08, r.minAcross = 0.1;
    else if (code == 0x3001) r.minHeight = 0.16, r.maxHeight = 0.36, r.minWidth = 0.19, r.maxRise = 0.08, r.minAcross = 0.1;
    else if (code == 0xFF0C) r.minHeight = 0.16, r.maxHeight = 0.36, r.maxWidth = 0.21, r.maxRise = 0.02, r.minAcross = 0.1;
    else if (code == 0x30FB) r.maxHeight = 0.26, r.maxWidth = 0.26, r.minRise = 0.26, r.maxRise = 0.48, r.minAcross = -0.1, r.maxAcross = 0.1;
    else if (code == 0x30FC && vertical) r.maxWidth = 0.2, r.minHeight = 0.55;
    else if (code == 0x30FC) r.maxHeight = 0.2, r.minWidth = 0.55, r.minRise = 0.3, r.maxRise = 0.52;
    else if (code == 0xFF0D) r.maxHeight = 0.2, r.maxWidth = 0.55, r.minRise = 0.2, r.maxRise = 0.52;
    else if (code == 0x4E00) r.maxHeight = 0.2, r.minWidth = 0.7, r.minRise = 0.3, r.maxRise = 0.55;
    else if (code == 0xFF3F) r.maxHeight = 0.15, r.maxTop = 0.15;
    else if (code == 0xFF5C || code == 0xFF3D || code == 0xFF3B) r.minHeight = 0.85;
    else if (code == 0x30B3) r.maxHeight = 0.82;
    else if (code == 0x30ED) r.maxHeight = 0.8;
    else if (code == 0x25A1 || code == 0x53E3) r.minHeight = 0.68;
    else if (code == 0x3007 || code == 0x25CB || code == 0x25EF) r.minHeight = 0.78;
    else if (code == 0x309C || code == 0x00B0) r.maxHeight = 0.3, r.minRise = 0.4;
    else if (code == 0x2605 || code == 0x2606) r.minHeight = 0.8;
    else if (In(kWideKana, code) || (IsKanji(code) && TwinIndex(code) < 0)) r.minWidth = 0.55;
    return r;
}

// Marks whose shape the ink of a mark-sized cell settles: rings, solid
// dots, and the two commas, whose strokes fall opposite ways. Measured on
// IPAex Mincho and Gothic and Noto Sans CJK at 200 and 300 dpi: the tail
// of ， ends 0.12 to 0.4 of its width left of its head, the stroke of 、
// 0.5 to 0.7 right of its start; a dot's ink stands within 0.12 of upright
// and at most 1.2 times as high as wide, a comma's at least 1.5 times
// (，) or slanting.
constexpr std::u16string_view kRingMarks = u"。゜°〇○";
constexpr std::u16string_view kSolidMarks = u"．・";
constexpr uint16_t kFullWidthComma = 0xFF0C;
constexpr double kLeftTail = -0.1;
constexpr double kRightFall = 0.25;
constexpr double kUpright = 0.1;
constexpr double kDotAspect = 1.25;
constexpr double kCommaAspect = 1.4;
// A ring blurred shut is solid, but no smaller: solid ink this many
// pitches on its larger side may still be 。 (0.21 to 0.32 in those faces;
// ． 0.11 to 0.2).
constexpr double kRingSide = 0.2;
// The misfit of a mark whose shape the ink contradicts: more than the
// language model's widest preference between two marks, so the shape wins.
constexpr double kWrongShape = 40.0;

bool ShapeContradicts(uint16_t code, const InkPlacement& placement) {
    if (!placement.hollow) return false;
    bool ring = *placement.hollow;
    if (In(kRingMarks, code) && !ring && std::max(placement.width, placement.height) < kRingSide) return true;
    if (In(kSolidMarks, code) && ring) return true;
    if ((code == kComma || code == kFullWidthComma) && ring) return true;
    if (!placement.slant) return false;
    double slant = *placement.slant;
    bool tall = placement.height >= kCommaAspect * placement.width;
    bool dot = !ring && placement.height <= kDotAspect * placement.width && std::abs(slant) < kUpright;
    if (code == kComma) return dot || slant <= kLeftTail;
    if (code == kFullWidthComma) return dot || slant >= kRightFall;
    if (In(kSolidMarks, code)) return tall || std::abs(slant) >= kRightFall;
    return In(kRingMarks, code) && tall;
}

// How far value lies outside [low, high].
double Outside(double value, double low, double high) { return std::max({0.0, low - value, value - high}); }

// The misfit of a size pair's member whose size the ink contradicts.
constexpr double kWrongSize = 3.0;
// Small letters of their capital's shape, and the height of ink no such
// letter reaches: against the pitch, 0.38 to 0.63 on the training faces,
// their capitals 0.62 to 0.84; against the line's x-height, 1.2 (on the
// IPAex and Noto pages, ink the search may read as ｏ or ｓ stands mostly
// below 1.1 x-heights or at 1.25 to 1.5, few between). The x-height is the surer
// where the line has it: on a line of Latin alone, whose pitch is its own,
// small letters pass 0.72 pitches (max_connections, shared_buffers on the
// IPAex manual at 200 dpi read with capital S against the pitch alone).
// Beyond these the language model alone would read a capital small, as
// ISO in iso-8859-1 (a misfit of 3.4 for ｓ and ｏ at 0.8 pitches was not
// enough against the model's liking for iso).
constexpr std::u16string_view kCapitalShaped = u"ｃｏｓｖｗｘｚ";
constexpr double kCapitalHeight = 0.72;
constexpr double kCapitalOverX = 1.2;
// Three in the score at the geometry's weight, past the model's liking.
constexpr double kWrongCase = 12.0;
// The misfit one twentieth of a pitch outside a range costs.
constexpr double kMisfitUnit = 0.05;
// A twin takes the chosen code's place when it fits this much better.
constexpr double kClearlyBetter = 1.0;

bool TallerThanSmall(const InkPlacement& placement) {
    double limit = placement.xHeight ? kCapitalOverX * *placement.xHeight : kCapitalHeight;
    return placement.height >= limit;
}

}  // namespace

double Misfit(uint16_t code, const InkPlacement& placement, bool vertical) {
    if (!placement.measured) return 0.0;
    if (ShapeContradicts(code, placement)) return kWrongShape;
    for (const auto& pair : kSizePairs) {
        if (code == pair[0] && placement.small) return kWrongSize;
        if (code == pair[1] && !placement.small) return kWrongSize;
    }
    InkRange r = RangeOf(code, vertical);
    double outside = Outside(placement.height, r.minHeight, r.maxHeight) + Outside(placement.width, r.minWidth, r.maxWidth);
    if (vertical) outside += Outside(placement.across, r.minAcross, r.maxAcross);
    else outside += Outside(placement.rise, r.minRise, r.maxRise) + Outside(placement.top, -9, r.maxTop);
    if (!vertical && In(kCapitalShaped, code) && TallerThanSmall(placement)) return std::max(kWrongCase, outside / kMisfitUnit);
    return outside / kMisfitUnit;
}

std::vector<uint16_t> ShapeTwins(uint16_t code) {
    std::vector<uint16_t> twins{code};
    auto add = [&](uint16_t twin) {
        if (std::find(twins.begin(), twins.end(), twin) == twins.end()) twins.push_back(twin);
    };
    for (const auto& pair : kSizePairs)
        if (pair[0] == code || pair[1] == code) add(pair[0]), add(pair[1]);
    for (const auto& pair : kTwins)
        if (pair[0] == code || pair[1] == code) add(pair[0]), add(pair[1]);
    for (std::u16string_view group : kShapeGroups)
        if (In(group, code))
            for (char16_t twin : group) add(twin);
    return twins;
}

uint16_t ChooseCode(const CellAnswer& answer, const InkPlacement& placement, bool vertical) {
    if (answer.candidates.empty()) return kGetaMark;
    uint16_t best = answer.candidates[0].code;
    if (answer.candidates.size() >= 2) {
        uint16_t second = answer.candidates[1].code;
        for (const auto& pair : kSizePairs)
            if ((best == pair[0] && second == pair[1]) || (best == pair[1] && second == pair[0]))
                return placement.small ? pair[1] : pair[0];
    }
    if (placement.lowMark) {
        auto low = std::find_if(answer.candidates.begin(), answer.candidates.end(), [](const AnswerCandidate& c) {
            return std::find(std::begin(kLowPunctuation), std::end(kLowPunctuation), c.code) != std::end(kLowPunctuation);
        });
        if (low != answer.candidates.end()) best = low->code;
        else best = std::find(std::begin(kRings), std::end(kRings), best) != std::end(kRings) ? kFullStop : kComma;
    }
    uint16_t chosen = best;
    double least = Misfit(best, placement, vertical);
    // A low mark may be any of them, as its shape tells.
    std::vector<uint16_t> rivals = ShapeTwins(best);
    if (placement.lowMark) rivals.insert(rivals.end(), std::begin(kLowPunctuation), std::end(kLowPunctuation));
    for (uint16_t twin : rivals) {
        double misfit = Misfit(twin, placement, vertical);
        if (misfit + kClearlyBetter <= least && misfit < Misfit(chosen, placement, vertical)) chosen = twin;
    }
    return chosen;
}

void ResolveTwins(std::vector<uint16_t>& codes) {
    const std::vector<uint16_t> read = codes;
    const ptrdiff_t n = static_cast<ptrdiff_t>(read.size());
    for (ptrdiff_t i = 0; i < n; ++i) {
        int twin = TwinIndex(read[i]);
        if (twin < 0) continue;
        // The nearest neighbour on each side that is not a twin itself.
        bool katakana = false, kanji = false;
        for (ptrdiff_t step : {-1, 1}) {
            ptrdiff_t j = i + step;
            while (j >= 0 && j < n && TwinIndex(read[j]) >= 0) j += step;
            if (j < 0 || j >= n) continue;
            katakana = katakana || IsKatakana(read[j]);
            kanji = kanji || IsKanji(read[j]);
        }
        if (katakana) codes[i] = kTwins[twin][1];
        else if (kanji) codes[i] = kTwins[twin][0];
    }
}
