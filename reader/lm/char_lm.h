// A character n-gram language model in backoff form: for each stored
// n-gram its log10 probability, for each stored context its log10 backoff
// weight. A character's probability after a history is that of the longest
// stored n-gram ending in it, times the backoff weights of the longer
// stored contexts it skipped. The file is the tables themselves, each on an
// 8-byte boundary, so a load maps the file and reads its tables in place.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The characters before the next one: the last few ids, oldest first.
struct LmState {
    std::array<uint16_t, 3> history{};
    uint8_t length = 0;

    bool operator==(const LmState&) const = default;
};

class CharLm {
public:
    static constexpr int kMaxOrder = 4;
    static constexpr uint16_t kUnknown = 0;
    static constexpr uint16_t kBegin = 1;  // the start of a line: a context, never predicted
    static constexpr uint16_t kEnd = 2;

    // Reads a model file. Throws std::runtime_error naming path.
    static CharLm Load(const std::string& path);
    void Save(const std::string& path) const;

    // Full-width ASCII forms as ASCII: the text a model is built from and
    // the characters it is asked about are folded alike.
    static char32_t Fold(char32_t c) { return c >= 0xFF01 && c <= 0xFF5E ? c - 0xFEE0 : c; }
    // The id of a character (full-width ASCII forms as ASCII); kUnknown when
    // the model never saw it.
    uint16_t Id(char32_t c) const;
    // The state at the start of a line.
    LmState Begin() const;
    // What the model stores after a state, looked up once for the many
    // characters scored after it: for each order n from the highest the
    // state allows down to 2, where the stored n-grams that continue the
    // state lie, and the backoff weight of its last n - 1 ids, if stored.
    struct Context {
        struct Order {
            uint32_t begin = 0, end = 0;
            bool stored = false;
            float backoff = 0.0f;
        };
        LmState state;
        int highest = 1;                       // the highest order looked at
        std::array<Order, kMaxOrder - 1> orders{};  // orders[highest - n]: order n
    };

    // log10 P(id | state); next receives the state after id.
    float Score(const LmState& state, uint16_t id, LmState& next) const;
    // The same, bit for bit, after a state looked up beforehand.
    Context Prepare(const LmState& state) const;
    float Score(const Context& context, uint16_t id, LmState& next) const;

    // The ids the model expects after a context with log10 P at least
    // atLeast, from the n-grams of the highest order stored after it.
    std::vector<uint16_t> Expected(const Context& context, float atLeast) const;

    int order() const { return order_; }
    // Ids 0 to VocabularySize() - 1; kBegin among them.
    size_t VocabularySize() const { return characters_.size(); }
    const std::vector<char32_t>& characters() const { return characters_; }

private:
    friend class CharLmBuilder;

    // The tables as the builder fills them.
    struct Table {
        std::vector<uint64_t> keys;  // the n-grams' ids, 16 bits each, oldest highest; sorted
        std::vector<float> logProbs;
        std::vector<float> backoffs;  // empty for the highest order
    };
    // A table where it is read from: the builder's, or a mapped file's.
    struct TableView {
        std::span<const uint64_t> keys;
        std::span<const float> logProbs;
        std::span<const float> backoffs;
    };
    class MappedFile;

    TableView View(int n) const;
    // Where in the table of order n the keys lie that share the oldest id
    // of key (an n-gram's): [first, last).
    std::pair<size_t, size_t> Bucket(int n, uint64_t key) const;
    // The index of key in the table of order n, or -1.
    int64_t Find(int n, uint64_t key) const;
    void IndexCharacters();
    void IndexTables();

    int order_ = 0;
    std::vector<char32_t> characters_;  // by id; 0..2 stand for unknown, begin, end
    std::vector<uint16_t> idOfBmp_;     // code point -> id, for the basic plane
    std::vector<Table> tables_;         // tables_[n - 1]: the n-grams; tables_[0] has every id
    std::shared_ptr<const MappedFile> file_;  // a loaded model's file, whose tables fileTables_ view
    std::vector<TableView> fileTables_;
    // starts_[n - 1][v]: the first key of order n whose oldest id is v or
    // more, for every id v and the vocabulary's size; empty while the
    // builder fills the tables.
    std::vector<std::vector<uint32_t>> starts_;
};

// The key of the n-gram whose ids are history's last (n - 1) and id.
uint64_t NgramKey(const LmState& state, int n, uint16_t id);
