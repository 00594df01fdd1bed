#include "lines/latin_runs.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "latin/latin_reading.h"
#include "median.h"
#include "lines/latin_print.h"

namespace {

// Ink at least this many ems high and this many wide is a kanji's or a
// full-size kana's: no Latin letter is both (M is 0.7 high, W 0.95 wide).
constexpr double kKanjiHeight = 0.8, kKanjiWidth = 0.55;
// Two candidates this near are a tie the Latin recogniser cannot settle.
constexpr float kTie = 20.0f;

bool IsJapaneseMark(uint16_t code) { return code >= 0x3000 && code <= 0x303F; }
bool IsKanaOrKanji(uint16_t code) { return (code >= 0x3041 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF); }
bool IsDigitForm(uint16_t code) { return code >= 0xFF10 && code <= 0xFF19; }
bool IsKana(uint16_t code) { return code >= 0x3041 && code <= 0x30FF; }
bool Inked(const CellBox& ink) { return ink.right > ink.left; }

// Small letters stand 0.45 to 0.55 ems high (0.7 with an ascender), a kanji
// 0.85 to 0.95: a kanji no higher than this is two letters cut as one.
constexpr double kLettersHeight = 0.65;

// A kanji the library read no higher than small letters.
bool LettersHigh(const LineCharacter& c, double pitch) {
    return IsKanaOrKanji(c.code) && !IsKana(c.code) && c.ink.bottom - c.ink.top <= kLettersHeight * pitch;
}

// A letter alone among Japanese (mathematics in the running text, $n$ set
// in an italic) the library read as a kana or kanji, unsure, is no higher
// than small letters, at least as high as an x (0.4 em, the lowest of the
// Latin faces set beside Japanese) and narrower than an em. Letters as high
// as capitals are left: on the degraded Mincho evaluation lines a レ worn
// to 0.75 em went as b. The small kana and the flat or small kanji and kana
// are kept whatever was read (っ, ー, 一 and 口 stand within those bounds).
constexpr double kLeastLetterHeight = 0.35, kWidestLoneLetter = 0.8;
constexpr std::u16string_view kSmallJapanese = u"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶーヽヾゝゞ一二口工ロニエへヘ";

bool LoneLetter(const LineCharacter& c, double pitch) {
    int32_t height = c.ink.bottom - c.ink.top, width = c.ink.right - c.ink.left;
    return IsKanaOrKanji(c.code) && !(c.answer && c.answer->clearOfSecond) &&
           !IsOneOf(kSmallJapanese, c.code) &&
           height >= kLeastLetterHeight * pitch && height <= kLettersHeight * pitch && width < kWidestLoneLetter * pitch;
}

// Capitals, digits and the letters with an ascender stand 0.66 to 0.76
// ems high in the Latin faces (Latin Modern 0.68, TeX Gyre Heros 0.72,
// DejaVu Sans 0.73); two of them measure a line of Latin alone.
constexpr std::u16string_view kTallLetters =
    u"ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ０１２３４５６７８９ｂｄｆｈｋｌ";
constexpr double kTallPerEm = 0.7;
constexpr size_t kTallSamples = 2;

// An l, I and 1 differ by a serif or a flag, or not at all (the l and I of
// Helvetica and its clones): read at the end of a word of small letters,
// where English and code set l and all but never a capital, an I or a 1
// whose rival l stands within kTie is the l (psql read psqI and psq1).
constexpr size_t kSmallBeforeEll = 2;
// Letters of a word stand 0.05 to 0.15 ems apart, words 0.25 ems at least:
// a gap of this share of an l's height (0.7 ems) ends its word.
constexpr double kWordSpace = 0.3;

bool EllNear(const LineCharacter& c) {
    if (c.answer) {
        const std::vector<AnswerCandidate>& candidates = c.answer->candidates;
        return std::any_of(candidates.begin(), candidates.end(), [&](const AnswerCandidate& a) {
            return a.code == u'ｌ' && a.distance <= candidates.front().distance + kTie;
        });
    }
    return std::any_of(c.latin.begin(), c.latin.end(), [&](const LatinChoice& l) {
        return l.code == u'ｌ' && l.distance <= c.latin.front().distance + kTie;
    });
}

// What the line's language model takes a Q for, Japanese text holding
// few: the library read the Q of PostgreSQL first and clearly as Ｑ, and the
// line chose Ｏ after Ｓ (the command reference's sans and typewriter faces).
constexpr std::u16string_view kTaillessQ = u"Ｏｏ０";

// The library's 、 and 。 stand at most 0.4 ems high: one it doubted whose
// ink is as high as letters is letters (\dF at the head of a line of the
// command reference at 200 dpi, dF read as 、), and joins a run from one
// side as a sign does.
constexpr double kHighestLowMark = 0.5;

bool TallForAMark(const LineCharacter& c, double pitch) {
    return (c.code == 0x3001 || c.code == 0x3002) && !(c.answer && c.answer->clearOfSecond) &&
           c.ink.bottom - c.ink.top > kHighestLowMark * pitch;
}

bool KanjiSized(const CellBox& ink, double pitch) {
    return ink.bottom - ink.top >= kKanjiHeight * pitch && ink.right - ink.left >= kKanjiWidth * pitch;
}

// The Latin forms the print stage would print half width.
std::vector<bool> HalfWidthLatin(const std::vector<LineCharacter>& characters, double pitch) {
    std::vector<uint16_t> codes;
    std::vector<CellBox> inks;
    for (const LineCharacter& c : characters) codes.push_back(c.code), inks.push_back(c.ink);
    std::vector<PrintedCharacter> printed = PrintLatin(codes, inks, pitch, false, LatinWidth::automatic);
    std::vector<bool> half;
    for (size_t k = 0; k < characters.size(); ++k)
        half.push_back(IsLatinForm(codes[k]) && printed[k].code < 0x80 && !KanjiSized(inks[k], pitch));
    return half;
}

// How a character is taken into the Latin path: not, for sure, or only if
// the Latin recogniser reads it well (a kana or kanji the library read
// clearly) or fairly (one it was unsure of), or as two glyphs or more each
// read well (a cell of kanji size the library was unsure of beside a
// letter: two letters it cut as one, F[ read as 貝, QL as 鄭 on the
// reference pages of the document evaluation; or read as one letter, where
// a line of Latin alone has its em from its letters: _t read as l, t_n as
// U on the seen-face manual pages, Latin printed as ASCII on the seen-face
// documents 95.7 / 93.6 / 93.3 -> 95.8 / 93.8 / 93.5 %).
enum class Take { no, sure, onTrial, doubted, merged };

// A run grows from its letters and the characters the library was unsure
// of, never from a kana it read clearly, which joins only beside a letter:
// on the evaluation lines, runs grown through narrow kana (ux + リリース,
// Linux + ベース) took ー, read as an em dash.
bool Grows(Take take) { return take == Take::sure || take == Take::doubted; }

// The half-width Latin, grown by the neighbours the library read as
// something else that are no kanji by their size: a letter or two read as a
// kanji or kana, a sign read as a Japanese mark between two letters where
// the library was unsure (a clear 。 between letters the print stage turns
// into . itself; the Latin path read 、 between words as .). Kana
// and kanji stay what the library read unless the Latin recogniser reads
// them well, or fairly where the library was unsure (on the pages of the
// document evaluation, every kana beside Latin was read clearly, most
// letters read as kanji were not; ;' read as が was).
std::vector<Take> LatinRun(const std::vector<LineCharacter>& characters, double pitch) {
    std::vector<bool> half = HalfWidthLatin(characters, pitch);
    size_t n = characters.size();
    std::vector<Take> take(n, Take::no);
    for (size_t k = 0; k < n; ++k)
        if (half[k]) take[k] = Take::sure;
    for (bool grown = true; grown;) {
        grown = false;
        for (size_t k = 0; k < n; ++k) {
            const LineCharacter& c = characters[k];
            if (take[k] != Take::no || !Inked(c.ink)) continue;
            bool before = k > 0 && Grows(take[k - 1]), after = k + 1 < n && Grows(take[k + 1]);
            bool clear = c.answer && c.answer->clearOfSecond;
            bool besideLetter = (k > 0 && take[k - 1] == Take::sure) || (k + 1 < n && take[k + 1] == Take::sure);
            if (KanjiSized(c.ink, pitch)) {
                if (besideLetter && !clear && (IsKanaOrKanji(c.code) || IsLatinForm(c.code))) take[k] = Take::merged, grown = true;
                continue;
            }
            // A mark whose cell abuts a letter's was cut from the letter's
            // ink: the library cut the foot of the typewriter face's L off
            // as 」 (PostgreSQL read PostgreSQI」).
            bool cutFromLetter = k > 0 && take[k - 1] == Take::sure && characters[k - 1].box.right >= c.box.left;
            bool markStays = (clear || !(before && after)) && !cutFromLetter;
            if (IsJapaneseMark(c.code) && !TallForAMark(c, pitch) ? markStays : !(before || after)) continue;
            if (IsKanaOrKanji(c.code) && clear && !besideLetter) continue;
            take[k] = !IsKanaOrKanji(c.code) ? Take::sure : clear ? Take::onTrial : Take::doubted;
            grown = true;
        }
    }
    // Only once no run has grown to them: taken first, a letter read as a
    // kanji beside a run stopped its growth (= false read as = 色廃).
    for (size_t k = 0; k < n; ++k)
        if (take[k] == Take::no && LoneLetter(characters[k], pitch) && (k == 0 || take[k - 1] == Take::no) &&
            (k + 1 == n || take[k + 1] == Take::no))
            take[k] = Take::onTrial;
    return take;
}

// The glyphs of a run that each of its characters' cells holds, by their
// centres: each glyph to the first cell its centre does not lie past.
std::vector<std::vector<const LatinGlyph*>> GlyphsOfCells(const std::vector<LatinGlyph>& glyphs,
                                                           const std::vector<LineCharacter>& characters, size_t first,
                                                           size_t last) {
    std::vector<std::vector<const LatinGlyph*>> of(last - first + 1);
    size_t k = first;
    for (const LatinGlyph& glyph : glyphs) {
        double centre = 0.5 * (glyph.ink.left + glyph.ink.right);
        while (k < last && centre >= characters[k].box.right) ++k;
        of[k - first].push_back(&glyph);
    }
    return of;
}

bool Covered(const CellBox& box, const std::vector<LatinGlyph>& glyphs) {
    return std::any_of(glyphs.begin(), glyphs.end(),
                       [&](const LatinGlyph& g) { return g.ink.left < box.right && g.ink.right > box.left; });
}

bool ReadWithin(const std::vector<const LatinGlyph*>& glyphs, float distance) {
    return !glyphs.empty() && std::all_of(glyphs.begin(), glyphs.end(), [&](const LatinGlyph* g) {
        return g->candidates[0].distance <= distance;
    });
}

// A digit the library read clearly stays a digit: the Latin recogniser
// tells 2 from Z and 1 from l less well (on the degraded Mincho evaluation
// pages, 2. read as Z.).
bool LetterForDigit(const LineCharacter& character, const LatinGlyph& glyph, const LatinModel& model) {
    return IsDigitForm(character.code) && !IsDigitForm(LatinCode(model.Code(glyph.candidates[0].classIndex)));
}

// A letter the library read is two letters or more it cut as one (gr read
// as g, el as d, LI as U, touching or a pixel apart at 200 dpi) where its
// ink is wider than that letter's by more than this many of the widths'
// deviations among the Latin model's faces; a letter whose hairline broke
// (0 read as () by the Latin path) is no wider than itself. On the
// seen-face manual pages at 200 dpi the letters cut as one stood 2.4 to 11
// deviations wider, but for id read as M and ar as m; Latin printed as
// ASCII there, 90.7 % without the cut, 92.9 / 92.8 / 92.5 with 1 / 2 / 3.
constexpr float kWiderThanLetter = 2.0f;
// A letter the library read clearly gives way to its parts only where each
// reads this near: there the parts read at 17 to 61 (el, et, LI), a wide
// letter's (M read as \I) at 91 and more.
constexpr float kReadSurely = 65.0f;
// Parts that each read this near are letters whatever the width of the
// cell (id read as M, parts at 9 and 27 on the seen-face pages), unless
// one is a bracket: a round letter the scan broke at its hairlines (0 of
// 40001 read as () on the scanned table of the evaluation manual) reads as
// two very well. Latin
// printed as ASCII on the seen-face manual pages, 200 dpi / scans: 93.5 /
// 93.0 without, 93.8 / 93.2 at 30, 93.9 / 93.3 at 40, 93.9 / 93.6 at 60;
// the evaluation lines read 99.09 % exact without, 99.11 at 40 and 99.08
// at 60 (pooled).
constexpr float kReadVeryWell = 40.0f;
constexpr std::u16string_view kBrackets = u"()[]{}";

bool ReadAsLettersVeryWell(const std::vector<const LatinGlyph*>& glyphs, const LatinModel& model) {
    return ReadWithin(glyphs, kReadVeryWell) && std::none_of(glyphs.begin(), glyphs.end(), [&](const LatinGlyph* g) {
               return IsOneOf(kBrackets, model.Code(g->candidates[0].classIndex));
           });
}

bool WiderThanItsLetter(const LineCharacter& character, const LatinGlyph& glyph, const LatinModel& model) {
    std::optional<size_t> letter = model.ClassOf(AsciiOf(character.code));
    if (!letter) return false;
    const ClassPlace& place = model.tables().places[*letter];
    return PlaceGlyph(character.ink, glyph.scale).width > place.mean[2] + kWiderThanLetter * place.deviation[2];
}

// Parts of a kanji no higher than small letters are letters read this near
// at most: the typewriter s of the manual reads at 142 to 208 (sq read as
// 明, sh as 頭 at 200 dpi). Latin printed as ASCII on the seen-face
// documents at 200 dpi, 92.6 % before (100 where the library was sure, 160
// where it doubted), 92.6 at 160, 92.9 at 210 and 260; the evaluation
// lines unchanged.
constexpr float kReadAsLetters = 210.0f;

bool AnyAlphanumeric(const std::vector<const LatinGlyph*>& glyphs, const LatinModel& model) {
    return std::any_of(glyphs.begin(), glyphs.end(), [&](const LatinGlyph* g) {
        uint16_t code = model.Code(g->candidates[0].classIndex);
        return code < 0x80 && std::isalnum(code);
    });
}

// Whether the Latin path's glyphs replace a character of a run. A kana goes
// as one glyph (read well where the library was clear, fairly where not):
// cut into two it is a kana's strokes (ハ read as /V, バ as Jf on the
// evaluation lines), unless the library doubted it and the parts, a letter
// among them, each read well: a letter and the quote beside it, read as a
// voiced kana (s” as ず, e” as ど, n” as が), t_t as り. On the seen-face
// pages at 200 dpi that took Latin printed as ASCII from 90.6 to 90.9 %,
// the evaluation lines unchanged. A kanji no taller than small letters may go as two
// glyphs or more, each read within kReadAsLetters: two letters the library cut as one (ms
// read as 脂, sq as 明 at 200 dpi); a kanji worn small may not (在 read as (I\ on
// the degraded Mincho evaluation lines, 0.8 em high). So does a Latin letter, read well where the library was
// clear: on the degraded Mincho evaluation lines the Latin path cut broken
// letters the library had read right into pieces (D read as l), o as ()); it
// goes as two glyphs or more only where its ink is wider than the letter or
// they read as letters very well.
bool Kept(Take take, const LineCharacter& character, const std::vector<const LatinGlyph*>& glyphs, double pitch,
          const LatinModel& model) {
    bool clear = character.answer && character.answer->clearOfSecond;
    if (glyphs.size() >= 2 && LettersHigh(character, pitch)) return ReadWithin(glyphs, kReadAsLetters);
    if (take == Take::onTrial) return glyphs.size() == 1 && ReadWithin(glyphs, kReadWell);
    if (take == Take::merged) return glyphs.size() >= 2 && ReadWithin(glyphs, kReadWell);
    if (take == Take::doubted && IsKana(character.code) && glyphs.size() > 1)
        return ReadWithin(glyphs, kReadWell) && AnyAlphanumeric(glyphs, model);
    if (take == Take::doubted && IsKana(character.code)) return ReadWithin(glyphs, kReadFairly);
    if (take == Take::sure && IsLatinForm(character.code) && glyphs.size() > 1)
        return (WiderThanItsLetter(character, *glyphs[0], model) || ReadAsLettersVeryWell(glyphs, model)) &&
               ReadWithin(glyphs, clear ? kReadSurely : kReadFairly);
    if (take == Take::sure && IsLatinForm(character.code))
        return !clear || (ReadWithin(glyphs, kReadWell) && !LetterForDigit(character, *glyphs[0], model));
    return take != Take::doubted || ReadWithin(glyphs, kReadFairly);
}

// Whether characters first to last show half-width setting: two
// neighbours closer than the em grid sets full-width forms. A lone letter
// among Japanese, or letters on the grid, stay as the library read them
// (on the evaluation lines, set full width, the Latin path lost a point).
bool SetHalfWidth(const std::vector<LineCharacter>& characters, size_t first, size_t last, double pitch) {
    for (size_t k = first; k < last; ++k) {
        const CellBox &a = characters[k].ink, &b = characters[k + 1].ink;
        if (Inked(a) && Inked(b) && 0.5 * (b.left + b.right - a.left - a.right) < kHalfAdvance * pitch) return true;
    }
    return false;
}

// The glyph as a character of the line. Where it alone stands for a cell
// and the Latin recogniser all but ties the reading the line chose there
// (library and language model) with its first, that reading stands: on the
// degraded Mincho evaluation pages it read an l of stable as i at 25
// against l at 26, where the line had chosen l.
LineCharacter GlyphCharacter(const LatinGlyph& glyph, const CellBox& region, const LatinModel& model,
                             const LineCharacter* alone) {
    LineCharacter c{0, CellBox{glyph.ink.left, region.top, glyph.ink.right, region.bottom}, glyph.ink, nullptr, {}};
    for (const LatinCandidate& candidate : glyph.candidates)
        c.latin.push_back(LatinChoice{LatinCode(model.Code(candidate.classIndex)), candidate.distance});
    if (alone) {
        auto chosen = std::find_if(c.latin.begin(), c.latin.end(), [&](const LatinChoice& choice) {
            return choice.code == alone->code && choice.distance <= c.latin.front().distance + kTie;
        });
        if (chosen != c.latin.end()) std::rotate(c.latin.begin(), chosen, chosen + 1);
    }
    c.code = c.latin.front().code;
    return c;
}

}  // namespace

double LatinLineEm(const std::vector<LineCharacter>& characters, double pitch) {
    size_t latin = 0, japanese = 0;
    std::vector<double> heights;
    for (const LineCharacter& c : characters) {
        if (IsKanaOrKanji(c.code) && c.answer && c.answer->clearOfSecond) return pitch;
        japanese += IsKanaOrKanji(c.code);
        if (!IsLatinForm(c.code)) continue;
        ++latin;
        if (Inked(c.ink) && IsOneOf(kTallLetters, c.code)) heights.push_back(c.ink.bottom - c.ink.top);
    }
    if (latin <= japanese || heights.size() < kTallSamples) return pitch;
    return UpperMedian(heights) / kTallPerEm;
}

uint16_t LatinCode(uint16_t classCode) {
    return classCode > 0x20 && classCode < 0x7F ? static_cast<uint16_t>(classCode + kAsciiOffset) : classCode;
}

void HyphensForDashes(std::vector<LineCharacter>& read) {
    constexpr uint16_t kEnDash = 0x2013, kHyphen = 0xFF0D;
    for (size_t k = 0; k < read.size(); ++k) {
        if (read[k].answer || read[k].code != kEnDash) continue;
        if (k > 0 && IsDigitForm(read[k - 1].code) && k + 1 < read.size() && IsDigitForm(read[k + 1].code)) continue;
        read[k].code = kHyphen;
        std::vector<LatinChoice>& choices = read[k].latin;
        auto hyphen = std::find_if(choices.begin(), choices.end(), [](const LatinChoice& c) { return c.code == kHyphen; });
        if (hyphen == choices.end()) choices.insert(choices.begin(), LatinChoice{kHyphen, choices.front().distance});
        else std::rotate(choices.begin(), hyphen, hyphen + 1);
    }
}

void SpellLigatures(std::vector<LineCharacter>& read, bool vertical) {
    static constexpr std::u16string_view kSpelt[] = {u"ｆｆ", u"ｆｉ", u"ｆｌ", u"ｆｆｉ", u"ｆｆｌ"};
    std::vector<LineCharacter> spelt;
    for (const LineCharacter& c : read) {
        if (c.answer || c.code < u'ﬀ' || c.code > u'ﬄ') {
            spelt.push_back(c);
            continue;
        }
        std::u16string_view letters = kSpelt[c.code - u'ﬀ'];
        int32_t n = static_cast<int32_t>(letters.size());
        int32_t from = vertical ? c.ink.top : c.ink.left, length = (vertical ? c.ink.bottom : c.ink.right) - from;
        for (int32_t k = 0; k < n; ++k) {
            LineCharacter letter = c;
            int32_t start = from + length * k / n, end = from + length * (k + 1) / n;
            (vertical ? letter.ink.top : letter.ink.left) = start, (vertical ? letter.ink.bottom : letter.ink.right) = end;
            (vertical ? letter.box.top : letter.box.left) = start, (vertical ? letter.box.bottom : letter.box.right) = end;
            letter.code = letters[k];
            letter.latin = {LatinChoice{letter.code, c.latin.front().distance}};
            spelt.push_back(letter);
        }
    }
    read = std::move(spelt);
}

void EllsAtWordEnds(std::vector<LineCharacter>& read, bool vertical) {
    auto small = [&](size_t k) { return read[k].code >= u'ａ' && read[k].code <= u'ｚ'; };
    auto alphanumeric = [&](size_t k) { return IsLatinForm(read[k].code) && std::isalnum(AsciiOf(read[k].code)); };
    for (size_t k = kSmallBeforeEll; k < read.size(); ++k) {
        LineCharacter& c = read[k];
        // Along the line: down a column the letters stand sideways.
        double space = kWordSpace * (vertical ? c.ink.right - c.ink.left : c.ink.bottom - c.ink.top);
        auto tight = [&](size_t a) {
            const CellBox &before = read[a].ink, &after = read[a + 1].ink;
            return (vertical ? after.top - before.bottom : after.left - before.right) < space;
        };
        bool wordGoesOn = k + 1 < read.size() && alphanumeric(k + 1) && tight(k);
        if ((c.code != u'Ｉ' && c.code != u'１') || wordGoesOn) continue;
        bool afterSmall = true;
        for (size_t j = k - kSmallBeforeEll; j < k; ++j) afterSmall = afterSmall && small(j) && tight(j);
        if (!afterSmall || !EllNear(c)) continue;
        c.code = u'ｌ';
        if (c.answer) continue;
        auto ell = std::find_if(c.latin.begin(), c.latin.end(), [](const LatinChoice& l) { return l.code == u'ｌ'; });
        std::rotate(c.latin.begin(), ell, ell + 1);
    }
}

void TailedQs(std::vector<LineCharacter>& read) {
    for (LineCharacter& c : read)
        if (c.answer && c.answer->clearOfSecond && !c.answer->candidates.empty() &&
            c.answer->candidates.front().code == u'Ｑ' && IsOneOf(kTaillessQ, c.code))
            c.code = u'Ｑ';
}

void FinishLatin(std::vector<LineCharacter>& read, bool vertical) {
    HyphensForDashes(read);
    SpellLigatures(read, vertical);
    EllsAtWordEnds(read, vertical);
    TailedQs(read);
}

std::vector<LineCharacter> ReadLatinRuns(const InkImage& image, std::vector<LineCharacter> characters, double pitch,
                                         LatinShapes& shapes) {
    const LatinModel& model = shapes.model();
    std::vector<Take> take = LatinRun(characters, pitch);
    std::vector<std::pair<size_t, size_t>> runs;
    std::vector<CellBox> regions;
    for (size_t k = 0; k < characters.size(); ++k) {
        if (take[k] == Take::no) continue;
        size_t end = k;
        CellBox region = characters[k].box;
        for (; end + 1 < characters.size() && take[end + 1] != Take::no; ++end) {
            const CellBox& b = characters[end + 1].box;
            region.right = std::max(region.right, b.right);
            region.top = std::min(region.top, b.top), region.bottom = std::max(region.bottom, b.bottom);
        }
        if (SetHalfWidth(characters, k, end, pitch) || (k == end && LoneLetter(characters[k], pitch))) {
            runs.push_back({k, end});
            regions.push_back(region);
        }
        k = end;
    }
    if (runs.empty()) return characters;
    std::vector<std::vector<LatinGlyph>> glyphs = ReadLatinRegions(image, regions, pitch, shapes);
    std::vector<LineCharacter> read;
    size_t next = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        auto [first, last] = runs[r];
        read.insert(read.end(), characters.begin() + next, characters.begin() + first);
        std::vector<std::vector<const LatinGlyph*>> of = GlyphsOfCells(glyphs[r], characters, first, last);
        for (size_t k = first; k <= last; ++k) {
            // A character no glyph stands for, or a kana or kanji read badly,
            // stays as the library read it, unless it is part of a glyph
            // centred in another cell (the library cut ( off q, - off —).
            const std::vector<const LatinGlyph*>& mine = of[k - first];
            if (mine.empty() ? !Covered(characters[k].box, glyphs[r]) : !Kept(take[k], characters[k], mine, pitch, model))
                read.push_back(characters[k]);
            else
                for (const LatinGlyph* glyph : mine)
                    read.push_back(GlyphCharacter(*glyph, regions[r], model, mine.size() == 1 ? &characters[k] : nullptr));
        }
        next = last + 1;
    }
    read.insert(read.end(), characters.begin() + next, characters.end());
    FinishLatin(read, false);
    return read;
}
