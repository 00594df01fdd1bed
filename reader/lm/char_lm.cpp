/*
 * Scores how likely a character is after those before it, from n-gram tables with backoff, and
 * stores the tables in a binary file. Load maps a file, checks it and views its tables in place;
 * Save writes the same layout. Each table is sorted by 64-bit keys of 16-bit ids, and the searches
 * rest on that order. Begin gives the first state, and Score returns a log probability with the
 * state for the next call. Prepare does the context searches once, for a state after which many
 * characters are to be scored.
 */
#include "lm/char_lm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

constexpr char kMagic[8] = {'O', 'V', 'L', 'M', 'c', 'h', 'r', '2'};

// Rounds up to a multiple of 8: 20 bytes take 24, and 24 stay 24.
size_t Padded(size_t bytes) { return (bytes + 7) / 8 * 8; }

// Where each part of a model file lies, from the counts in its header:
// the magic, the order and the number of characters (4 bytes each), the
// number of n-grams of each order (8 bytes each); then the characters and,
// for each order, its keys, log probabilities and backoff weights (none
// for the highest order), each part on an 8-byte boundary.
struct FileLayout {
    size_t characters = 0;
    std::array<size_t, CharLm::kMaxOrder> keys{}, logProbs{}, backoffs{};
    size_t size = 0;
};

// Order 0 gives the 16 bytes before the n-gram counts, which is as much as Load may read before it
// knows the order.
size_t HeaderBytes(uint32_t order) { return sizeof kMagic + 8 + 8 * size_t{order}; }

// counts[n - 1]: the n-grams of order n; each small enough not to overflow.
FileLayout LayOut(uint32_t order, size_t characterCount, const uint64_t* counts) {
    // For order 2, 5 characters and counts 5 and 3, the header ends at 32, the characters take 24
    // bytes, order 1 has its keys at 56, log probabilities at 96 and backoffs at 120, order 2 its
    // keys at 144 and log probabilities at 168, and the file ends at 184.
    FileLayout layout;
    size_t at = HeaderBytes(order);
    layout.characters = at;
    at += Padded(4 * characterCount);
    for (uint32_t n = 1; n <= order; ++n) {
        size_t count = counts[n - 1];
        layout.keys[n - 1] = at;
        at += 8 * count;
        layout.logProbs[n - 1] = at;
        at += Padded(4 * count);
        layout.backoffs[n - 1] = at;
        if (n < order) at += Padded(4 * count);
    }
    layout.size = at;
    return layout;
}

// Views count items in place without copying. The offset must be aligned for T, which the 8-byte
// boundaries of the layout and the page-aligned mapping ensure.
template <typename T>
std::span<const T> Part(const uint8_t* bytes, size_t offset, size_t count) {
    return {reinterpret_cast<const T*>(bytes + offset), count};
}

template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t offset, std::span<const T> items) {
    if (!items.empty()) std::memcpy(bytes.data() + offset, items.data(), items.size_bytes());
}

}  // namespace

// A model file mapped read-only, whole.
class CharLm::MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        // A constructor that throws runs no destructor, so each failure below closes the
        // descriptor itself. After a successful mapping it can be closed too, since the mapping
        // does not need it.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error(path + ": cannot open the language model");
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            ::close(fd);
            throw std::runtime_error(path + ": cannot read the language model");
        }
        size_ = static_cast<size_t>(status.st_size);
        // mmap refuses a length of zero, so an empty file keeps a null pointer and size 0, and
        // Load turns it away by its size.
        if (size_ > 0) {
            void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (data == MAP_FAILED) {
                ::close(fd);
                throw std::runtime_error(path + ": cannot read the language model");
            }
            data_ = static_cast<const uint8_t*>(data);
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
    }
    // A copy would unmap the same pages a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Packs the last n - 1 ids of the state and then id, oldest in the highest bits: after ids 5 and
// 7, id 9 at n = 3 gives 5 << 32 | 7 << 16 | 9. Keys that share a context therefore lie side by
// side in a sorted table. n may be at most state.length + 1, and four ids fill the key.
uint64_t NgramKey(const LmState& state, int n, uint16_t id) {
    uint64_t key = 0;
    for (int k = state.length - (n - 1); k < state.length; ++k) key = key << 16 | state.history[k];
    return key << 16 | id;
}

// The spans point into the mapped file or into tables_, so they are valid only as long as that
// storage stays unchanged.
CharLm::TableView CharLm::View(int n) const {
    if (file_) return fileTables_[n - 1];
    const Table& table = tables_[n - 1];
    return TableView{table.keys, table.logProbs, table.backoffs};
}

// The half-open range of positions whose keys begin with the oldest id of key. Before IndexTables
// has run it is the whole table, which is slower to search but gives the same answer. An id past
// the vocabulary gets an empty range.
std::pair<size_t, size_t> CharLm::Bucket(int n, uint64_t key) const {
    if (starts_.empty()) return {0, View(n).keys.size()};
    const std::vector<uint32_t>& starts = starts_[n - 1];
    uint64_t oldest = key >> (16 * (n - 1));
    if (oldest + 1 >= starts.size()) return {starts.back(), starts.back()};
    return {starts[oldest], starts[oldest + 1]};
}

// A key is sought among those of its oldest id alone, where it lies if
// anywhere: a table's keys run to 10^5, an id's to a few thousand at most,
// and the halving of the whole table made looking contexts up 3 % of
// reading a 300-dpi page.
int64_t CharLm::Find(int n, uint64_t key) const {
    std::span<const uint64_t> keys = View(n).keys;
    auto [first, last] = Bucket(n, key);
    auto it = std::lower_bound(keys.begin() + static_cast<std::ptrdiff_t>(first),
                               keys.begin() + static_cast<std::ptrdiff_t>(last), key);
    return it != keys.begin() + static_cast<std::ptrdiff_t>(last) && *it == key ? it - keys.begin() : -1;
}

// With 4 characters and three keys whose oldest ids are 1, 1 and 3, starts becomes 0, 0, 2, 2, 3:
// id 1 has positions 0 to 1, id 2 none, id 3 position 2. The extra last entry closes the range of
// the last id. Every oldest id must be below the number of characters, as it is used as a
// subscript here.
void CharLm::IndexTables() {
    starts_.assign(static_cast<size_t>(order_), {});
    for (int n = 1; n <= order_; ++n) {
        std::span<const uint64_t> keys = View(n).keys;
        std::vector<uint32_t>& starts = starts_[n - 1];
        starts.assign(characters_.size() + 1, static_cast<uint32_t>(keys.size()));
        // Filled from the last key back, each id's entry takes the first of
        // its keys; an id without keys takes the next id's first.
        for (size_t k = keys.size(); k-- > 0;) starts[keys[k] >> (16 * (n - 1))] = static_cast<uint32_t>(k);
        for (size_t v = characters_.size(); v-- > 0;) starts[v] = std::min(starts[v], starts[v + 1]);
    }
}

namespace {

// The state after state and id, in a model of order order.
LmState Advance(const LmState& state, uint16_t id, int order) {
    LmState next = state;
    // A model of order 1 has no context to keep, and the shift below needs room for at least one
    // id.
    if (order == 1) {
        next.length = 0;
        return next;
    }
    // A full history drops its oldest id: at order 3, 5 7 followed by 9 becomes 7 9.
    if (next.length == order - 1) {
        std::copy(next.history.begin() + 1, next.history.begin() + next.length, next.history.begin());
        --next.length;
    }
    next.history[next.length++] = id;
    return next;
}

}  // namespace

// Takes the longest stored n-gram that ends in id. At order 3 after 5 7, id 9 is sought as 5 7 9,
// then as 7 9, then alone; each miss adds the backoff weight of the context just given up, or
// nothing if that context is not stored.
float CharLm::Score(const LmState& state, uint16_t id, LmState& next) const {
    float backoff = 0.0f;
    // Order 1 is read by subscript, not searched, so its table must hold one entry per character
    // in id order, and id must be in the vocabulary.
    float logProb = View(1).logProbs[id];
    for (int n = std::min<int>(state.length + 1, order_); n >= 2; --n) {
        uint64_t key = NgramKey(state, n, id);
        int64_t found = Find(n, key);
        if (found >= 0) {
            logProb = View(n).logProbs[found];
            break;
        }
        // Not stored: back off from its context, the key without its last id.
        int64_t context = Find(n - 1, key >> 16);
        if (context >= 0) backoff += View(n - 1).backoffs[context];
    }
    // Written last, so next may be the same object as state.
    next = Advance(state, id, order_);
    return logProb + backoff;
}

CharLm::Context CharLm::Prepare(const LmState& state) const {
    Context context;
    context.state = state;
    context.highest = std::min<int>(state.length + 1, order_);
    for (int n = context.highest; n >= 2; --n) {
        // orders[0] belongs to the highest order usable here, and each later entry to one order
        // lower; the other readers of a Context count the same way.
        Context::Order& order = context.orders[context.highest - n];
        // The keys of order n that continue the state: those whose ids but
        // the last are the state's last n - 1.
        uint64_t prefix = NgramKey(state, n, 0) >> 16;
        std::span<const uint64_t> keys = View(n).keys;
        auto [bucketFirst, bucketLast] = Bucket(n, prefix << 16);
        auto bucketEnd = keys.begin() + static_cast<std::ptrdiff_t>(bucketLast);
        // prefix << 16 is the smallest key this context can have, so the search lands on its first
        // continuation, or on an empty range if there is none.
        auto first = std::lower_bound(keys.begin() + static_cast<std::ptrdiff_t>(bucketFirst), bucketEnd, prefix << 16);
        auto last = std::partition_point(first, bucketEnd, [&](uint64_t key) { return key >> 16 == prefix; });
        order.begin = static_cast<uint32_t>(first - keys.begin());
        order.end = static_cast<uint32_t>(last - keys.begin());
        // The context is itself an n-gram of order n - 1, and its backoff weight is stored with it
        // there.
        int64_t stored = Find(n - 1, prefix);
        order.stored = stored >= 0;
        if (order.stored) order.backoff = View(n - 1).backoffs[stored];
    }
    return context;
}

// Gives the same result as scoring from the state, but searches only the ranges Prepare found. The
// Context holds positions in the tables, so it must come from this model with its tables
// unchanged.
float CharLm::Score(const Context& context, uint16_t id, LmState& next) const {
    float backoff = 0.0f;
    float logProb = View(1).logProbs[id];
    for (int n = context.highest; n >= 2; --n) {
        const Context::Order& order = context.orders[context.highest - n];
        TableView table = View(n);
        auto first = table.keys.begin() + order.begin, last = table.keys.begin() + order.end;
        // Within the range all bits above the low 16 are equal, so the keys are in order of their
        // last id alone.
        auto found = std::lower_bound(first, last, id, [](uint64_t key, uint16_t v) { return (key & 0xFFFF) < v; });
        if (found != last && (*found & 0xFFFF) == id) {
            logProb = table.logProbs[found - table.keys.begin()];
            break;
        }
        if (order.stored) backoff += order.backoff;
    }
    next = Advance(context.state, id, order_);
    return logProb + backoff;
}

// The ids stored after the longest context that has any continuation, in ascending order. The
// stored log probabilities are compared as they are, without backoff.
std::vector<uint16_t> CharLm::Expected(const Context& context, float atLeast) const {
    std::vector<uint16_t> ids;
    for (int n = context.highest; n >= 2 && ids.empty(); --n) {
        const Context::Order& order = context.orders[context.highest - n];
        TableView table = View(n);
        for (uint32_t k = order.begin; k < order.end; ++k)
            if (table.logProbs[k] >= atLeast) ids.push_back(static_cast<uint16_t>(table.keys[k] & 0xFFFF));
        // Once an order has continuations, shorter contexts are not asked, even if none of these
        // reached atLeast and the result is empty.
        if (order.begin < order.end) break;
    }
    return ids;
}

LmState CharLm::Begin() const {
    LmState state;
    state.history[0] = kBegin;
    state.length = 1;
    return state;
}

uint16_t CharLm::Id(char32_t c) const {
    c = Fold(c);
    // Characters up to 0xFFFF are looked up by subscript; those above are searched for one by one.
    if (c < idOfBmp_.size()) return idOfBmp_[c];
    // The first three ids are not matched against text, here or in IndexCharacters.
    auto it = std::find(characters_.begin() + 3, characters_.end(), c);
    return it == characters_.end() ? kUnknown : static_cast<uint16_t>(it - characters_.begin());
}

void CharLm::IndexCharacters() {
    idOfBmp_.assign(0x10000, kUnknown);
    for (size_t id = 3; id < characters_.size(); ++id)
        if (characters_[id] < idOfBmp_.size()) idOfBmp_[characters_[id]] = static_cast<uint16_t>(id);
}

void CharLm::Save(const std::string& path) const {
    uint32_t order = static_cast<uint32_t>(order_);
    uint32_t characterCount = static_cast<uint32_t>(characters_.size());
    std::vector<uint64_t> counts;
    for (int n = 1; n <= order_; ++n) counts.push_back(View(n).keys.size());
    FileLayout layout = LayOut(order, characterCount, counts.data());
    // Zero-filled, so the padding between parts is written as zeros.
    std::vector<uint8_t> bytes(layout.size, 0);
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    std::memcpy(bytes.data() + sizeof kMagic, &order, 4);
    std::memcpy(bytes.data() + sizeof kMagic + 4, &characterCount, 4);
    std::memcpy(bytes.data() + sizeof kMagic + 8, counts.data(), 8 * counts.size());
    Put(bytes, layout.characters, std::span<const char32_t>(characters_));
    for (int n = 1; n <= order_; ++n) {
        TableView table = View(n);
        Put(bytes, layout.keys[n - 1], table.keys);
        Put(bytes, layout.logProbs[n - 1], table.logProbs);
        if (n < order_) Put(bytes, layout.backoffs[n - 1], table.backoffs);
    }
    // Written beside and renamed over the old file, which a reader may
    // still have mapped.
    std::string written = path + ".part";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error(path + ": cannot write the language model");
    }
    // The new file takes the old one's name in one step; an existing mapping keeps the old
    // contents.
    if (std::rename(written.c_str(), path.c_str()) != 0) {
        std::remove(written.c_str());
        throw std::runtime_error(path + ": cannot write the language model: " + std::strerror(errno));
    }
}

CharLm CharLm::Load(const std::string& path) {
    auto file = std::make_shared<const MappedFile>(path);
    const uint8_t* bytes = file->data();
    size_t size = file->size();
    auto damaged = [&] { return std::runtime_error(path + ": language model file is damaged"); };
    if (size < sizeof kMagic) throw std::runtime_error(path + ": language model file is cut short");
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) throw std::runtime_error(path + ": not a language model file");
    uint32_t order = 0, characterCount = 0;
    if (size < HeaderBytes(0)) throw std::runtime_error(path + ": language model file is cut short");
    std::memcpy(&order, bytes + sizeof kMagic, 4);
    std::memcpy(&characterCount, bytes + sizeof kMagic + 4, 4);
    // Ids are 16 bits wide, which bounds the vocabulary, and the three ids that lookups skip must
    // be present.
    if (order < 1 || order > kMaxOrder || characterCount < 3 || characterCount > 0xFFFF) throw damaged();
    if (size < HeaderBytes(order)) throw std::runtime_error(path + ": language model file is cut short");
    uint64_t counts[kMaxOrder] = {};
    std::memcpy(counts, bytes + HeaderBytes(0), 8 * size_t{order});
    // A key takes 8 bytes, so no honest count exceeds size / 8. Checking this first keeps the sums
    // in LayOut from overflowing.
    for (uint32_t n = 0; n < order; ++n)
        if (counts[n] > size / 8) throw std::runtime_error(path + ": language model file is cut short");
    FileLayout layout = LayOut(order, characterCount, counts);
    if (size < layout.size) throw std::runtime_error(path + ": language model file is cut short");
    if (size > layout.size) throw damaged();

    CharLm lm;
    lm.order_ = static_cast<int>(order);
    std::span<const char32_t> characters = Part<char32_t>(bytes, layout.characters, characterCount);
    lm.characters_.assign(characters.begin(), characters.end());
    for (uint32_t n = 1; n <= order; ++n) {
        size_t count = counts[n - 1];
        TableView table{Part<uint64_t>(bytes, layout.keys[n - 1], count), Part<float>(bytes, layout.logProbs[n - 1], count),
                        Part<float>(bytes, layout.backoffs[n - 1], n < order ? count : 0)};
        // Score subscripts order 1 by id, so that table must have exactly one entry per character.
        bool sized = n > 1 || count == characterCount;
        bool sorted = std::is_sorted(table.keys.begin(), table.keys.end());
        // Takes the n ids off the low end one at a time, then requires that nothing is left above
        // them. IndexTables relies on this for its subscripts.
        bool inVocabulary = std::all_of(table.keys.begin(), table.keys.end(), [&](uint64_t key) {
            for (uint32_t k = 0; k < n; ++k, key >>= 16)
                if ((key & 0xFFFF) >= characterCount) return false;
            return key == 0;
        });
        if (!sized || !sorted || !inVocabulary) throw damaged();
        lm.fileTables_.push_back(table);
    }
    // The views in fileTables_ point into this mapping, so the model has to hold it. It must be
    // set before IndexTables, because View picks the file's tables by it.
    lm.file_ = std::move(file);
    lm.IndexCharacters();
    lm.IndexTables();
    return lm;
}
