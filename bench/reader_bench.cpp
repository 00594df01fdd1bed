// The reader's stages that a 300-dpi page pays for once or many times: the
// plain PNG decoded to grey, the sweep for the skew, and the language
// model's look-ups of a line's contexts.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/owned_pix.h"
#include "image/png_decode.h"
#include "layout/skew.h"
#include "lm/char_lm.h"

namespace {

constexpr int32_t kWidth = 2480, kHeight = 3508;  // A4 at 300 dpi

// Lines of character-sized boxes on white, 42 pixels to a character.
OwnedPix PrintedPage(int32_t depth) {
    OwnedPix page = Made(pixCreate(kWidth, kHeight, depth));
    if (depth == 32) pixSetAllArbitrary(page.get(), 0xFFFFFF00);
    for (int32_t y = 300; y + 42 < kHeight - 300; y += 70)
        for (int32_t x = 250; x + 42 < kWidth - 250; x += 44)
            pixRasterop(page.get(), x + 4, y + 4, 34, 34, depth == 1 ? PIX_SET : PIX_CLR, nullptr, 0, 0);
    if (depth == 32) pixSetSpp(page.get(), 3);
    return page;
}

void DecodeRgbPageToGrey(benchmark::State& state) {
    OwnedPix page = PrintedPage(32);
    uint8_t* data = nullptr;
    size_t size = 0;
    if (pixWriteMem(&data, &size, page.get(), IFF_PNG) != 0) return state.SkipWithError("no PNG written");
    std::vector<uint8_t> png(data, data + size);
    lept_free(data);
    for (auto _ : state) benchmark::DoNotOptimize(DecodePlainPng(png, PageColour::grey));
}
BENCHMARK(DecodeRgbPageToGrey)->Unit(benchmark::kMillisecond);

void FindSkewOfAPage(benchmark::State& state) {
    OwnedPix page = PrintedPage(1);
    for (auto _ : state) benchmark::DoNotOptimize(FindSkew(page.get()));
}
BENCHMARK(FindSkewOfAPage)->Unit(benchmark::kMillisecond);

// The contexts of every character of a few sentences, looked up as the
// line search does before scoring what may follow them.
void PrepareContexts(benchmark::State& state) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/jpchars.lm";
    if (!std::filesystem::exists(path)) return state.SkipWithError("no language model built");
    CharLm lm = CharLm::Load(path);
    std::vector<LmState> states;
    LmState at = lm.Begin();
    for (char32_t c : std::u32string(U"この文書は日本語の文字を読む方法について説明します。設定ファイルの場所を変更するには、"
                                     U"次のコマンドを実行してください。結果は標準出力に書かれます。"))
        lm.Score(at, lm.Id(c), at), states.push_back(at);
    for (auto _ : state)
        for (const LmState& s : states) benchmark::DoNotOptimize(lm.Prepare(s));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * states.size()));
}
BENCHMARK(PrepareContexts)->Unit(benchmark::kMicrosecond);

}  // namespace
