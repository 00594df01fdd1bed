/*
 * Turns glyph measurements into ranked character classes, using tables read from and written to
 * one binary file. Load reads the tables in file order and hands them to the constructor, whose
 * checks the later lookups rely on for their indexing and divisions. For a glyph, ShapeDistances
 * gives one distance per class, Nearest adds the weighted place distance to each, and
 * NearestClasses sorts out the least. The shape distances do not depend on the line's scale, so a
 * caller can reuse them while trying several places.
 */
#include "latin/latin_model.h"

#include <Eigen/Core>
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "session/file_io.h"

namespace {

// The file: this mark, the counts of classes, dimensions and means (32
// bits each), then the tables in the order of LatinModelTables, all little
// endian as the machines that read it are.
constexpr char kMark[8] = {'O', 'V', 'L', 'A', 'T', 'I', 'N', '1'};
// A model of a few hundred classes and means is some 200 KB.
constexpr size_t kLargestFile = 16u << 20;

// The place counts three times its Gaussian weight against the shape: the
// shapes of faces never seen lie farther from the means than the training
// faces' do, their places no farther (fitted on FreeFont left out of
// training: 88.3 % of its glyphs right at one, 89.3 % at three and four).
constexpr float kPlaceWeight = 3.0f;

using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Appends raw object bytes with no lengths or padding between tables, so the element types must be
// trivially copyable, and a change to ClassPlace's layout changes the file format.
class Writer {
public:
    template <typename T>
    void Put(const T* values, size_t count) {
        size_t at = out.size();
        out.resize(at + count * sizeof(T));
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (count > 0) std::memcpy(out.data() + at, values, count * sizeof(T));
    }
    template <typename T>
    void Put(const std::vector<T>& values) { Put(values.data(), values.size()); }
    std::vector<uint8_t> out;
};

// Holds references to the bytes and the path, so both must outlive it; at_ moves forward only
// after a read has passed its length check.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, const std::string& path) : bytes_(bytes), path_(path) {}
    template <typename T>
    void Get(T* values, size_t count) {
        // at_ never passes the size, so the subtraction cannot wrap around; comparing with what is
        // left also avoids adding to at_.
        if (count * sizeof(T) > bytes_.size() - at_) throw std::runtime_error(path_ + ": the Latin model is cut short");
        std::memcpy(values, bytes_.data() + at_, count * sizeof(T));
        at_ += count * sizeof(T);
    }
    template <typename T>
    std::vector<T> Get(size_t count) {
        std::vector<T> values(count);
        Get(values.data(), count);
        return values;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    const std::vector<uint8_t>& bytes_;
    const std::string& path_;
    size_t at_ = 0;
};

}  // namespace

// The tables are moved into the member first and checked there, since the parameter is left
// moved-from.
LatinModel::LatinModel(LatinModelTables tables) : tables_(std::move(tables)) {
    const LatinModelTables& t = tables_;
    size_t d = t.dimensions, means = t.meanClass.size();
    bool fits = !t.codes.empty() && t.places.size() == t.codes.size() && d > 0 && t.centre.size() == kShapeFeatures &&
                t.projection.size() == d * kShapeFeatures && t.means.size() == means * d && means > 0;
    // ShapeDistances indexes its result by these values without a check of its own.
    for (uint16_t c : t.meanClass) fits = fits && c < t.codes.size();
    // PlaceDistance divides by the squared deviation, and a pixel size of zero adds nothing to it;
    // the comparison also turns away NaN.
    for (const ClassPlace& place : t.places)
        for (float deviation : place.deviation) fits = fits && deviation > 0;
    if (!fits) throw std::runtime_error("the Latin model's tables do not fit together");
}

LatinModel LatinModel::Load(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path, kLargestFile);
    Reader in(bytes, path);
    char mark[sizeof kMark];
    in.Get(mark, sizeof mark);
    if (std::memcmp(mark, kMark, sizeof kMark) != 0) throw std::runtime_error(path + ": not a Latin model");
    uint32_t counts[3];
    in.Get(counts, 3);
    // The counts are bounded before they size any vector: class indices must fit the 16 bits of
    // meanClass, and the products below stay within size_t.
    if (counts[0] > 0xFFFF || counts[1] > 1024 || counts[2] > 0xFFFF) throw std::runtime_error(path + ": not a Latin model");
    LatinModelTables t;
    t.codes = in.Get<uint16_t>(counts[0]);
    t.places = in.Get<ClassPlace>(counts[0]);
    t.dimensions = counts[1];
    t.centre = in.Get<float>(kShapeFeatures);
    t.projection = in.Get<float>(static_cast<size_t>(counts[1]) * kShapeFeatures);
    t.means = in.Get<float>(static_cast<size_t>(counts[2]) * counts[1]);
    t.meanClass = in.Get<uint16_t>(counts[2]);
    if (!in.AtEnd()) throw std::runtime_error(path + ": the Latin model runs on past its tables");
    // The constructor knows no path, so its message gets the path put in front here.
    try {
        return LatinModel(std::move(t));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
}

void LatinModel::Save(const std::string& path) const {
    const LatinModelTables& t = tables_;
    Writer out;
    out.Put(kMark, sizeof kMark);
    // Only three counts are stored: Load derives the lengths of the other tables from them and
    // kShapeFeatures, so the order of the Puts must match its Gets.
    uint32_t counts[3] = {static_cast<uint32_t>(t.codes.size()), t.dimensions, static_cast<uint32_t>(t.meanClass.size())};
    out.Put(counts, 3);
    out.Put(t.codes);
    out.Put(t.places);
    out.Put(t.centre);
    out.Put(t.projection);
    out.Put(t.means);
    out.Put(t.meanClass);
    WriteFileAtomically(path, out.out);
}

std::vector<float> LatinModel::ShapeDistances(const ShapeFeatures& features) const {
    const LatinModelTables& t = tables_;
    Eigen::Map<const Eigen::VectorXf> f(features.data(), kShapeFeatures), centre(t.centre.data(), kShapeFeatures);
    Eigen::Map<const Matrix> projection(t.projection.data(), t.dimensions, kShapeFeatures);
    Eigen::Map<const Matrix> means(t.means.data(), t.meanClass.size(), t.dimensions);
    Eigen::RowVectorXf x = (projection * (f - centre)).transpose();
    Eigen::VectorXf squared = (means.rowwise() - x).rowwise().squaredNorm();
    // A class that no mean belongs to keeps an infinite distance and so sorts behind those with a
    // finite one.
    std::vector<float> distances(ClassCount(), std::numeric_limits<float>::infinity());
    // Means at 9 and 4 of the same class leave it at 4.
    for (size_t m = 0; m < t.meanClass.size(); ++m) distances[t.meanClass[m]] = std::min(distances[t.meanClass[m]], squared[m]);
    return distances;
}

std::optional<size_t> LatinModel::ClassOf(uint16_t code) const {
    auto found = std::find(tables_.codes.begin(), tables_.codes.end(), code);
    if (found == tables_.codes.end()) return std::nullopt;
    return static_cast<size_t>(found - tables_.codes.begin());
}

float LatinModel::PlaceDistance(size_t c, const GlyphPlace& place) const {
    const ClassPlace& p = tables_.places[c];
    float values[3] = {place.bottom, place.top, place.width}, sum = 0;
    // Each edge of the ink box is known to half a pixel at best.
    float rounding = 0.25f * place.pixel * place.pixel;
    // The rounding variance is added to the class's own, so a coarse glyph is judged more mildly:
    // off by 0.1 with a deviation of 0.1 counts 1, but 0.8 when a pixel is 0.1 x-heights (0.01 /
    // 0.0125).
    for (size_t k = 0; k < 3; ++k) {
        float off = values[k] - p.mean[k];
        sum += off * off / (p.deviation[k] * p.deviation[k] + rounding);
    }
    return sum;
}

float LatinModel::Distance(float shapeDistance, size_t c, const GlyphPlace& place) const {
    return shapeDistance + kPlaceWeight * PlaceDistance(c, place);
}

// Expects a shape distance for each class, in class order, as ShapeDistances returns them.
std::vector<LatinCandidate> LatinModel::Nearest(const std::vector<float>& shapeDistances, const GlyphPlace& place,
                                                size_t count) const {
    std::vector<float> distances;
    for (size_t c = 0; c < ClassCount(); ++c) distances.push_back(Distance(shapeDistances[c], c, place));
    return NearestClasses(distances, count);
}

std::vector<LatinCandidate> NearestClasses(const std::vector<float>& distances, size_t count) {
    std::vector<LatinCandidate> all;
    for (size_t c = 0; c < distances.size(); ++c) all.push_back(LatinCandidate{c, distances[c]});
    // Asking for 5 of 3 classes gives 3; without the clamp the sort's middle would lie past the
    // end.
    count = std::min(count, all.size());
    std::partial_sort(all.begin(), all.begin() + count, all.end(),
                      [](const LatinCandidate& a, const LatinCandidate& b) { return a.distance < b.distance; });
    all.resize(count);
    return all;
}
