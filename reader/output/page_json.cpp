/*
 * Builds a page's JSON by concatenation, from the inside out: each kind of item has a function
 * that formats one of it, and Joined applies that function over a vector to fill an array.
 * PageJson starts the descent through blocks, lines, characters and candidates, with ruby and
 * regions beside them. No quotes are added round the results of JsonString and JsonCharacter,
 * which must bring their own.
 */
#include "output/page_output.h"

#include "output/answer_format.h"

namespace {

std::string Box(const CellBox& box) {
    std::string json = "[";
    for (int32_t value : {box.left, box.top, box.right, box.bottom}) json += std::to_string(value) + ",";
    // Each of the four values left a comma behind it, so the last one is overwritten:
    // "[10,20,110,60," becomes "[10,20,110,60]".
    json.back() = ']';
    return json;
}

const char* Bool(bool value) { return value ? "true" : "false"; }

// The JSON of each item, separated by commas.
template <typename Item, typename Format>
std::string Joined(const std::vector<Item>& items, Format format) {
    // No items give an empty string, which the callers' brackets turn into a valid empty array.
    std::string json;
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0) json += ',';
        json += format(items[k]);
    }
    return json;
}

std::string CandidateJson(const CharacterCandidate& candidate) {
    return "{\"char\":" + JsonCharacter(candidate.code) + ",\"code\":" + std::to_string(candidate.code) +
           ",\"distance\":" + std::to_string(candidate.distance) + "}";
}

std::string CharacterJson(const CharacterReading& character) {
    return "{\"text\":" + JsonString(character.text) + ",\"box\":" + Box(character.box) + ",\"candidates\":[" +
           Joined(character.candidates, CandidateJson) + "],\"clearOfFourth\":" + Bool(character.clearOfFourth) + ",\"clearOfSecond\":" +
           Bool(character.clearOfSecond) + "}";
}

std::string RubyJson(const RubyResult& ruby) { return "{\"text\":" + JsonString(ruby.text) + ",\"box\":" + Box(ruby.box) + "}"; }

std::string LineJson(const LineResult& line) {
    return "{\"box\":" + Box(line.box) + ",\"text\":" + JsonString(line.reading.text) + ",\"characters\":[" +
           Joined(line.reading.characters, CharacterJson) + "],\"ruby\":[" + Joined(line.ruby, RubyJson) + "]}";
}

// The kinds of region by RegionKind's order.
constexpr const char* kRegionKinds[] = {"separator", "frame", "table", "image", "drawing", "shade"};

// Indexes kRegionKinds by the kind's value, so the names must keep the enum's order.
std::string RegionJson(const RegionResult& region) {
    return std::string("{\"kind\":\"") + kRegionKinds[static_cast<int>(region.kind)] + "\",\"box\":" + Box(region.box) + "}";
}

std::string BlockJson(const BlockResult& block) {
    return "{\"box\":" + Box(block.box) + ",\"direction\":\"" + (block.vertical ? "vertical" : "horizontal") +
           "\",\"lines\":[" + Joined(block.lines, LineJson) + "]}";
}

}  // namespace

// page.page counts from 0 and is printed from 1. No newline follows the object.
std::string PageJson(const PageResult& page) {
    return "{\"file\":" + JsonString(page.file) + ",\"page\":" + std::to_string(page.page + 1) +
           ",\"width\":" + std::to_string(page.width) + ",\"height\":" + std::to_string(page.height) +
           ",\"blocks\":[" + Joined(page.blocks, BlockJson) + "],\"regions\":[" + Joined(page.regions, RegionJson) + "]}";
}
