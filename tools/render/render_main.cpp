// ovilen-render: writes characters of a font as PBM cells, as the trainer
// and the evaluation render them.
//
//   ovilen-render --font PATH[#face] [--size N] [--turned] --out DIR TEXT...
//
// Each character of each TEXT (UTF-8, or U+XXXX for one code) becomes
// DIR/U+XXXX.pbm.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/render.h"

namespace {

// The UTF-16 code of each character of text; characters beyond the basic
// plane are refused, the library knows none.
std::vector<uint16_t> Codes(const std::string& text) {
    if (text.rfind("U+", 0) == 0) return {static_cast<uint16_t>(std::stoul(text.substr(2), nullptr, 16))};
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 0;
        if (length == 0 || i + length > text.size()) throw std::runtime_error("not UTF-8 of the basic plane: " + text);
        uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : (c & 0x0F);
        for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        codes.push_back(static_cast<uint16_t>(code));
        i += static_cast<size_t>(length);
    }
    return codes;
}

void WritePbm(const Cell& cell, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot create " + path);
    std::fprintf(file, "P4\n%d %d\n", cell.width, cell.height);
    size_t written = std::fwrite(cell.bits.data(), 1, cell.bits.size(), file);
    if (std::fclose(file) != 0 || written != cell.bits.size()) throw std::runtime_error("cannot write " + path);
}

int Run(int argc, char** argv) {
    std::string font, out;
    RenderOptions options;
    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--turned") options.turned = true;
        else if (arg == "--font" && i + 1 < argc) font = argv[++i];
        else if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else if (arg == "--size" && i + 1 < argc) options.pixelSize = std::stoi(argv[++i]);
        else texts.push_back(arg);
    }
    if (font.empty() || out.empty() || texts.empty())
        throw std::runtime_error("usage: ovilen-render --font PATH[#face] [--size N] [--turned] --out DIR TEXT...");
    Font face(font);
    std::filesystem::create_directories(out);
    for (const std::string& text : texts) {
        for (uint16_t code : Codes(text)) {
            std::optional<Cell> cell = RenderCharacter(face, code, options);
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X.pbm", code);
            if (!cell) {
                std::fprintf(stderr, "ovilen-render: %s has no glyph %s\n", font.c_str(), name);
                continue;
            }
            WritePbm(*cell, out + "/" + name);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovilen-render: %s\n", e.what());
        return 1;
    }
}
