// The pages of a file picked by number (--pages 3-7, 1,3,5-): ranges of
// page numbers from 1, the last of a range open to the file's end.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

class PageSelection {
public:
    struct Range {
        int32_t first;                // from 1
        std::optional<int32_t> last;  // none: to the end of the file
    };

    PageSelection() = default;  // every page
    explicit PageSelection(std::vector<Range> ranges) : ranges_(std::move(ranges)) {}

    // Page index (from 0) is picked.
    bool Has(int32_t index) const;
    // The picked pages of a file of count pages, their indices in file order.
    std::vector<int32_t> Of(int32_t count) const;
    // No page past index is picked.
    bool EndsBy(int32_t index) const;

private:
    std::vector<Range> ranges_;  // none: every page
};
