/*
 * Loads the class table from tab-separated text, checks it against the numbering rules, and
 * answers questions about kana voicing marks. LoadClassTable throws at the first bad line and
 * makes an entry's position in its vector equal to its index. CheckClassTable takes a loaded table
 * and collects violations as messages instead of throwing, so one run reports them together; its
 * voiced-pair check relies on position and class number being the same. The mark functions need no
 * table: they compare codes through UnmarkedKana, which reduces a kana to its form without a mark.
 */
#include "classes/class_table.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "api/look_alikes.h"
#include "text/utf8.h"

namespace {

// The class numbers that the charset filter of coarse classification
// reserves for one writing direction.
bool IsVerticalOnly(int index) { return (index >= 697 && index <= 699) || (index >= 3241 && index <= 3258); }

bool IsHorizontalOnly(int index) {
    return index == 694 || index == 695 || (index >= 3205 && index <= 3221) || index == 3227 || index == 3228;
}

// The voiced / semi-voiced pairs that fine classification hands to the
// mark resolver, voiced member first.
constexpr int kVoicedPairs[6][2] = {{3099, 3100}, {3022, 3023}, {3095, 3096}, {3092, 3093}, {3019, 3020}, {3089, 3090}};

const char* DirectionName(Direction d) {
    switch (d) {
        case Direction::Both: return "both";
        case Direction::Horizontal: return "horizontal";
        case Direction::Vertical: return "vertical";
    }
    // Reached only by a value outside the three enumerators, so that a message can still be built.
    return "?";
}

std::string Hex(uint16_t code) {
    // The longest result, such as U+FFFF, takes six characters and the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
}

// An empty field between two tabs is kept, but one after a final tab is dropped, because getline
// finds nothing left to read. A line whose last column is empty therefore comes out one field
// short and fails the count in LoadClassTable.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

uint16_t ParseCode(const std::string& text) {
    if (text.size() != 6 || text.compare(0, 2, "U+") != 0) throw std::invalid_argument("code");
    size_t used = 0;
    // stoul stops quietly at the first character that is not a hex digit, so the count of
    // characters used is compared as well: U+30G1 stops after two and is refused. Four hex digits
    // reach at most 0xFFFF, which fits the return type.
    unsigned long value = std::stoul(text.substr(2), &used, 16);
    if (used != 4) throw std::invalid_argument("code");
    return static_cast<uint16_t>(value);
}

// Expects the six fields that LoadClassTable has counted, and leaves f[0], the set name, to it.
// The exception texts are bare nouns because the caller puts the file, the line and the word "bad"
// in front of them.
ClassEntry ParseEntry(const std::vector<std::string>& f) {
    ClassEntry e{};
    size_t used = 0;
    e.index = std::stoi(f[1], &used);
    // stoi would accept 12x as 12; comparing the used length refuses such a tail.
    if (used != f[1].size()) throw std::invalid_argument("index");
    e.code = ParseCode(f[2]);
    if (f[3] == "both") e.direction = Direction::Both;
    else if (f[3] == "horizontal") e.direction = Direction::Horizontal;
    else if (f[3] == "vertical") e.direction = Direction::Vertical;
    else throw std::invalid_argument("direction");
    if (f[4] == "upright") e.rotated = false;
    else if (f[4] == "rotated") e.rotated = true;
    else throw std::invalid_argument("render");
    // The character column is for people; it must agree with the code all the
    // same, so a hand edit of one without the other is caught.
    if (f[5] != CodeToText(e.code)) throw std::invalid_argument("character does not match the code");
    return e;
}

// The class number alone decides the direction: 697 gives vertical, 694 horizontal, and 696, which
// is in neither list, both.
Direction ExpectedDirection(int index) {
    if (IsVerticalOnly(index)) return Direction::Vertical;
    if (IsHorizontalOnly(index)) return Direction::Horizontal;
    return Direction::Both;
}

// The Unicode blocks Vertical Forms and CJK Compatibility Forms.
bool IsVerticalPresentationForm(uint16_t code) {
    return (code >= 0xFE10 && code <= 0xFE19) || (code >= 0xFE30 && code <= 0xFE4F);
}

// Covers the basic CJK Unified Ideographs block only; extension and compatibility ideographs do
// not count as kanji here.
bool IsKanji(uint16_t code) { return code >= 0x4E00 && code <= 0x9FFF; }

// Voiced kana of the ha row (ば び ぶ べ ぼ, バ ビ ブ ベ ボ); the semi-voiced
// form follows its voiced form, in the same script or, as ペ after べ, in
// the other one.
bool IsVoicedHa(uint16_t code) {
    // Katakana are moved down onto the hiragana, where the row runs in threes of plain, voiced and
    // semi-voiced. Counting from ば (0x3070), the voiced forms sit at multiples of 3: ベ 0x30D9
    // becomes 0x3079, offset 9, and passes, while ペ has offset 10 and fails.
    uint16_t hira = code >= 0x30A0 ? code - 0x60 : code;
    return hira >= 0x3070 && hira <= 0x307C && (hira - 0x3070) % 3 == 0;
}

// The second case crosses from hiragana to katakana: べ 0x3079 + 1 + 0x60 is ペ 0x30DA. A katakana
// voiced form with a hiragana semi-voiced one is not accepted.
bool IsSemiVoicedOf(uint16_t semi, uint16_t voiced) { return semi == voiced + 1 || semi == voiced + 1 + 0x60; }

// Applies the rules that can be judged from one entry alone. The tests are independent, so one
// entry may add several messages.
void CheckSet(const std::vector<ClassEntry>& set, const char* name, bool isMain, std::vector<std::string>& out) {
    for (const ClassEntry& e : set) {
        std::string where = std::string(name) + " " + std::to_string(e.index) + " " + Hex(e.code) + ": ";
        // Extended classes have no numbers reserved for one direction, so they must be valid in
        // both.
        Direction expected = isMain ? ExpectedDirection(e.index) : Direction::Both;
        if (e.direction != expected)
            out.push_back(where + "direction " + DirectionName(e.direction) + ", the number is " + DirectionName(expected));
        if (e.rotated && e.direction != Direction::Vertical) out.push_back(where + "only vertical-only classes are drawn turned");
        if (e.code == 0xFFFF || (e.code >= 0xD800 && e.code <= 0xDFFF)) out.push_back(where + "not a character");
        if (IsVerticalPresentationForm(e.code))
            out.push_back(where + "a vertical presentation form; a vertical class carries the code of the character it shows");
        if (!isMain && !IsKanji(e.code)) out.push_back(where + "the extended inventory holds kanji only");
    }
}

// Within the main set a code may occur twice if exactly one of the two entries is vertical. Two
// vertical entries, two without a vertical one, or three of any kind are reported.
void CheckDuplicates(const ClassTable& t, std::vector<std::string>& out) {
    // The pointers refer into t.main, which stays unchanged during the call. The map is ordered,
    // so the messages for main come out by code.
    std::map<uint16_t, std::vector<const ClassEntry*>> mainByCode;
    for (const ClassEntry& e : t.main) mainByCode[e.code].push_back(&e);
    for (const auto& [code, entries] : mainByCode) {
        if (entries.size() == 1) continue;
        int vertical = 0;
        for (const ClassEntry* e : entries) vertical += e->direction == Direction::Vertical;
        if (entries.size() > 2 || vertical != 1)
            out.push_back("main " + Hex(code) + ": at " + std::to_string(entries.size()) +
                          " class numbers; only a vertical-only form may repeat a code");
    }
    std::map<uint16_t, int> extCount;
    for (const ClassEntry& e : t.ext) {
        // Testing for exactly 2 gives one message per code, even when the code occurs three times
        // or more.
        if (++extCount[e.code] == 2) out.push_back("ext " + Hex(e.code) + ": at two class numbers");
        if (mainByCode.count(e.code)) out.push_back("ext " + Hex(e.code) + ": also a main class");
    }
}

bool IsClass(const ClassTable& t, uint16_t code) {
    for (const auto* set : {&t.main, &t.ext})
        for (const ClassEntry& e : *set)
            if (e.code == code) return true;
    return false;
}

// The two look-alike arrays run in parallel. The code at i must be a main class, whereas its
// alternate must be in neither inventory.
void CheckLookAlikes(const ClassTable& t, std::vector<std::string>& out) {
    for (int i = 0; i < kLookAlikeCount; ++i) {
        bool found = false;
        for (const ClassEntry& e : t.main) found = found || e.code == lookAlikeCodes[i];
        if (!found) out.push_back("look-alike " + Hex(lookAlikeCodes[i]) + ": not a main class");
        if (IsClass(t, lookAlikeAlternates[i]))
            out.push_back("look-alike alternate " + Hex(lookAlikeAlternates[i]) + ": is a class, the library offers it as an alternate");
    }
}

void CheckVoicedPairs(const ClassTable& t, std::vector<std::string>& out) {
    // The pair numbers go up to 3100 and are used directly as positions in t.main. With a wrong
    // class count they could point past the end or at shifted entries; CheckClassTable has already
    // reported the count by then.
    if (t.main.size() != static_cast<size_t>(kMainClassCount)) return;
    for (const auto& pair : kVoicedPairs) {
        const ClassEntry& voiced = t.main[pair[0]];
        const ClassEntry& semi = t.main[pair[1]];
        if (!IsVoicedHa(voiced.code) || !IsSemiVoicedOf(semi.code, voiced.code))
            out.push_back("voiced pair " + std::to_string(pair[0]) + "/" + std::to_string(pair[1]) + ": " + Hex(voiced.code) +
                          "/" + Hex(semi.code) + " is not a voiced kana followed by its semi-voiced form");
    }
}

// Every kana of JIS X 0208 (ぁ to ん, ァ to ヶ) is a main class unless the
// library offers it as a look-alike alternate; so is every full-width digit
// and capital letter.
void CheckInventory(const ClassTable& t, std::vector<std::string>& out) {
    // One flag for each 16-bit code, so a uint16_t can index it without a range test.
    std::vector<bool> isMain(0x10000, false);
    for (const ClassEntry& e : t.main) isMain[e.code] = true;
    std::vector<bool> isAlternate(0x10000, false);
    for (int i = 0; i < kLookAlikeCount; ++i) isAlternate[lookAlikeAlternates[i]] = true;
    // The exemption for alternates applies to each range passed in, digits and capitals included.
    // The counter is wider than the bounds, so it could not wrap even if last were 0xFFFF.
    auto require = [&](uint16_t first, uint16_t last, const char* what) {
        for (uint32_t c = first; c <= last; ++c)
            if (!isMain[c] && !isAlternate[c]) out.push_back(std::string(what) + " " + Hex(static_cast<uint16_t>(c)) + ": not a main class");
    };
    require(0x3041, 0x3093, "hiragana");
    require(0x30A1, 0x30F6, "katakana");
    require(0xFF10, 0xFF19, "digit");
    require(0xFF21, 0xFF3A, "capital");
}

}  // namespace

ClassTable LoadClassTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be opened");
    ClassTable table;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Counted before comments and blank lines are skipped, so the number in an error matches
        // the line in the file.
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() != 6) throw std::runtime_error(where + "expected 6 tab-separated fields");
        ClassEntry entry;
        try {
            entry = ParseEntry(fields);
        } catch (const std::exception& e) {
            // Turns the short reason into a full message, for example "bad direction" behind the
            // path and line number. Errors thrown by stoi and stoul pass through here too.
            throw std::runtime_error(where + "bad " + e.what());
        }
        std::vector<ClassEntry>* set = fields[0] == "main" ? &table.main : fields[0] == "ext" ? &table.ext : nullptr;
        if (!set) throw std::runtime_error(where + "set must be main or ext");
        // Once an ext line has been read, no main line may follow.
        if (set == &table.main && !table.ext.empty()) throw std::runtime_error(where + "main class after the ext classes");
        // The next index must equal the number of entries already in the set, starting at 0. This
        // refuses gaps, repeats and swapped lines, and it is what lets other code use a class
        // number as a vector position.
        if (entry.index != static_cast<int>(set->size()))
            throw std::runtime_error(where + "index " + std::to_string(entry.index) + ", expected " + std::to_string(set->size()));
        set->push_back(entry);
    }
    return table;
}

// Needs the order LoadClassTable guarantees. The size checks only add messages, and the later
// checks still run on a table of the wrong size, except CheckVoicedPairs, which then returns at
// once.
std::vector<std::string> CheckClassTable(const ClassTable& t) {
    std::vector<std::string> out;
    if (t.main.size() != static_cast<size_t>(kMainClassCount))
        out.push_back("main: " + std::to_string(t.main.size()) + " classes, expected " + std::to_string(kMainClassCount));
    if (t.ext.size() != static_cast<size_t>(kExtClassCount))
        out.push_back("ext: " + std::to_string(t.ext.size()) + " classes, expected " + std::to_string(kExtClassCount));
    CheckSet(t.main, "main", true, out);
    CheckSet(t.ext, "ext", false, out);
    CheckDuplicates(t, out);
    CheckLookAlikes(t, out);
    CheckVoicedPairs(t, out);
    CheckInventory(t, out);
    return out;
}

namespace {

// The unvoiced kana of a voiced or semi-voiced one (itself when it has no
// mark); 0 for other codes. Katakana sit 0x60 above their hiragana.
uint16_t UnmarkedKana(uint16_t code) {
    // Shifts to hiragana, solves it there and shifts back: ガ 0x30AC becomes が 0x304C, then か
    // 0x304B, then カ 0x30AB. The shifted code lies in 0x3041 to 0x3096, where the result is not 0,
    // so adding 0x60 cannot turn a failure into a code.
    if (code >= 0x30A1 && code <= 0x30F6) return static_cast<uint16_t>(UnmarkedKana(static_cast<uint16_t>(code - 0x60)) + 0x60);
    // ゔ stands apart from う, so no offset rule fits it. It must come before the last range, which
    // would return it unchanged.
    if (code == 0x3094) return 0x3046;                                                          // ゔ
    // Plain and voiced alternate, so an odd offset steps back by one: ぢ has offset 23 and becomes
    // ち.
    if (code >= 0x304B && code <= 0x3062) return static_cast<uint16_t>(code - (code - 0x304B) % 2);  // か が .. ち ぢ
    // A separate range because the small っ (0x3063) breaks the alternation; it falls through to
    // the last range and stays itself.
    if (code >= 0x3064 && code <= 0x3069) return static_cast<uint16_t>(code - (code - 0x3064) % 2);  // つ づ .. と ど
    // Three forms to a kana: ぱ has offset 2 and goes back two codes to は.
    if (code >= 0x306F && code <= 0x307D) return static_cast<uint16_t>(code - (code - 0x306F) % 3);  // は ば ぱ .. ほ ぼ ぽ
    if (code >= 0x3041 && code <= 0x3096) return code;
    return 0;
}

}  // namespace

bool DifferOnlyInMark(uint16_t a, uint16_t b) {
    // The test for 0 keeps two codes that are not kana from matching each other. The script is
    // preserved, so は and バ do not count as a pair.
    return a != b && UnmarkedKana(a) != 0 && UnmarkedKana(a) == UnmarkedKana(b);
}

bool MarkRivals(uint16_t a, uint16_t b) {
    // Folds only ヘ ベ ペ. べ and ペ become 0x3079 and 0x307A and are rivals; べ and ベ become the same
    // code, so they are not.
    auto hiraganaShape = [](uint16_t c) { return c >= 0x30D8 && c <= 0x30DA ? static_cast<uint16_t>(c - 0x60) : c; };
    return DifferOnlyInMark(hiraganaShape(a), hiraganaShape(b));
}

KanaMark MarkOf(uint16_t code) {
    const uint16_t unmarked = UnmarkedKana(code);
    if (unmarked == 0 || unmarked == code) return KanaMark::None;
    // ヴ lies 78 codes above ウ, so the distance test below would call it semi-voiced.
    if (code == 0x3094 || code == 0x30F4) return KanaMark::Voiced;  // ゔ ヴ
    return code - unmarked == 1 ? KanaMark::Voiced : KanaMark::SemiVoiced;
}

std::vector<uint16_t> TurnedInColumns(const ClassTable& table) {
    std::vector<uint16_t> codes;
    // Both conditions are tested because the loader accepts a rotated entry of any direction; only
    // CheckClassTable objects to it.
    for (const ClassEntry& entry : table.main)
        if (entry.direction == Direction::Vertical && entry.rotated) codes.push_back(entry.code);
    return codes;
}
