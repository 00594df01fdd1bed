#include "lines/latin_print.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "latin/latin_model.h"
#include "latin/monospace.h"
#include "median.h"

namespace {

// The letters whose ink spans the x-height.
constexpr std::u16string_view kXHeightLetters = u"ａｃｅｍｎｒｓｕｖｗｘｚ";
constexpr size_t kXHeightSamples = 3;
// The x-height of Latin faces in ems (Latin Modern 0.43, DejaVu Serif
// 0.52): the em of a line without Japanese, from its letters.
constexpr double kXHeightPerEm = 0.47;

// A gap of at least this many x-heights between a letter and its neighbour
// is a space. In proportional faces the ink of neighbouring letters stands
// 0.1 to 0.3 x-heights apart and words 0.6 to 1.0 (justified lines of
// Latin Modern and DejaVu at 200 and 300 dpi); between a letter and
// Japanese, luatexja's xkanjiskip leaves 0.7 to 1.0, Japanese set tight
// against a letter 0.1 to 0.3.
constexpr double kWordGap = 0.45;
// Ink narrower than this many x-heights (i l . , : ; ! |) stands in an
// advance wider than itself: of a gap beside it, half of what it lacks of
// this width is its own side bearing, no space.
constexpr double kNarrowInk = 0.5;
// Digits are set at one advance whatever their ink (1 beside 5 leaves a
// gap as wide as a word space): two digits stand a space apart when their
// centres stand this many times the line's median distance between
// neighbouring digits apart.
constexpr double kDigitSpace = 1.4;

// Full-width forms stand on the em grid: neighbours' centres one pitch
// apart, within this share of a pitch. Half-width letters' centres stand
// 0.25 to 0.75 of an em apart.
constexpr double kGridTolerance = 0.15;
constexpr double kFullAdvance = 0.9;

// Marks a full-width print sets beside the Japanese it follows or leads.
constexpr std::u16string_view kAfterJapanese = u"．，：；！？）］｝";
constexpr std::u16string_view kBeforeJapanese = u"（［｛";
// Full-width brackets stand at the inner side of their em, so that at
// least this many ems of paper part them from the Japanese outside; a
// half-width bracket beside Japanese stands 0.25 to 0.4 ems from it.
constexpr std::u16string_view kOpening = u"（［｛", kClosing = u"）］｝";
constexpr double kBracketOuterGap = 0.45;

// Marks the recogniser may read a Latin sign as, in the middle of a word
// (sources.list, 12.4, texlive-luatex), and the sign they stand for there.
constexpr std::pair<char16_t, char16_t> kInWord[] = {
    {u'。', u'．'}, {u'・', u'．'}, {u'、', u'，'}, {u'ー', u'－'}, {u'一', u'－'}, {u'―', u'－'},
};

bool IsJapanese(uint16_t code) {
    return (code >= 0x3041 && code <= 0x30FF && code != 0x30FB) || (code >= 0x4E00 && code <= 0x9FFF);
}
// Japanese text with its own punctuation and brackets (、。「」・ ...).
bool IsJapaneseText(uint16_t code) { return IsJapanese(code) || (code >= 0x3001 && code <= 0x303F) || code == 0x30FB; }
bool IsDigit(uint16_t code) { return code >= u'０' && code <= u'９'; }

// The measures of a line that Latin is judged by, in pixels.
struct Scale {
    double em;
    double xHeight;
};

class LineLatin {
public:
    LineLatin(std::vector<uint16_t> codes, const std::vector<CellBox>& inks, double pitch)
        : codes_(std::move(codes)), inks_(inks), scale_(MeasureScale(pitch)), digitAdvance_(DigitAdvance()) {}

    std::vector<PrintedCharacter> Print(LatinWidth width) {
        ReadSignsInWords();
        // The spaces are those of the print whatever width is asked for.
        std::vector<bool> half = HalfWidth();
        std::optional<double> monospace = CodePitch(half);
        std::vector<PrintedCharacter> printed;
        for (size_t i = 0; i < codes_.size(); ++i) {
            bool ascii = width == LatinWidth::automatic ? half[i] : width == LatinWidth::ascii;
            uint16_t code = IsLatinForm(codes_[i]) && ascii ? AsciiOf(codes_[i]) : codes_[i];
            printed.push_back(PrintedCharacter{code, i > 0 ? SpacesBetween(i - 1, i, half, monospace) : 0});
        }
        return printed;
    }

private:
    bool Inked(size_t i) const { return inks_[i].right > inks_[i].left; }
    double Gap(size_t a, size_t b) const { return inks_[b].left - inks_[a].right; }
    double Centre(size_t i) const { return 0.5 * (inks_[i].left + inks_[i].right); }
    double Distance(size_t a, size_t b) const { return Centre(b) - Centre(a); }
    // Digits set upright across one cell of a column (tatechuyoko) stand at
    // one place down it: they measure no advance, neither of digits nor of
    // code (two such cells printed as 1 0, twelve made a pitch of 0 that
    // left no space between words set sideways after them).
    bool Advances(size_t a, size_t b) const { return Distance(a, b) > 0; }
    bool Tight(size_t a, size_t b) const { return Inked(a) && Inked(b) && Gap(a, b) < kWordGap * scale_.xHeight; }
    bool Latin(size_t i) const { return IsLatinForm(codes_[i]) || IsOneOf(kLatinSigns, codes_[i]); }

    Scale MeasureScale(double pitch) const {
        std::vector<double> heights;
        size_t japanese = 0;
        for (size_t i = 0; i < codes_.size(); ++i) {
            japanese += IsJapanese(codes_[i]);
            if (Inked(i) && IsOneOf(kXHeightLetters, codes_[i])) heights.push_back(inks_[i].bottom - inks_[i].top);
        }
        std::optional<double> xHeight;
        if (heights.size() >= kXHeightSamples) xHeight = UpperMedian(heights);
        double em = japanese >= 2 || !xHeight ? pitch : *xHeight / kXHeightPerEm;
        return Scale{em, xHeight.value_or(kXHeightPerEm * em)};
    }

    // A mark between two letters set tight against it is the sign of the
    // word it stands in.
    void ReadSignsInWords() {
        for (size_t i = 1; i + 1 < codes_.size(); ++i) {
            auto sign = std::find_if(std::begin(kInWord), std::end(kInWord), [&](const auto& p) { return p.first == codes_[i]; });
            if (sign == std::end(kInWord) || !Latin(i - 1) || !Latin(i + 1)) continue;
            if (Tight(i - 1, i) && Tight(i, i + 1)) codes_[i] = sign->second;
        }
    }

    // Neighbouring Latin characters are of one run when tight, or when
    // they stand on the em grid, as full-width forms do whatever their ink.
    bool SameRun(size_t a, size_t b) const {
        if (!Latin(a) || !Latin(b) || !Inked(a) || !Inked(b)) return false;
        return Tight(a, b) || std::abs(Distance(a, b) - scale_.em) <= kGridTolerance * scale_.em;
    }

    // Whether each Latin character is set half width: a run of several by
    // how far apart their centres stand; one alone, a mark by the Japanese
    // it follows or leads, a letter by a Japanese neighbour set tight on the
    // grid, else as the line's runs are set, else half width.
    std::vector<bool> HalfWidth() const {
        size_t n = codes_.size();
        std::vector<bool> half(n, true);
        std::vector<size_t> lone;
        int fullRuns = 0, halfRuns = 0;
        for (size_t start = 0; start < n;) {
            size_t end = start + 1;
            while (end < n && SameRun(end - 1, end)) ++end;
            if (Latin(start) && end - start == 1) {
                lone.push_back(start);
            } else if (Latin(start)) {
                std::vector<double> distances;
                for (size_t i = start + 1; i < end; ++i) distances.push_back(Distance(i - 1, i));
                bool full = UpperMedian(distances) >= kFullAdvance * scale_.em;
                (full ? fullRuns : halfRuns) += 1;
                std::fill(half.begin() + start, half.begin() + end, !full);
            }
            start = end;
        }
        for (size_t i : lone) {
            std::optional<bool> full = LoneIsFull(i);
            half[i] = full ? !*full : fullRuns <= halfRuns;
        }
        for (size_t i = 0; i < n; ++i)
            if (FullWidthBracket(i)) half[i] = false;
        return half;
    }

    bool FullWidthBracket(size_t i) const {
        size_t outside = IsOneOf(kOpening, codes_[i]) ? i - 1 : IsOneOf(kClosing, codes_[i]) ? i + 1 : codes_.size();
        if (outside >= codes_.size() || !IsJapaneseText(codes_[outside]) || !Inked(i) || !Inked(outside)) return false;
        return Gap(std::min(i, outside), std::max(i, outside)) >= kBracketOuterGap * scale_.em;
    }

    std::optional<bool> LoneIsFull(size_t i) const {
        bool japaneseBefore = i > 0 && IsJapaneseText(codes_[i - 1]);
        bool japaneseAfter = i + 1 < codes_.size() && IsJapaneseText(codes_[i + 1]);
        if ((IsOneOf(kAfterJapanese, codes_[i]) && japaneseBefore) || (IsOneOf(kBeforeJapanese, codes_[i]) && japaneseAfter))
            return true;
        for (size_t j : {i - 1, i + 1}) {
            if (j >= codes_.size() || !IsJapanese(codes_[j])) continue;
            size_t a = std::min(i, j), b = std::max(i, j);
            if (Tight(a, b) && Distance(a, b) >= (1 - kGridTolerance / 2) * scale_.em) return true;
        }
        return std::nullopt;
    }

    // The pitch of a line of code set in one monospace face: most
    // neighbouring half-width characters one pitch apart or a whole number
    // of pitches across spaces, whatever their ink.
    std::optional<double> CodePitch(const std::vector<bool>& half) const {
        std::vector<double> distances;
        for (size_t i = 1; i < codes_.size(); ++i)
            if (Latin(i - 1) && Latin(i) && half[i - 1] && half[i] && Inked(i - 1) && Inked(i) && Advances(i - 1, i))
                distances.push_back(Distance(i - 1, i));
        return MonospacePitch(distances);
    }

    // The spaces between neighbours a and b where at least one is a
    // half-width Latin character and the other Latin or Japanese: one for
    // a gap as wide as a word's, as many as the pitch fits in code.
    int32_t SpacesBetween(size_t a, size_t b, const std::vector<bool>& half, std::optional<double> monospace) const {
        bool halfA = Latin(a) && half[a], halfB = Latin(b) && half[b];
        if (!(halfA || halfB) || !Inked(a) || !Inked(b)) return 0;
        if (!(Latin(a) || IsJapanese(codes_[a])) || !(Latin(b) || IsJapanese(codes_[b]))) return 0;
        if (monospace && halfA && halfB) return std::max(0, static_cast<int32_t>(std::lround(Distance(a, b) / *monospace)) - 1);
        if (digitAdvance_ && IsDigit(codes_[a]) && IsDigit(codes_[b])) return Distance(a, b) >= kDigitSpace * *digitAdvance_;
        return Gap(a, b) - Bearing(a) - Bearing(b) < kWordGap * scale_.xHeight ? 0 : 1;
    }

    double Bearing(size_t i) const {
        return std::max(0.0, 0.5 * (kNarrowInk * scale_.xHeight - (inks_[i].right - inks_[i].left)));
    }

    // The median distance between neighbouring digits that advance, when
    // there are two such pairs at least.
    std::optional<double> DigitAdvance() const {
        std::vector<double> distances;
        for (size_t i = 1; i < codes_.size(); ++i)
            if (IsDigit(codes_[i - 1]) && IsDigit(codes_[i]) && Inked(i - 1) && Inked(i) && Advances(i - 1, i))
                distances.push_back(Distance(i - 1, i));
        if (distances.size() < 2) return std::nullopt;
        return UpperMedian(distances);
    }

    std::vector<uint16_t> codes_;
    const std::vector<CellBox>& inks_;
    Scale scale_;
    std::optional<double> digitAdvance_;
};

// A visible ASCII character, which a line's codes hold only as printed.
bool IsPrintedAscii(uint16_t code) { return code >= kFirstForm - kAsciiOffset && code <= kLastForm - kAsciiOffset; }

}  // namespace

bool IsLatinForm(uint16_t code) { return code >= kFirstForm && code <= kLastForm; }

bool IsOneOf(std::u16string_view set, uint16_t code) { return set.find(static_cast<char16_t>(code)) != set.npos; }

uint16_t AsciiOf(uint16_t form) { return static_cast<uint16_t>(form - kAsciiOffset); }

std::vector<PrintedCharacter> PrintLatin(const std::vector<uint16_t>& codes, const std::vector<CellBox>& inks,
                                         double pitch, bool vertical, LatinWidth width) {
    if (!vertical) return LineLatin(codes, inks, pitch).Print(width);
    // Latin read sideways is a line of Latin turned: its spaces are those
    // its ink boxes show turned back (a column's rows as a line's columns,
    // its height across the column), given beside the characters printed
    // as ASCII, which only the sideways path gives unless ASCII is forced.
    std::vector<uint16_t> forms;
    std::vector<CellBox> turned;
    for (size_t k = 0; k < codes.size(); ++k) {
        forms.push_back(IsPrintedAscii(codes[k]) ? static_cast<uint16_t>(codes[k] + kAsciiOffset) : codes[k]);
        turned.push_back(CellBox{inks[k].top, inks[k].left, inks[k].bottom, inks[k].right});
    }
    std::vector<PrintedCharacter> across = LineLatin(forms, turned, pitch).Print(LatinWidth::automatic);
    std::vector<PrintedCharacter> printed;
    for (size_t k = 0; k < codes.size(); ++k) {
        uint16_t code = width == LatinWidth::ascii && IsLatinForm(codes[k]) ? AsciiOf(codes[k]) : codes[k];
        bool sideways = IsPrintedAscii(codes[k]) || (k > 0 && IsPrintedAscii(codes[k - 1]));
        printed.push_back(PrintedCharacter{code, sideways ? across[k].spaces : 0});
    }
    return printed;
}
