/*
 * Turns the answer for one image into a line of text or a JSON object, built up by appending to a
 * string. Neither form ends in a line break, which is left to the caller. In JSON, the file name
 * and the characters pass through JsonString, except surrogate codes, which JsonCharacter escapes
 * itself.
 */
#include "output/answer_format.h"

#include <cstdio>

#include "text/utf8.h"

namespace {

const char* Bit(bool value) { return value ? "1" : "0"; }

}  // namespace

std::string JsonCharacter(uint16_t code) {
    if (code < 0xD800 || code > 0xDFFF) {
        std::string text;
        AppendUtf8(text, code);
        return JsonString(text);
    }
    char escape[16];
    std::snprintf(escape, sizeof escape, "\"\\u%04x\"", static_cast<unsigned>(code));
    return escape;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned, since a UTF-8 byte of 0x80 or more can be negative as a plain char and
    // would then pass for a control character below.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string FormatAnswerText(const std::string& file, const CellAnswer& answer) {
    std::string line = file;
    for (const AnswerCandidate& candidate : answer.candidates) {
        line += '\t';
        line += CodeToText(candidate.code);
        line += ' ';
        line += std::to_string(candidate.distance);
    }
    line += std::string("\tclearOfFourth ") + Bit(answer.clearOfFourth);
    line += std::string("\tclearOfSecond ") + Bit(answer.clearOfSecond);
    return line;
}

std::string FormatAnswerJson(const std::string& file, const CellAnswer& answer) {
    std::string json = "{\"file\":" + JsonString(file) + ",\"candidates\":[";
    for (size_t k = 0; k < answer.candidates.size(); ++k) {
        const AnswerCandidate& candidate = answer.candidates[k];
        if (k > 0) json += ",";
        json += "{\"char\":" + JsonCharacter(candidate.code) + ",\"code\":" + std::to_string(candidate.code) +
                ",\"distance\":" + std::to_string(candidate.distance) + "}";
    }
    json += std::string("],\"clearOfFourth\":") + (answer.clearOfFourth ? "true" : "false");
    json += std::string(",\"clearOfSecond\":") + (answer.clearOfSecond ? "true" : "false") + "}";
    return json;
}
