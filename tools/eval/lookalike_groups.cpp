#include "lookalike_groups.h"

#include <fstream>
#include <stdexcept>

bool LookAlikeGroups::Same(uint16_t a, uint16_t b) const {
    if (a == b) return true;
    auto ga = groupOf.find(a), gb = groupOf.find(b);
    return ga != groupOf.end() && gb != groupOf.end() && ga->second == gb->second;
}

std::u16string DecodeUtf8(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
        if (length == 0 || i + length > text.size()) throw std::runtime_error("not UTF-8 of the basic plane: " + text);
        uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2) throw std::runtime_error("not UTF-8: " + text);
            code = (code << 6) | (next & 0x3F);
        }
        out += static_cast<char16_t>(code);
        i += length;
    }
    return out;
}

std::string EncodeUtf8(uint16_t code) {
    std::string s;
    if (code < 0x80) {
        s += static_cast<char>(code);
    } else if (code < 0x800) {
        s += static_cast<char>(0xC0 | (code >> 6));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (code >> 12));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
    return s;
}

LookAlikeGroups LoadLookAlikeGroups(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be opened");
    LookAlikeGroups groups;
    std::string line;
    int group = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        for (char16_t c : DecodeUtf8(line)) {
            if (c == u' ' || c == u'\t') continue;
            if (!groups.groupOf.emplace(static_cast<uint16_t>(c), group).second)
                throw std::runtime_error(path + ": " + EncodeUtf8(c) + " stands in two groups");
        }
        ++group;
    }
    return groups;
}
