// Ruby in the forms a page is printed in: beside its line in JSON and hOCR
// with its box, never in the text.
#include <gtest/gtest.h>

#include "output/page_output.h"

namespace {

PageResult PageWithRuby() {
    LineResult based{CellBox{100, 50, 140, 70}, {}, {RubyResult{CellBox{100, 40, 120, 48}, "かん"}}};
    based.reading.text = "漢字";
    based.reading.characters = {CharacterReading{"漢", CellBox{100, 50, 120, 70}, {}},
                                CharacterReading{"字", CellBox{120, 50, 140, 70}, {}}};
    LineResult plain{CellBox{100, 80, 120, 100}, {}, {}};
    plain.reading.text = "字";
    plain.reading.characters = {CharacterReading{"字", CellBox{100, 80, 120, 100}, {}}};
    PageResult page;
    page.file = "page.png", page.width = 300, page.height = 200;
    page.blocks = {BlockResult{CellBox{100, 40, 140, 100}, false, {based, plain}}};
    return page;
}

TEST(RubyForms, BesideItsLineWithItsBoxAndOutOfTheText) {
    PageResult page = PageWithRuby();
    EXPECT_EQ(PageText(page), "漢字\n字\n");

    std::string json = PageJson(page);
    EXPECT_NE(json.find("\"text\":\"漢字\",\"characters\":["), std::string::npos) << json;
    EXPECT_NE(json.find("],\"ruby\":[{\"text\":\"かん\",\"box\":[100,40,120,48]}]}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"text\":\"字\",\"characters\":[{"), std::string::npos) << json;
    EXPECT_NE(json.find("],\"ruby\":[]}"), std::string::npos) << json;

    // In hOCR the ruby's span closes the line after its word.
    std::string hocr = HocrPage(page, "1", "0");
    size_t line = hocr.find("<span class=\"ocr_line\" id=\"line_1_1_1\"");
    const std::string span = "<span class=\"ocrx_ruby\" id=\"ruby_1_1_1_1\" title=\"bbox 100 40 120 48\">かん</span></span>";
    size_t ruby = hocr.find(span);
    ASSERT_NE(line, std::string::npos) << hocr;
    ASSERT_NE(ruby, std::string::npos) << hocr;
    EXPECT_LT(hocr.find("ocrx_word", line), ruby);
    EXPECT_EQ(hocr.find("ocrx_ruby", ruby + span.size()), std::string::npos) << hocr;  // none beside the plain line
}

}  // namespace
