/*
 * Scores characters with a back-off n-gram model and reads and writes its file. Each order has a
 * table of sorted 64-bit keys, packed from 16-bit character ids, with parallel log probabilities
 * and, below the top order, back-off weights. A caller starts from Begin, turns characters into
 * ids with Id and hands the state from one Score call to the next. Score indexes the tables
 * without bounds checks, relying on the sizes, sorting and id ranges that Load has checked.
 */
#include "char_lm.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

constexpr char kMagic[8] = {'O', 'V', 'L', 'M', 'c', 'h', 'r', '1'};

// A 64-bit count and then the items as raw memory, in the machine's own byte order; Reader::Items
// expects the same layout.
template <typename T>
void Write(std::ofstream& out, const std::vector<T>& items) {
    uint64_t n = items.size();
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(reinterpret_cast<const char*>(items.data()), static_cast<std::streamsize>(n * sizeof(T)));
}

// Reading from one buffer holding the whole file.
class Reader {
public:
    Reader(std::vector<char> bytes, std::string path) : bytes_(std::move(bytes)), path_(std::move(path)) {}

    void Take(void* out, size_t size) {
        // An empty vector may give a null pointer, which must not reach memcpy.
        if (size == 0) return;
        // at_ never passes the end, so the subtraction can't wrap, while at_ + size could.
        if (bytes_.size() - at_ < size) throw std::runtime_error(path_ + ": language model file is cut short");
        std::memcpy(out, bytes_.data() + at_, size);
        at_ += size;
    }
    template <typename T>
    std::vector<T> Items(uint64_t limit) {
        uint64_t n = 0;
        Take(&n, sizeof n);
        // Dividing the bytes left by the item size bounds n before anything is allocated, so a
        // damaged count can neither overflow n * sizeof(T) nor ask for more memory than the file
        // could fill.
        if (n > limit || n > (bytes_.size() - at_) / sizeof(T))
            throw std::runtime_error(path_ + ": language model file is damaged");
        std::vector<T> items(n);
        Take(items.data(), n * sizeof(T));
        return items;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }
    const std::string& path() const { return path_; }

private:
    std::vector<char> bytes_;
    std::string path_;
    size_t at_ = 0;
};

}  // namespace

// Packs the last n - 1 ids of the history, oldest highest, and then id: for n = 3, a history
// ending in 5, 7 and id 9 this is 5 << 32 | 7 << 16 | 9. Shifting the key right by 16 gives the
// key of its context. The state must hold at least n - 1 ids.
uint64_t NgramKey(const LmState& state, int n, uint16_t id) {
    uint64_t key = 0;
    for (int k = state.length - (n - 1); k < state.length; ++k) key = key << 16 | state.history[k];
    return key << 16 | id;
}

int64_t CharLm::Find(int n, uint64_t key) const {
    const std::vector<uint64_t>& keys = tables_[n - 1].keys;
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    return it != keys.end() && *it == key ? it - keys.begin() : -1;
}

// Takes the longest stored n-gram ending in id and adds the back-off weights of the longer
// contexts that failed. If a trigram is missing, its context has weight -0.5 and the bigram has
// -1.2, the result is -1.7. The id indexes the first table directly, so it must be below the
// vocabulary size. State and next may be the same object, as state is not read after the copy.
float CharLm::Score(const LmState& state, uint16_t id, LmState& next) const {
    float backoff = 0.0f;
    float logProb = tables_[0].logProbs[id];
    for (int n = std::min<int>(state.length + 1, order_); n >= 2; --n) {
        uint64_t key = NgramKey(state, n, id);
        int64_t found = Find(n, key);
        if (found >= 0) {
            logProb = tables_[n - 1].logProbs[found];
            break;
        }
        // Not stored: back off from its context, the key without its last id.
        int64_t context = Find(n - 1, key >> 16);
        // A context that is not stored adds nothing, which equals a weight of 0.
        if (context >= 0) backoff += tables_[n - 2].backoffs[context];
    }
    next = state;
    // A model of order 1 has no context to keep, and the shift below would not work on an empty
    // history.
    if (order_ == 1) {
        next.length = 0;
        return logProb;
    }
    // The history holds at most order_ - 1 ids, so a full one drops its oldest: at order 3, {4, 8}
    // followed by 6 becomes {8, 6}.
    if (next.length == order_ - 1) {
        std::copy(next.history.begin() + 1, next.history.begin() + next.length, next.history.begin());
        --next.length;
    }
    next.history[next.length++] = id;
    return logProb + backoff;
}

LmState CharLm::Begin() const {
    LmState state;
    state.history[0] = kBegin;
    state.length = 1;
    return state;
}

// Characters of the BMP are looked up in a table; those above it are searched one by one. The
// search starts at 3 because the first three ids are reserved and must not match a character of
// the text.
uint16_t CharLm::Id(char32_t c) const {
    c = Fold(c);
    if (c < idOfBmp_.size()) return idOfBmp_[c];
    auto it = std::find(characters_.begin() + 3, characters_.end(), c);
    return it == characters_.end() ? kUnknown : static_cast<uint16_t>(it - characters_.begin());
}

void CharLm::IndexCharacters() {
    idOfBmp_.assign(0x10000, kUnknown);
    for (size_t id = 3; id < characters_.size(); ++id)
        if (characters_[id] < idOfBmp_.size()) idOfBmp_[characters_[id]] = static_cast<uint16_t>(id);
}

// The order of the fields is the file format: magic, order, characters, then keys, log
// probabilities and back-offs for each n. Load reads them in the same sequence.
void CharLm::Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out.write(kMagic, sizeof kMagic);
    uint32_t order = static_cast<uint32_t>(order_);
    out.write(reinterpret_cast<const char*>(&order), sizeof order);
    Write(out, characters_);
    for (const Table& table : tables_) {
        Write(out, table.keys);
        Write(out, table.logProbs);
        Write(out, table.backoffs);
    }
    if (!out) throw std::runtime_error(path + ": cannot write the language model");
}

CharLm CharLm::Load(const std::string& path) {
    // Opened at its end, so that tellg gives the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error(path + ": cannot open the language model");
    std::vector<char> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error(path + ": cannot read the language model");
    Reader reader(std::move(bytes), path);
    char magic[sizeof kMagic];
    reader.Take(magic, sizeof magic);
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) throw std::runtime_error(path + ": not a language model file");
    uint32_t order = 0;
    reader.Take(&order, sizeof order);
    if (order < 1 || order > kMaxOrder) throw std::runtime_error(path + ": language model file is damaged");
    CharLm lm;
    lm.order_ = static_cast<int>(order);
    // The limit keeps every id within the 16 bits it has in a key.
    lm.characters_ = reader.Items<char32_t>(0xFFFF);
    if (lm.characters_.size() < 3) throw std::runtime_error(path + ": language model file is damaged");
    for (uint32_t n = 1; n <= order; ++n) {
        Table table;
        table.keys = reader.Items<uint64_t>(UINT64_MAX);
        table.logProbs = reader.Items<float>(table.keys.size());
        table.backoffs = reader.Items<float>(table.keys.size());
        // The top order has no back-offs, the first table has one entry per character, and the
        // keys must be sorted for the binary search in Find.
        bool sized = table.logProbs.size() == table.keys.size() &&
                     table.backoffs.size() == (n < order ? table.keys.size() : 0) &&
                     (n > 1 || table.keys.size() == lm.characters_.size()) &&
                     std::is_sorted(table.keys.begin(), table.keys.end());
        // Takes the n ids off the low end of the key, each of which must be in the vocabulary. For
        // n = 2 the key 5 << 16 | 7 yields 7, then 5, and leaves 0; anything left over means a key
        // too long for its table.
        bool inVocabulary = std::all_of(table.keys.begin(), table.keys.end(), [&](uint64_t key) {
            for (uint32_t k = 0; k < n; ++k, key >>= 16)
                if ((key & 0xFFFF) >= lm.characters_.size()) return false;
            return key == 0;
        });
        if (!sized || !inVocabulary) throw std::runtime_error(path + ": language model file is damaged");
        lm.tables_.push_back(std::move(table));
    }
    if (!reader.AtEnd()) throw std::runtime_error(path + ": language model file is damaged");
    lm.IndexCharacters();
    return lm;
}
