/*
 * Runs the read command from arguments to exit status. RunRead checks the options, loads the
 * models, splits the input into items and passes them to ReadItems, where RunJobs fills one output
 * string per item and finishes them in input order. For standard output the work renders pages
 * with marks, and the finish step puts the running numbers in; for a PDF the work makes page
 * records, and the finish step adds them to the writer. The page count and the writer belong to
 * the finish step, since a worker knows nothing of the pages before its own.
 */
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "commands.h"
#include "errors.h"
#include "image/file_pages.h"
#include "jobs.h"
#include "output/page_output.h"
#include "output/page_pdf.h"
#include "page/page_reader.h"
#include "progress.h"
#include "shared_options.h"

namespace {

// The flag beside a name says whether the option takes a value: pdf, latin and pages do and are
// read with Value, while those marked false are only tested with Has.
constexpr OptionSpec kOptions[] = {kModelOption, kExtendedOption, kDictOption,      kVerticalOption,
                                   {"horizontal", false}, kThresholdOption, {"adaptive", false},
                                   {"json", false},       {"hocr", false},      {"alto", false},
                                   {"tsv", false},        {"pdf", true},        kJobsOption,
                                   {"no-context", false}, {"latin", true},      {"pages", true},
                                   {"quiet", false}};

// Only the model and jobs options bring their own help; any other option added to kOptions has to
// be described here by hand.
std::string Help() {
    return "Usage: ovilen read [options] IMAGE|PDF...\n"
           "       ovilen read --pdf OUT.pdf [options] IMAGE|PDF...\n"
           "Reads the printed Japanese text of each page: every image given (PNG, TIFF,\n"
           "JPEG, PNM, BMP or WebP; grey, colour or black and white), every page of a\n"
           "multi-page TIFF file and of a PDF file, in order. A PDF page that is one\n"
           "scanned image is read at that image's own resolution, any other at 300 dpi\n"
           "(less for a page too large for memory). Each page is binarised, straightened, cleared\n"
           "of specks and rules, and cut into blocks of text, each set horizontally or\n"
           "vertically (decided from the block itself), into lines (columns) and those\n"
           "into characters, read in reading order: horizontal lines top to bottom,\n"
           "vertical columns right to left. Ruby is left out. A page without text gives\n"
           "no output.\n"
           "\n"
           "Output (UTF-8):\n"
           "  default          the text: one line per line or column read, a blank line\n"
           "                   between blocks, a form feed line between pages\n"
           "  --json           one JSON object per page, one a line: {\"file\", \"page\",\n"
           "                   \"width\", \"height\", \"blocks\": [{\"box\", \"direction\",\n"
           "                   \"lines\": [{\"box\", \"text\", \"characters\": [{\"text\", \"box\",\n"
           "                   \"candidates\": [{\"char\", \"code\", \"distance\"}], \"clearOfFourth\",\n"
           "                   \"clearOfSecond\"}]}]}]}; boxes are [left, top, right, bottom]\n"
           "                   in pixels of the page, right and bottom exclusive\n"
           "  --hocr           one hOCR 1.2 (XHTML) document for all the pages: ocr_page,\n"
           "                   ocr_carea, ocr_par, ocr_line; each line one ocrx_word\n"
           "                   (x_wconf) of ocrx_cword characters (x_conf)\n"
           "  --alto           one ALTO v4 XML document for all the pages: a Page each\n"
           "                   (PHYSICAL_IMG_NR), TextBlock, TextLine, a String (CONTENT,\n"
           "                   HPOS, VPOS, WIDTH, HEIGHT, WC from 0 to 1) per word, SP\n"
           "                   between words; in pixels; fileName is the first file's\n"
           "  --tsv            Tesseract's TSV: a header line, then a row for each page,\n"
           "                   block, paragraph, line and word: level (1 to 5), page_num,\n"
           "                   block_num, par_num, line_num, word_num, left, top, width,\n"
           "                   height, conf (0 to 100 for words, -1 for the others), text;\n"
           "                   a word is a run of a line's characters between spaces\n"
           "  --pdf OUT.pdf    a searchable PDF instead, nothing on standard output: a page\n"
           "                   for each page read, its image (a JPEG file's own bytes;\n"
           "                   black and white as CCITT G4; others lossless) at the size\n"
           "                   its resolution gives (300 dpi when it has none), under the\n"
           "                   reading as invisible text at the characters' places\n"
           "\n"
           "Options:\n" +
           ModelOptionHelp() +
           "  --extended       load the extended model as well (mode 9)\n"
           "  --dict FILE      use the user dictionary FILE\n"
           "  --vertical       every block is set vertically\n"
           "  --horizontal     every block is set horizontally\n"
           "  --threshold N    grey levels up to N (0-255) are ink; default: Otsu's threshold\n"
           "                   for the page, or where its paper is lit too unevenly for one\n"
           "                   threshold, Sauvola's for each pixel from the levels around it\n"
           "  --adaptive       Sauvola's threshold on any page\n"
           "  --no-context     read each character by its own shape and place in its line,\n"
           "                   without the language model beside the model files\n"
           "                   (jpchars.lm; for text that is not prose, like part numbers)\n"
           "  --latin WIDTH    how Latin letters, digits and signs are printed: auto (the\n"
           "                   default) prints ASCII where the page sets them half width,\n"
           "                   with the spaces between words, and full-width forms where\n"
           "                   it sets them on the em grid of the Japanese; ascii or full\n"
           "                   prints all of them so\n"
           "  --pages LIST     read only these pages of each file: numbers from 1 and\n"
           "                   ranges, with commas between (3-7, 1,3,5-)\n"
           "  --quiet          no progress line (shown on standard error only when it is\n"
           "                   a terminal and more than one page or file is read)\n" +
           JobsOptionHelp() +
           "\n"
           "A file that cannot be read (missing, damaged, encrypted with a password, too\n"
           "large, or none of its pages picked) is reported on one line naming it; the\n"
           "other files are still read, and the exit status is 1.\n";
}

enum class Output { text, json, hocr, alto, tsv };

// The forms besides text, as their options name them; --pdf writes a file
// instead.
constexpr std::pair<const char*, Output> kForms[] = {
    {"json", Output::json}, {"hocr", Output::hocr}, {"alto", Output::alto}, {"tsv", Output::tsv}};

// Throws UsageError when more than one form (or --pdf) is asked for.
Output ParseOutput(const ParsedArguments& parsed) {
    // Holds the first form found in the order of kForms, not of the command line: --tsv --json is
    // reported as "--json and --tsv exclude each other".
    std::optional<std::pair<const char*, Output>> chosen;
    for (const auto& form : kForms) {
        if (!parsed.Has(form.first)) continue;
        if (chosen)
            throw UsageError(std::string("--") + chosen->first + " and --" + form.first + " exclude each other");
        chosen = form;
    }
    // With --pdf alone the result is Output::text, which RunRead then leaves unused because it
    // takes the PDF branch.
    if (chosen && parsed.Has("pdf")) throw UsageError(std::string("--") + chosen->first + " and --pdf exclude each other");
    return chosen ? chosen->second : Output::text;
}

// The match is exact, so "ASCII" or an empty value is a usage error; the default of auto is
// supplied by the caller.
LatinWidth ParseLatinWidth(const std::string& value) {
    if (value == "auto") return LatinWidth::automatic;
    if (value == "ascii") return LatinWidth::ascii;
    if (value == "full") return LatinWidth::full;
    throw UsageError("--latin takes auto, ascii or full");
}

// Checked before the model loads, so that misuse costs nothing.
PageOptions ParsePageOptions(const ParsedArguments& parsed) {
    if (parsed.Has("vertical") && parsed.Has("horizontal"))
        throw UsageError("--vertical and --horizontal exclude each other");
    if (parsed.Has("threshold") && parsed.Has("adaptive"))
        throw UsageError("--threshold and --adaptive exclude each other");
    PageOptions options;
    options.threshold = ParseImageOptions(parsed).threshold;
    options.binarization = parsed.Has("adaptive") ? Binarization::adaptive : Binarization::automatic;
    options.context.latin = ParseLatinWidth(parsed.Value("latin").value_or("auto"));
    // Both directions cannot be set here, as that pair was refused above, so the order of the two
    // tests does not matter.
    options.direction = parsed.Has("vertical")     ? TextDirection::Vertical
                        : parsed.Has("horizontal") ? TextDirection::Horizontal
                                                   : TextDirection::Automatic;
    return options;
}

// The images are read in worker processes, each knowing nothing of the pages
// before its own: a page is rendered after a form feed with marks for its
// number and ppageno, and numbered in input order by NumberPages. No form
// prints these control characters (the XML forms write any in a file name
// as U+FFFD, and a character's text never holds one), so nothing else is
// taken for them.
constexpr char kPageStart = '\f';
constexpr char kNumberMark = '\x01';
// A second mark is needed because the two numbers differ by one: on the third page printed,
// kNumberMark becomes 3 and kPpagenoMark becomes 2.
constexpr char kPpagenoMark = '\x02';

std::string RenderPage(const PageResult& page, Output output) {
    // Each page starts with the form feed, even when nothing follows it, because NumberPages finds
    // and counts pages by that character alone.
    std::string rendered(1, kPageStart);
    switch (output) {
        case Output::text: rendered += PageText(page); break;
        // JSON is rendered without a mark, so the running number over all files never enters it;
        // the newline keeps one object to a line.
        case Output::json: rendered += PageJson(page) + "\n"; break;
        case Output::hocr:
            rendered += HocrPage(page, std::string(1, kNumberMark), std::string(1, kPpagenoMark));
            break;
        case Output::alto: rendered += AltoPage(page, std::string(1, kNumberMark)); break;
        case Output::tsv: rendered += TsvPage(page, std::string(1, kNumberMark)); break;
    }
    return rendered;
}

// text with each mark replaced by number.
std::string Numbered(const std::string& text, char mark, int32_t number) {
    std::string out, digits = std::to_string(number);
    size_t from = 0;
    // The search runs over text and not over out, so digits put in are never scanned again. With
    // number 12, a mark between "a" and "b" gives "a12b"; text without a mark is copied whole by
    // the last append.
    for (size_t at; (at = text.find(mark, from)) != std::string::npos; from = at + 1)
        out.append(text, from, at - from).append(digits);
    return out.append(text, from);
}

// printed: the pages printed before out, counted on.
void NumberPages(std::string& out, Output output, int32_t& printed) {
    std::string numbered;
    // One item may hold several pages, as a multi-page TIFF does, or none, in which case out stays
    // empty. The form feed itself is cut off each page. With printed at 2 and two pages in out,
    // they become pages 3 and 4, and printed is left at 4 for the next item.
    for (size_t start = out.find(kPageStart); start != std::string::npos;) {
        size_t end = out.find(kPageStart, start + 1);
        std::string page = out.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        ++printed;
        // The separator goes before a page and not after it, so none trails the last one. As
        // printed runs on across items, it also falls between the pages of different files.
        if (output == Output::text && printed > 1) numbered += "\f\n";
        if (output != Output::text) page = Numbered(Numbered(page, kNumberMark, printed), kPpagenoMark, printed - 1);
        numbered += page;
        start = end;
    }
    // What is left in out is the item's finished output, so the numbered text has to take the
    // place of the marked one.
    out = std::move(numbered);
}

// What the forms of one document for all the pages print before the first
// and after the last.
std::string DocumentHead(Output output, const std::string& firstFile) {
    // These forms wrap all pages in one document, so their opening is printed once, before any
    // item. Text and JSON need none, and ALTO names just the first file.
    switch (output) {
        case Output::hocr: return HocrBegin();
        case Output::alto: return AltoBegin(firstFile);
        case Output::tsv: return TsvHeader();
        default: return "";
    }
}

// TSV has a header line but nothing to close, so it falls under the default here.
std::string DocumentTail(Output output) {
    switch (output) {
        case Output::hocr: return HocrEnd();
        case Output::alto: return AltoEnd();
        default: return "";
    }
}

// What one job reads: a page of a PDF file, or a whole file of any other
// kind (or one that fails to open, so that it is reported in its place).
struct Item {
    size_t file;
    // Counted from 0, as NameOf adds 1 for display; without a value the item stands for the whole
    // file.
    std::optional<int32_t> page;
};

std::vector<Item> ItemsOf(const std::vector<std::string>& paths, const PageSelection& picked) {
    std::vector<Item> items;
    for (size_t file = 0; file < paths.size(); ++file) {
        // If a.tif cannot be separated and b.pdf has its third and fourth pages picked, the items
        // are {0, none}, {1, 2} and {1, 3}. A file with no page picked still gets an item, since
        // without one it would vanish from the run unreported.
        std::optional<std::vector<int32_t>> pages = FilePages::SeparatePages(paths[file], picked);
        if (!pages || pages->empty()) items.push_back(Item{file, std::nullopt});
        else
            for (int32_t page : *pages) items.push_back(Item{file, page});
    }
    return items;
}

std::string NameOf(const Item& item, const std::vector<std::string>& paths) {
    if (!item.page) return paths[item.file];
    return paths[item.file] + " (page " + std::to_string(*item.page + 1) + ")";
}

// The files of a command and how they are read: each item (a file, or a
// page of a PDF file) in a worker, its pages passed to takePage with the
// file's path, finish rewriting each item's output in input order.
struct Reading {
    // Apart from the worker count these are references, so the paths, items, selection and
    // progress must outlive the Reading; in RunRead they are locals declared before it.
    const std::vector<std::string>& paths;
    const std::vector<Item>& items;
    const PageSelection& picked;
    int workers;
    Progress& progress;
};

using PageWork = std::function<void(SourcePage& page, const std::string& path, std::string& out)>;

// A file that cannot be read (an ImageError or an InputError) fails after
// its pages before the bad one; the other files are still read. colour:
// whether the work needs a colour page's colours or only its grey.
bool ReadItems(const Reading& reading, PageColour colour, const PageWork& work, const Finish& finish) {
    // Made once and shared by reference with the work of every item, so the colour choice holds
    // for the whole run.
    FilePages files(colour);
    return RunJobs(
        reading.items.size(), reading.workers,
        [&](size_t k, std::string& out) {
            const std::string& path = reading.paths[reading.items[k].file];
            // Takes the page by value so that work can be given a modifiable reference, and serves
            // both for a single page and as the callback for each page of a file.
            auto read = [&](SourcePage page) { work(page, path, out); };
            // The selection is not applied again here, because ItemsOf already used it to choose
            // this page; a whole file still needs it.
            if (reading.items[k].page) read(files.ReadPage(path, *reading.items[k].page));
            else files.ReadFile(path, reading.picked, read);
        },
        [&](size_t k) { return NameOf(reading.items[k], reading.paths); }, finish,
        [&](size_t k, bool done) {
            // k + 1 serves as the count of items done because items are taken in input order. When
            // done is false the status line is removed instead of redrawn.
            done ? reading.progress.Show(k + 1, reading.paths[reading.items[k].file]) : reading.progress.Clear();
        });
}

bool ReadToStandardOutput(const Reading& reading, Output output, const PageOptions& options) {
    // Lives outside the jobs, so that numbering runs on from one item to the next.
    int32_t printed = 0;
    // Needs at least one path, which RunRead has checked. The head is printed before any page is
    // read, and the tail follows even when some files fail, so the document is closed either way.
    std::fputs(DocumentHead(output, reading.paths.front()).c_str(), stdout);
    bool allRead = ReadItems(
        reading, PageColour::grey,
        [&](SourcePage& page, const std::string& path, std::string& out) {
            // Appends, because the work runs once for each page of a file and all of them share
            // the item's out.
            out += RenderPage(ReadPage(page.image, path, page.index, options), output);
        },
        [&](std::string& out) { NumberPages(out, output, printed); });
    reading.progress.Clear();
    std::fputs(DocumentTail(output).c_str(), stdout);
    return allRead;
}

// The PDF is written as the pages come, so it must not be one of them.
void CheckPdfPath(const std::string& pdf, const std::vector<std::string>& paths) {
    struct stat out;
    // No file can be examined at that path, so there is nothing to compare the inputs with.
    if (::stat(pdf.c_str(), &out) != 0) return;
    for (const std::string& path : paths) {
        struct stat image;
        // Device and inode are compared instead of names, so another spelling such as ./a.pdf for
        // a.pdf, or a link to the same file, is caught too. An input that cannot be examined is
        // passed over here and left for the reading to report.
        if (::stat(path.c_str(), &image) == 0 && image.st_dev == out.st_dev && image.st_ino == out.st_ino)
            throw UsageError("--pdf " + pdf + " is one of the images");
    }
}

// Workers read the pages and send each as a PDF page record; this process
// adds them to the document in input order.
bool ReadToPdf(const Reading& reading, const std::string& pdf, const PageOptions& options) {
    PdfDocumentWriter writer(pdf);
    // The PDF keeps the page's colours.
    bool allRead = ReadItems(
        reading, PageColour::asStored,
        [&](SourcePage& page, const std::string& path, std::string& out) {
            // The record is made from both the reading and the source page, as the PDF shows the
            // page's image with the text laid under it.
            out += PdfPageRecord(ReadPage(page.image, path, page.index, options), page, path);
        },
        [&](std::string& out) {
            writer.AddPages(out);
            // The pages are now with the writer; emptying out keeps the records off standard
            // output.
            out.clear();
        });
    reading.progress.Clear();
    // A count of 0 means that every item failed or gave no page, and this ends the command with an
    // error; if some pages were read, the PDF stands and allRead alone tells of the failures.
    if (writer.Finish() == 0) throw InputError(pdf, "no page was read, so no PDF was written");
    return allRead;
}

}  // namespace

int RunRead(std::span<const std::string> arguments) {
    ParsedArguments parsed = ParseArguments(arguments, kOptions);
    // Comes before the check for operands, so that asking for help works without naming an image.
    if (parsed.help) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    if (parsed.operands.empty()) throw UsageError("no images given");
    PageOptions options = ParsePageOptions(parsed);
    PageSelection picked = parsed.Has("pages") ? ParsePages(*parsed.Value("pages")) : PageSelection();
    Output output = ParseOutput(parsed);
    std::optional<std::string> pdf = parsed.Value("pdf");
    // Must come before ReadToPdf makes the writer for this path, while an input of the same name
    // can still be told apart from the output.
    if (pdf) CheckPdfPath(*pdf, parsed.operands);
    ModelOptions modelOptions = ParseModelOptions(parsed);
    // The argument checks above come first so that a mistake in them is reported without waiting
    // for the model.
    ModelSession session(modelOptions);
    options.mode = session.mode();
    // The optional stays in this scope because options.context keeps only a pointer to its
    // content, which has to last until the reading is over. With --no-context, or with no model
    // file, that pointer is not set.
    std::optional<CharLm> lm;
    if (!parsed.Has("no-context")) lm = LoadLanguageModel(modelOptions.directory);
    if (lm) options.context.lm = &*lm;
    // Loaded whether or not --no-context is given, and kept here for the same reason as lm.
    std::optional<LatinModel> latin = LoadLatinModel(modelOptions.directory);
    if (latin) options.context.latinModel = &*latin;

    const std::vector<std::string>& paths = parsed.operands;
    std::vector<Item> items = ItemsOf(paths, picked);
    // The total counts items, so each separate PDF page counts as one, and so does a whole TIFF
    // file however many pages it has.
    Progress progress(items.size(), parsed.Has("quiet"));
    Reading reading{paths, items, picked, ParseJobs(parsed), progress};
    bool allRead = pdf ? ReadToPdf(reading, *pdf, options) : ReadToStandardOutput(reading, output, options);
    return allRead ? kExitOk : kExitInputError;
}
