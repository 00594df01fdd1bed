/*
 * Works in two passes: the first leaves only valid UTF-8, the second escapes that byte by byte.
 */
#include "output/xml_text.h"

#include "text/utf8.h"

std::string XmlText(const std::string& text) {
    std::string valid;
    if (DecodeUtf8(text)) {
        valid = text;
    } else {
        for (unsigned char c : text) valid += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\xEF\xBF\xBD";
    }
    std::string out;
    for (char c : valid) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // Without the cast, bytes of multi-byte characters would be negative where char is
            // signed and pass for control characters.
            default: out += static_cast<unsigned char>(c) < 0x20 ? "\xEF\xBF\xBD" : std::string(1, c);
        }
    }
    return out;
}
