/*
 * Renders single characters of a font as 1-bit cells, optionally degraded like a scan, and
 * measures such cells. RenderCharacter has FreeType draw the glyph, copies it into a grey image
 * covering both em box and ink, and then blurs, adds noise, thresholds and packs it. A Font owns
 * one FreeType library and face; rendering changes the size, transform and glyph slot of that
 * face, so one Font must not render on two threads at once. MeasureCell hands a cell's bits to
 * MeasureCharacter through a view, without copying them.
 */
#include "render/render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "api/recognize.h"
#include "model/model_store.h"
#include "render/random.h"

namespace {

// Japanese fonts put the ideographic em box 0.88 em above and 0.12 em below
// the baseline; the cell is that box.
constexpr double kEmAscent = 0.88;
// Each final pixel of a scan is the mean of 4 x 4 fine ones, so it takes one of 17 grey levels.
constexpr int32_t kScanFactor = 4;

struct Rect {
    int32_t x0, y0, x1, y1;  // pixels, y downwards, end exclusive

    Rect Union(const Rect& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

// A grey image of coverage values 0..1.
struct Grey {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> values;

    // Row by row, without a bounds check.
    float& At(int32_t x, int32_t y) { return values[static_cast<size_t>(width) * y + x]; }
};

// FreeType's matrices are 16.16 fixed point, with 65536 for 1.0, and its y axis points up, so
// positive degrees turn counter-clockwise.
FT_Matrix RotationMatrix(double degrees) {
    double radians = degrees * M_PI / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); };
    return FT_Matrix{fixed(c), fixed(-s), fixed(s), fixed(c)};
}

// The em box of the cell after the glyph's transform, in pixels at scale.
Rect TransformedEmBox(const FT_Matrix& m, double size) {
    // Turns the four corners and takes their bounds, flipping y to point down. Unrotated at size
    // 100, y runs from about -88 to 12 before it is rounded outwards.
    const double xs[2] = {0.0, size};
    const double ys[2] = {-(1.0 - kEmAscent) * size, kEmAscent * size};
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (double x : xs) {
        for (double y : ys) {
            double tx = (m.xx * x + m.xy * y) / 65536.0;
            double ty = (m.yx * x + m.yy * y) / 65536.0;
            minX = std::min(minX, tx);
            maxX = std::max(maxX, tx);
            minY = std::min(minY, -ty);
            maxY = std::max(maxY, -ty);
        }
    }
    return {static_cast<int32_t>(std::floor(minX)), static_cast<int32_t>(std::floor(minY)),
            static_cast<int32_t>(std::ceil(maxX)), static_cast<int32_t>(std::ceil(maxY))};
}

// Plain division rounds towards zero, which is wrong for coordinates left of or above the pen:
// FloorDiv(-5, 4) is -2 and CeilDiv(-5, 4) is -1.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int32_t CeilDiv(int32_t a, int32_t b) { return -FloorDiv(-a, b); }

void Threshold(Grey& grey, float threshold) {
    for (float& v : grey.values) v = v > threshold ? 1.0f : 0.0f;
}

// Mean of each factor x factor block.
Grey Reduce(Grey& fine, int32_t factor) {
    // A remainder that fills no whole block would be dropped; RenderCharacter makes both sides
    // multiples of the factor, so nothing is lost.
    Grey coarse{fine.width / factor, fine.height / factor, {}};
    coarse.values.assign(static_cast<size_t>(coarse.width) * coarse.height, 0.0f);
    const float scale = 1.0f / static_cast<float>(factor * factor);
    for (int32_t y = 0; y < coarse.height; ++y) {
        for (int32_t x = 0; x < coarse.width; ++x) {
            float sum = 0.0f;
            for (int32_t dy = 0; dy < factor; ++dy)
                for (int32_t dx = 0; dx < factor; ++dx) sum += fine.At(x * factor + dx, y * factor + dy);
            coarse.At(x, y) = sum * scale;
        }
    }
    return coarse;
}

// A Gaussian applied first along the rows and then along the columns, which equals the
// two-dimensional one at far less work. The kernel is cut at three sigma, so sigma 1 gives radius
// 3 and 7 weights, scaled to sum to 1. Sigma must be above 0, as it is a divisor.
void Blur(Grey& grey, float sigma) {
    const int32_t radius = static_cast<int32_t>(std::ceil(3.0f * sigma));
    std::vector<float> kernel(2 * radius + 1);
    float total = 0.0f;
    for (int32_t i = -radius; i <= radius; ++i) {
        kernel[i + radius] = std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
        total += kernel[i + radius];
    }
    for (float& k : kernel) k /= total;
    std::vector<float> line;
    auto pass = [&](int32_t count, int32_t length, auto at) {
        line.resize(length);
        for (int32_t n = 0; n < count; ++n) {
            for (int32_t i = 0; i < length; ++i) {
                float sum = 0.0f;
                for (int32_t k = -radius; k <= radius; ++k) {
                    int32_t j = i + k;
                    // Pixels beyond the edge count as blank. The margin that RenderCharacter
                    // leaves is wider than the radius, so no ink spreads past the edge.
                    if (j >= 0 && j < length) sum += kernel[k + radius] * at(n, j);
                }
                // Results wait in line until the whole row or column is done, because its later
                // pixels still need the unblurred neighbours.
                line[i] = sum;
            }
            for (int32_t i = 0; i < length; ++i) at(n, i) = line[i];
        }
    };
    pass(grey.height, grey.width, [&](int32_t y, int32_t x) -> float& { return grey.At(x, y); });
    pass(grey.width, grey.height, [&](int32_t x, int32_t y) -> float& { return grey.At(x, y); });
}

// The same seed and image size give the same grain. Values may leave the range 0 to 1 here, which
// the threshold that follows puts right.
void AddNoise(Grey& grey, float deviation, uint64_t seed) {
    Random random{seed};
    for (float& v : grey.values) v += static_cast<float>(deviation * random.Normal());
}

// Rows are padded to whole bytes and the leftmost pixel is the highest bit: a width of 10 takes 2
// bytes a row, and x = 10 % 8 = 2 in the second byte would be bit 0x20.
Cell Pack(Grey& grey) {
    Cell cell;
    cell.width = grey.width;
    cell.height = grey.height;
    cell.rowBytes = (grey.width + 7) / 8;
    cell.bits.assign(static_cast<size_t>(cell.rowBytes) * cell.height, 0);
    for (int32_t y = 0; y < grey.height; ++y)
        for (int32_t x = 0; x < grey.width; ++x)
            if (grey.At(x, y) > 0.5f) cell.bits[static_cast<size_t>(cell.rowBytes) * y + x / 8] |= 0x80 >> (x % 8);
    return cell;
}

bool HasInk(const Cell& cell) {
    return std::any_of(cell.bits.begin(), cell.bits.end(), [](uint8_t b) { return b != 0; });
}

}  // namespace

struct FontHandle {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // The face belongs to the library and must go first. The null tests matter when the Font
    // constructor throws halfway, since the handle is destroyed then too.
    ~FontHandle() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// A location is a path, optionally with "#" and the index of a face in a collection: "a.ttc#2"
// opens face 2, and without "#" it is face 0. The last "#" is the one that splits, and std::stol
// throws if no number follows it.
Font::Font(const std::string& location) : location_(location), handle_(std::make_unique<FontHandle>()) {
    std::string path = location;
    FT_Long index = 0;
    size_t hash = location.rfind('#');
    if (hash != std::string::npos) {
        path = location.substr(0, hash);
        index = std::stol(location.substr(hash + 1));
    }
    if (FT_Init_FreeType(&handle_->library) != 0) throw std::runtime_error("cannot start FreeType");
    if (FT_New_Face(handle_->library, path.c_str(), index, &handle_->face) != 0)
        throw std::runtime_error("cannot open font " + location);
    if (FT_Select_Charmap(handle_->face, FT_ENCODING_UNICODE) != 0)
        throw std::runtime_error("font has no Unicode character map: " + location);
}

// Defaulted here rather than in the class because destroying the unique_ptr needs the complete
// FontHandle.
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

// FreeType returns glyph index 0 for a character the font lacks.
bool Font::HasGlyph(uint16_t code) const { return FT_Get_Char_Index(handle_->face, code) != 0; }

std::string Font::FamilyName() const {
    const FT_Face face = handle_->face;
    std::string name = face->family_name ? face->family_name : "?";
    if (face->style_name) name += std::string(" ") + face->style_name;
    return name;
}

// Returns the first face whose family name contains familyPart, matching case, or -1 if there is
// none or the file can't be opened.
int32_t FindFaceIndex(const std::string& path, const std::string& familyPart) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) return -1;
    int32_t found = -1;
    FT_Face face;
    // A negative index opens no usable face but reports how many the file has.
    if (FT_New_Face(library, path.c_str(), -1, &face) == 0) {
        FT_Long count = face->num_faces;
        FT_Done_Face(face);
        for (FT_Long i = 0; i < count && found < 0; ++i) {
            if (FT_New_Face(library, path.c_str(), i, &face) != 0) continue;
            if (face->family_name && std::string(face->family_name).find(familyPart) != std::string::npos)
                found = static_cast<int32_t>(i);
            FT_Done_Face(face);
        }
    }
    FT_Done_FreeType(library);
    return found;
}

// Gives no cell when the font lacks the character, the size is not positive, FreeType fails or no
// ink survives the last threshold.
std::optional<Cell> RenderCharacter(const Font& font, uint16_t code, const RenderOptions& options) {
    FT_Face face = font.Handle()->face;
    FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0 || options.pixelSize <= 0) return std::nullopt;
    const int32_t scale = options.scanned ? kScanFactor : 1;
    const int32_t size = options.pixelSize * scale;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return std::nullopt;
    // A turned character lies a quarter clockwise, on top of its rotation: 2 degrees turned
    // becomes -88.
    FT_Matrix matrix = RotationMatrix(options.rotation - (options.turned ? 90.0 : 0.0));
    FT_Set_Transform(face, &matrix, nullptr);
    // Embedded bitmaps are ruled out because the transform acts only on outlines.
    FT_Error error = FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
    if (error == 0) error = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    // The transform stays with the face, so it is reset before the error test; otherwise a failed
    // glyph would leave it set for later loads.
    FT_Set_Transform(face, nullptr, nullptr);
    if (error != 0) return std::nullopt;
    const FT_Bitmap& bitmap = face->glyph->bitmap;

    // Where the glyph lands, in pixels at scale, y downwards from the pen.
    const Rect ink{face->glyph->bitmap_left + options.shiftX * scale, -face->glyph->bitmap_top + options.shiftY * scale,
                   face->glyph->bitmap_left + options.shiftX * scale + static_cast<int32_t>(bitmap.width),
                   -face->glyph->bitmap_top + options.shiftY * scale + static_cast<int32_t>(bitmap.rows)};
    const Rect em = TransformedEmBox(matrix, size);
    // The em box is not shifted with the ink, so a shift shows as an offset within the cell, and
    // the union keeps ink that leaves the box from being cut off.
    const Rect fine = em.Union(ink);
    // The same area in final pixels, with room for the blur to spread.
    const int32_t margin = static_cast<int32_t>(std::ceil(3.0f * options.blur)) + 1;
    // Rounds outwards, so that no fine pixel is lost: at scale 4, x from -5 to 13 becomes -2 to 4
    // before the margin.
    const Rect area{FloorDiv(fine.x0, scale) - margin, FloorDiv(fine.y0, scale) - margin,
                    CeilDiv(fine.x1, scale) + margin, CeilDiv(fine.y1, scale) + margin};

    Grey grey{(area.x1 - area.x0) * scale, (area.y1 - area.y0) * scale, {}};
    grey.values.assign(static_cast<size_t>(grey.width) * grey.height, 0.0f);
    for (uint32_t r = 0; r < bitmap.rows; ++r) {
        // Rows are pitch bytes apart, which need not equal the width; the cast keeps the product
        // signed.
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
        for (uint32_t c = 0; c < bitmap.width; ++c)
            grey.At(ink.x0 - area.x0 * scale + static_cast<int32_t>(c), ink.y0 - area.y0 * scale + static_cast<int32_t>(r)) =
                static_cast<float>(row[c]) / 255.0f;
    }

    // A scanned page: the print is 1-bit at a finer resolution, the scanner
    // averages it over its coarser pixels and then thresholds.
    if (options.scanned) {
        Threshold(grey, 0.5f);
        grey = Reduce(grey, scale);
    }
    if (options.blur > 0.0f) Blur(grey, options.blur);
    // Noise comes after the blur, which would otherwise smooth the grain away.
    if (options.noise > 0.0f) AddNoise(grey, options.noise, options.seed);
    // A lower threshold keeps more of the grey edge and so gives thicker strokes. Afterwards the
    // values are exactly 0 or 1, as Pack expects.
    Threshold(grey, options.threshold);
    Cell cell = Pack(grey);
    if (!HasInk(cell)) return std::nullopt;
    // The row of the baseline counted from the top of the cell: with the area starting at -30 and
    // a shift of 1 it is 31.
    cell.baseline = options.shiftY - area.y0;
    return cell;
}

// The row pointers lead into the cell's own bits, and image.rows into this view's vector, so cell
// and view must both outlive any use of image.
CharImageView::CharImageView(const Cell& cell, uint8_t charsetFlags) : image{}, rows(cell.height) {
    for (int32_t y = 0; y < cell.height; ++y)
        rows[y] = const_cast<uint8_t*>(cell.bits.data()) + static_cast<size_t>(cell.rowBytes) * y;
    image.mode = ModeStandard;
    image.charsetFlags = charsetFlags;
    image.rows = rows.data();
    image.top = 0;
    image.bottom = cell.height;
    image.left = 0;
    image.right = cell.width;
    image.extent1 = cell.width;
    image.extent2 = cell.height;
}

int32_t MeasureCell(const Cell& cell, uint8_t charsetFlags, float* features) {
    // The static library has no process attach of its own to build them.
    static std::once_flag tablesBuilt;
    // Threads that arrive during the first call wait here until the tables are complete.
    std::call_once(tablesBuilt, BuildBitTables);
    CharImageView view(cell, charsetFlags);
    if (MeasureCharacter(view.image, features) != StatusOk) throw std::runtime_error("out of memory measuring a cell");
    return modelStore.aspectClass;
}
