#include "lines/sideways_latin.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

#include "latin/latin_reading.h"
#include "median.h"

namespace {

// A turned letter's height lies across the column: x-height letters 0.45
// to 0.55 of the em, ascenders and capitals to 0.75, where kanji fill 0.85
// to 0.95 of it (the Mincho book's second page); the narrow kana (ト く リ
// ー, 0.14 to 0.5) the library reads clearly, or they stand an em apart.
// Letters the library doubted join a run whatever their width: a cell of
// letters with an ascender and a descender (stg of PostgreSQL, 0.82 of the
// em on the IPAex book at 300 dpi) or a Q with its tail (SQ, 0.89) spans
// the column as a kanji does. A run is at least this long down the column:
// two digits set across one cell (tatechuyoko) stay upright.
constexpr double kNarrowAcross = 0.8;
constexpr double kLeastLength = 1.3;
// A glyph reads fairly within kReadFairly, and the glyphs of a word well
// within kReadWell on average, as for the Latin runs of a line. A run is
// suspect when the library read at most this share of it clearly, or
// doubted a kanji in it and read at most this share clearly as kana and
// kanji: turned capitals it reads as doubted kanji among clear kana and
// signs (WAL as 司と）, と and ） clear, on the IPAex book at 300 dpi),
// where a degraded line of kana holds no doubted kanji or clear kana for
// the most part.
constexpr double kMostClearShare = 0.5;

bool Inked(const CellBox& ink) { return ink.right > ink.left; }
bool Clear(const LineCharacter& c) { return c.answer && c.answer->clearOfSecond; }
bool IsJapanese(uint16_t code) { return (code >= 0x3000 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF); }

bool NarrowAcross(const LineCharacter& c, double pitch) {
    return Inked(c.ink) && c.ink.right - c.ink.left <= kNarrowAcross * pitch;
}

bool MayBeSideways(const LineCharacter& c, double pitch) { return NarrowAcross(c, pitch) || (Inked(c.ink) && !Clear(c)); }

bool ClearKanaOrKanji(const LineCharacter& c) { return Clear(c) && c.code >= 0x3041 && IsJapanese(c.code); }
bool DoubtedKanji(const LineCharacter& c) { return !Clear(c) && c.code >= 0x4E00 && IsJapanese(c.code); }

// Whether the library read more than kMostClearShare of characters first
// to last clearly as kana and kanji.
bool MostlyClearJapanese(const std::vector<LineCharacter>& characters, size_t first, size_t last) {
    size_t clear = std::count_if(characters.begin() + first, characters.begin() + last + 1, ClearKanaOrKanji);
    return clear > kMostClearShare * static_cast<double>(last - first + 1);
}

// Kana, kanji and the column's 、。・ the library read clearly are no part
// of a suspect run at either end (ー and し are narrow too); brackets it
// read clearly are: a turned L reads as 」 (WAL as 峯と」 at the head of a
// column on the Noto book at 200 dpi), and a bracket beside a word reads
// badly on the Latin path, which parts the span there.
constexpr std::u16string_view kColumnMarks = u"、。・";

bool TrimmedOff(const LineCharacter& c) {
    return ClearKanaOrKanji(c) || (Clear(c) && IsOneOf(kColumnMarks, c.code));
}

// The part first to last of a run without what is trimmed off either end,
// when it is long enough down the column and suspect.
std::optional<std::pair<size_t, size_t>> SuspectPart(const std::vector<LineCharacter>& characters, size_t first,
                                                     size_t last, double pitch) {
    while (first < last && TrimmedOff(characters[first])) ++first;
    while (last > first && TrimmedOff(characters[last])) --last;
    auto begin = characters.begin() + first, end = characters.begin() + last + 1;
    size_t clear = std::count_if(begin, end, Clear);
    bool unclear = clear <= kMostClearShare * static_cast<double>(last - first + 1);
    bool doubted = std::any_of(begin, end, DoubtedKanji) && !MostlyClearJapanese(characters, first, last);
    bool longEnough = characters[last].ink.bottom - characters[first].ink.top >= kLeastLength * pitch;
    if (longEnough && (unclear || doubted)) return std::pair{first, last};
    return std::nullopt;
}

// The runs of characters that may be set sideways, parted where
// kPartingClear or more in a row would be trimmed off a part: narrow
// kana run on between sideways words and the doubted kanji they were read
// as (LLVM as に複図 at the head of a column, then ビットコードを出力して、,
// 0.44 to 0.84 of the em across, on the IPAex book at 300 dpi), and a run
// read clearly for the most part is no suspect. Turned capitals are read
// as clear kana and signs now and then (AL as と/): on the IPAex and Noto
// books at 300 and 200 dpi and scanned, parting at three in a row printed
// 0.6, 1.0 and 0.6 points more of their letters as ASCII than no parting,
// 0.4 to 0.7 more than parting at two. The degraded lines of IPAex Mincho
// set down the column lose 15 of their 18,676 characters to it (98.28 ->
// 98.20 %): short runs of worn kana read as strokes (はｚ as 1?i).
constexpr size_t kPartingClear = 3;

std::vector<std::pair<size_t, size_t>> SuspectRuns(const std::vector<LineCharacter>& characters, double pitch) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t first = 0; first < characters.size(); ++first) {
        if (!MayBeSideways(characters[first], pitch)) continue;
        size_t last = first;
        while (last + 1 < characters.size() && MayBeSideways(characters[last + 1], pitch)) ++last;
        size_t start = first;
        for (size_t k = first; k <= last + 1; ++k) {
            size_t clearFrom = k;
            while (k <= last && TrimmedOff(characters[k])) ++k;
            bool parts = k > last || k - clearFrom >= kPartingClear;
            if (!parts) continue;
            if (clearFrom > start)
                if (auto part = SuspectPart(characters, start, clearFrom - 1, pitch)) runs.push_back(*part);
            start = k;
        }
        first = last;
    }
    return runs;
}

// Full-width forms set sideways stand an em apart, and the library reads
// them (the mixed pages of the evaluation); kana turned and cut stand an em
// apart too (ート turned read as ÷-): a span whose glyphs stand further apart
// than kHalfAdvance, by the median, is no half-width Latin, unless they
// stand closer than kLetterGap, ink to ink, as the letters of a word do
// where their advance is wide (XML, 0.8 em from X to M in Latin Modern).
constexpr double kLetterGap = 0.12;

bool SetHalfWidth(std::vector<LatinGlyph>::const_iterator begin, std::vector<LatinGlyph>::const_iterator end,
                  double pitch) {
    std::vector<double> advances, gaps;
    for (auto g = begin; g + 1 != end; ++g) {
        advances.push_back(0.5 * ((g + 1)->ink.left + (g + 1)->ink.right - g->ink.left - g->ink.right));
        gaps.push_back((g + 1)->ink.left - g->ink.right);
    }
    return UpperMedian(advances) < kHalfAdvance * pitch || UpperMedian(gaps) < kLetterGap * pitch;
}

// Whether the glyphs read as a word: a letter or digit among them, and no
// more than a third of them strokes (kReadAsStrokes). A span of dashes
// alone is the long vowel mark and narrow kana cut and turned (ストール read
// as ス---ル on the degraded Mincho evaluation lines); the strokes of kana
// and kanji cut apart read as these signs (に as :!z, 行にはそ as
// ’\©t!2?i/v', ージ as —\8 on the degraded lines of IPAex Mincho set down
// the column; キー after "user" as ©— on the IPAex book), which the
// vertical books' words hold a third of at most (/TE where a run was cut,
// ::reg, <p/>; IPAex and Noto, 300 and 200 dpi and scans).
constexpr std::u16string_view kReadAsStrokes = u"\\/!?:~`;[]{}|^©±÷—";
constexpr size_t kMostStrokesIn = 3;

bool ReadAsWord(std::vector<LatinGlyph>::const_iterator begin, std::vector<LatinGlyph>::const_iterator end,
                const LatinModel& model) {
    size_t letters = 0, strokes = 0;
    for (auto g = begin; g != end; ++g) {
        uint16_t code = model.Code(g->candidates[0].classIndex);
        letters += code < 0x80 && std::isalnum(code);
        strokes += IsOneOf(kReadAsStrokes, code);
    }
    return letters > 0 && strokes * kMostStrokesIn <= static_cast<size_t>(end - begin);
}

// The spans of the glyphs of a turned run that stand for its Latin: the
// stretches of glyphs read fairly, each all within kReadWell on average,
// set half width and read as a word, of two glyphs at least. A glyph
// read worse parts them: a kana or kanji the run took in, a bracket at its
// end (a quote mark after a word read as ' at 42 to 54, 」 beside it at 221
// on the Mincho book). A degree sign at either end is the column's full
// stop, which a run takes in unless the library read it clearly (。 turned
// reads as °: 20 of the spans of the IPAex and Noto books began with one,
// each at a 。).
std::vector<std::pair<size_t, size_t>> LatinSpans(const std::vector<LatinGlyph>& glyphs, double pitch,
                                                  const LatinModel& model) {
    auto fair = [](const LatinGlyph& g) { return g.candidates[0].distance <= kReadFairly; };
    auto degree = [&](const LatinGlyph& g) { return model.Code(g.candidates[0].classIndex) == u'°'; };
    std::vector<std::pair<size_t, size_t>> spans;
    for (auto begin = std::find_if(glyphs.begin(), glyphs.end(), fair); begin != glyphs.end();) {
        auto end = std::find_if_not(begin, glyphs.end(), fair), next = end;
        while (begin != end && degree(*begin)) ++begin;
        while (end != begin && degree(*(end - 1))) --end;
        float total = 0;
        for (auto g = begin; g != end; ++g) total += g->candidates[0].distance;
        if (end - begin >= 2 && total <= kReadWell * static_cast<double>(end - begin) && SetHalfWidth(begin, end, pitch) &&
            ReadAsWord(begin, end, model))
            spans.push_back({static_cast<size_t>(begin - glyphs.begin()), static_cast<size_t>(end - glyphs.begin())});
        begin = std::find_if(next, glyphs.end(), fair);
    }
    return spans;
}

// The glyph as a character of the column: its cell the column's width
// over the glyph's rows.
LineCharacter GlyphCharacter(const LatinGlyph& glyph, const CellBox& region, const LatinModel& model) {
    CellBox ink = UnturnedBox(glyph.ink, region);
    LineCharacter c{0, CellBox{region.left, ink.top, region.right, ink.bottom}, ink, nullptr, {}};
    for (const LatinCandidate& candidate : glyph.candidates)
        c.latin.push_back(LatinChoice{LatinCode(model.Code(candidate.classIndex)), candidate.distance});
    c.code = c.latin.front().code;
    return c;
}

// Whether characters first to last are better left as the library read
// them than taken by a span: read clearly as kana and kanji for the most
// part (a suspect run's clear kana, cut and read as strokes), or all of
// them wider than turned letters (a doubted kanji alone: 追 read as t#] on
// the degraded lines of IPAex Mincho set down the column).
bool LeftToLibrary(const std::vector<LineCharacter>& characters, size_t first, size_t last, double pitch) {
    auto begin = characters.begin() + first, end = characters.begin() + last + 1;
    return MostlyClearJapanese(characters, first, last) ||
           std::none_of(begin, end, [&](const LineCharacter& c) { return NarrowAcross(c, pitch); });
}

// The em of the column: the line's pitch comes from its band across, which
// a column mostly of Latin narrows (the column of ALTER TABLE NO FORCE ROW
// LEVEL SECURITY on the Mincho book at 200 dpi: a band of 27 pixels, a
// pitch of 26, where its kana stand 29 apart), and turned capitals, 21 to
// 22 pixels across, then look as wide as kanji. The centres of neighbouring
// kana and kanji the library read clearly stand an em apart or a little
// more (justified); the larger of the two is taken, from three such pairs.
constexpr size_t kLeastAdvances = 3;

double ColumnEm(const std::vector<LineCharacter>& characters, double pitch) {
    std::vector<double> advances;
    for (size_t k = 1; k < characters.size(); ++k) {
        const CellBox &a = characters[k - 1].ink, &b = characters[k].ink;
        if (ClearKanaOrKanji(characters[k - 1]) && ClearKanaOrKanji(characters[k]))
            advances.push_back(0.5 * (b.top + b.bottom - a.top - a.bottom));
    }
    return advances.size() < kLeastAdvances ? pitch : std::max(pitch, UpperMedian(advances));
}

// A digit set sideways alone between Japanese (第2軸, 2次元: upLaTeX and
// luatexja turn half-width digits too) is too short for a run, and the
// library reads it as Ｎ, ｕ, 国, （ or μ, doubted. A character it doubted,
// narrow across the column and no longer than kLoneDigit down it, is read
// turned by the Latin path and taken where that reads one digit well; not
// the column's 、。・ (。 reads as o), nor a full-width o (o and 0 read
// turned alike). Letters alone are left: taken too, for the kana and kanji
// the library doubted, they cost the degraded IPAex lines set down the
// column kana, and upright full-width ｏ came out as O. On the IPAex and
// Noto books, 0.5 points more of their letters and digits printed as
// ASCII at 300 and 200 dpi and scanned.
constexpr double kLoneDigit = 0.75;

bool MayBeLoneDigit(const LineCharacter& c, double pitch) {
    bool mark = IsOneOf(kColumnMarks, c.code);
    bool o = IsLatinForm(c.code) && std::tolower(AsciiOf(c.code)) == 'o';
    return c.answer && !Clear(c) && !mark && !o && NarrowAcross(c, pitch) && c.ink.bottom - c.ink.top <= kLoneDigit * pitch;
}

void ReadLoneDigits(const InkImage& image, std::vector<LineCharacter>& characters, double pitch, LatinShapes& shapes) {
    const LatinModel& model = shapes.model();
    for (LineCharacter& c : characters) {
        if (!MayBeLoneDigit(c, pitch)) continue;
        InkImage turned = TurnedCounterClockwise(image, c.box);
        std::vector<LatinGlyph> glyphs =
            ReadLatinRegions(turned, {CellBox{0, 0, turned.width, turned.height}}, pitch, shapes).front();
        if (glyphs.size() != 1 || glyphs[0].candidates[0].distance > kReadWell) continue;
        uint16_t code = model.Code(glyphs[0].candidates[0].classIndex);
        if (code < 0x80 && std::isdigit(code)) c = GlyphCharacter(glyphs[0], c.box, model);
    }
}

// Two or three digits set upright across one cell (tatechuyoko: 10 as 扮,
// 16 as 拓, 25 as 乃 on the books, doubted) stand as wide as a kanji and no
// higher than kPairHeight (kanji 0.85 to 0.95). Such a kanji is read
// upright by the Latin path and taken where each of its glyphs reads as a
// digit well, among its nearest within kDigitTie (the 1 of 10 reads as l
// at 15, as 1 a little further). The digits' ink is given the rows of the
// em they stand in: set on the grid, they print with no spaces.
constexpr double kPairHeight = 0.8;
constexpr size_t kMostPaired = 3;
constexpr float kDigitTie = 20.0f;

bool MayBeDigitPair(const LineCharacter& c, double pitch) {
    return c.answer && !Clear(c) && c.code >= 0x4E00 && IsJapanese(c.code) && Inked(c.ink) && !NarrowAcross(c, pitch) &&
           c.ink.bottom - c.ink.top <= kPairHeight * pitch;
}

// The glyph as a digit: its candidates with the nearest digit first, or
// none when no digit reads well and near its nearest.
std::optional<std::vector<LatinChoice>> AsDigit(const LatinGlyph& glyph, const LatinModel& model) {
    float nearest = glyph.candidates.front().distance;
    for (size_t i = 0; i < glyph.candidates.size() && glyph.candidates[i].distance <= std::min(kReadWell, nearest + kDigitTie); ++i) {
        uint16_t code = model.Code(glyph.candidates[i].classIndex);
        if (code >= 0x80 || !std::isdigit(code)) continue;
        std::vector<LatinChoice> choices;
        for (const LatinCandidate& candidate : glyph.candidates)
            choices.push_back(LatinChoice{LatinCode(model.Code(candidate.classIndex)), candidate.distance});
        std::rotate(choices.begin(), choices.begin() + i, choices.begin() + i + 1);
        return choices;
    }
    return std::nullopt;
}

void ReadDigitPairs(const InkImage& image, std::vector<LineCharacter>& characters, double pitch, LatinShapes& shapes) {
    for (size_t k = 0; k < characters.size(); ++k) {
        const LineCharacter c = characters[k];
        if (!MayBeDigitPair(c, pitch)) continue;
        std::vector<LatinGlyph> glyphs = ReadLatinRegions(image, {c.box}, pitch, shapes).front();
        if (glyphs.size() < 2 || glyphs.size() > kMostPaired) continue;
        std::vector<LineCharacter> digits;
        double centre = 0.5 * (c.ink.top + c.ink.bottom);
        int32_t emTop = std::max<int32_t>(0, static_cast<int32_t>(std::lround(centre - 0.5 * pitch)));
        int32_t emBottom = std::min<int32_t>(image.height, static_cast<int32_t>(std::lround(centre + 0.5 * pitch)));
        for (const LatinGlyph& glyph : glyphs) {
            std::optional<std::vector<LatinChoice>> choices = AsDigit(glyph, shapes.model());
            if (!choices) break;
            CellBox ink{glyph.ink.left, emTop, glyph.ink.right, emBottom};
            digits.push_back(LineCharacter{choices->front().code, c.box, ink, nullptr, *choices});
        }
        if (digits.size() != glyphs.size()) continue;
        characters.erase(characters.begin() + k);
        characters.insert(characters.begin() + k, digits.begin(), digits.end());
        k += digits.size() - 1;
    }
}

// A heading's section number set upright at the head of its column
// (1・1 above 記録を残すということ on the vertical books, half-width digits
// of the Latin face) stands apart from the heading by more than kHeadSpace
// of the em, ink to ink (1.4 em on the IPAex book), and the library reads
// its digits full width. Such digits, narrow across the column, at most
// kMostHeadCharacters of them with the marks between, are read upright by
// the Latin path and taken where that reads each as a digit well, to
// print as the page sets its Latin. Full-width digits set in running text
// stand on the em grid and stay (３．１．４． on the degraded vertical
// evaluation pages); the space counts after a digit only, as a section
// number ends: the full-width stop sits at its em's top, and the ink
// after ３． stands as far off as a heading's.
constexpr double kHeadSpace = 0.75;
constexpr size_t kMostHeadCharacters = 4;

bool FullWidthDigit(uint16_t code) { return code >= 0xFF10 && code <= 0xFF19; }

// How many characters, ending in a digit, stand at the head of the column
// apart from the rest.
size_t HeadCharacters(const std::vector<LineCharacter>& characters, double pitch) {
    for (size_t k = 1; k < characters.size() && k <= kMostHeadCharacters; ++k)
        if (FullWidthDigit(characters[k - 1].code) && characters[k].ink.top - characters[k - 1].ink.bottom > kHeadSpace * pitch)
            return k;
    return 0;
}

void ReadHeadDigits(const InkImage& image, std::vector<LineCharacter>& characters, double pitch, LatinShapes& shapes) {
    size_t head = HeadCharacters(characters, pitch);
    for (size_t k = 0; k < head; ++k) {
        LineCharacter& c = characters[k];
        if (!c.answer || !FullWidthDigit(c.code) || !NarrowAcross(c, pitch)) continue;
        std::vector<LatinGlyph> glyphs = ReadLatinRegions(image, {c.box}, pitch, shapes).front();
        if (glyphs.size() != 1) continue;
        std::optional<std::vector<LatinChoice>> choices = AsDigit(glyphs[0], shapes.model());
        if (choices) c = LineCharacter{choices->front().code, c.box, c.ink, nullptr, *choices};
    }
}

// A sideways m ending a word the library reads as ヨ or ョ (an m turned a
// quarter is one: trea|m as treaヨ on the Noto book), and the word's span
// stops before it. Such a character standing next to a letter the Latin
// path read, within kLetterGap of it ink to ink, is read turned and taken
// where that reads as m well; katakana ヨ stands among kana.
constexpr std::u16string_view kTurnedM = u"ヨョ";

bool NextToSidewaysLetter(const std::vector<LineCharacter>& characters, size_t k, double pitch) {
    auto letter = [&](size_t n) {
        const LineCharacter& c = characters[n];
        return !c.answer && IsLatinForm(c.code) && std::isalpha(AsciiOf(c.code));
    };
    const CellBox& ink = characters[k].ink;
    return (k > 0 && letter(k - 1) && ink.top - characters[k - 1].ink.bottom <= kLetterGap * pitch) ||
           (k + 1 < characters.size() && letter(k + 1) && characters[k + 1].ink.top - ink.bottom <= kLetterGap * pitch);
}

void ReadTurnedMs(const InkImage& image, std::vector<LineCharacter>& characters, double pitch, LatinShapes& shapes) {
    const LatinModel& model = shapes.model();
    for (size_t k = 0; k < characters.size(); ++k) {
        LineCharacter& c = characters[k];
        if (!c.answer || !IsOneOf(kTurnedM, c.code) || !NextToSidewaysLetter(characters, k, pitch))
            continue;
        InkImage turned = TurnedCounterClockwise(image, c.box);
        std::vector<LatinGlyph> glyphs =
            ReadLatinRegions(turned, {CellBox{0, 0, turned.width, turned.height}}, pitch, shapes).front();
        if (glyphs.size() == 1 && glyphs[0].candidates[0].distance <= kReadWell && model.Code(glyphs[0].candidates[0].classIndex) == u'm')
            c = GlyphCharacter(glyphs[0], c.box, model);
    }
}

}  // namespace

InkImage TurnedCounterClockwise(const InkImage& image, const CellBox& region) {
    int32_t width = region.right - region.left, height = region.bottom - region.top;
    InkImage turned = MakeInkImage(height, width);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (image.Ink(region.left + x, region.top + y)) turned.SetInk(y, width - 1 - x);
    return turned;
}

CellBox UnturnedBox(const CellBox& turned, const CellBox& region) {
    int32_t width = region.right - region.left;
    return CellBox{region.left + width - turned.bottom, region.top + turned.left, region.left + width - turned.top,
                   region.top + turned.right};
}

std::vector<LineCharacter> ReadSidewaysLatin(const InkImage& image, std::vector<LineCharacter> characters,
                                             double pitch, LatinShapes& shapes) {
    const LatinModel& model = shapes.model();
    pitch = ColumnEm(characters, pitch);
    std::vector<std::pair<size_t, size_t>> runs = SuspectRuns(characters, pitch);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        auto [first, last] = *run;
        CellBox region = characters[first].box;
        for (size_t k = first + 1; k <= last; ++k) {
            const CellBox& b = characters[k].box;
            region.left = std::min(region.left, b.left), region.right = std::max(region.right, b.right);
            region.bottom = std::max(region.bottom, b.bottom);
        }
        InkImage turned = TurnedCounterClockwise(image, region);
        std::vector<LatinGlyph> glyphs =
            ReadLatinRegions(turned, {CellBox{0, 0, turned.width, turned.height}}, pitch, shapes).front();
        // Each span replaces the characters of the run whose centres lie
        // in its rows, the last span first so that the run's indices hold,
        // unless they are better left to the library.
        std::vector<std::pair<size_t, size_t>> spans = LatinSpans(glyphs, pitch, model);
        for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
            auto [begin, end] = *span;
            int32_t top = UnturnedBox(glyphs[begin].ink, region).top, bottom = UnturnedBox(glyphs[end - 1].ink, region).bottom;
            auto centre = [&](size_t k) { return 0.5 * (characters[k].ink.top + characters[k].ink.bottom); };
            size_t from = first, to = last;
            while (from < to && centre(from) < top) ++from;
            while (to > from && centre(to) > bottom) --to;
            if (LeftToLibrary(characters, from, to, pitch)) continue;
            std::vector<LineCharacter> read;
            for (size_t g = begin; g < end; ++g) read.push_back(GlyphCharacter(glyphs[g], region, model));
            characters.erase(characters.begin() + from, characters.begin() + to + 1);
            characters.insert(characters.begin() + from, read.begin(), read.end());
        }
    }
    ReadTurnedMs(image, characters, pitch, shapes);
    ReadLoneDigits(image, characters, pitch, shapes);
    ReadDigitPairs(image, characters, pitch, shapes);
    ReadHeadDigits(image, characters, pitch, shapes);
    FinishLatin(characters, true);
    return characters;
}

uint16_t SidewaysPrinted(const LineCharacter& character, LatinWidth width) {
    return !character.answer && IsLatinForm(character.code) && width != LatinWidth::full ? AsciiOf(character.code)
                                                                                         : character.code;
}
