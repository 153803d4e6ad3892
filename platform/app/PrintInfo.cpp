/*
 * Keeps print settings in one dictionary and reads them through tolerant readers, so an entry that
 * is absent or of the wrong type yields a default instead of an error. Paper size, margins and
 * pagination are looked up on each call, so a change to the dictionary counts from the next read.
 * The printable rectangle is computed from them and not stored.
 */
#include "platform/app/PrintInfo.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

PrintInfo::PrintInfo() {
    setPaperSize(Size{595.2756, 841.8898}); // A4: 210 × 297 mm
    dictionary_[paperNameKey] = std::string("iso_a4");
}

// The defaults go in first and the given entries over them, so a dictionary without a paper size
// still has A4.
PrintInfo::PrintInfo(Dictionary dictionary) : PrintInfo() {
    for (auto& [key, value] : dictionary)
        dictionary_[key] = std::move(value);
}

double PrintInfo::number(std::string_view key, double fallback) const {
    auto found = dictionary_.find(key);
    if (found == dictionary_.end())
        return fallback;
    // NaN and infinity count as missing, which keeps them out of the page arithmetic.
    if (const double* value = std::get_if<double>(&found->second))
        return std::isfinite(*value) ? *value : fallback;
    return fallback;
}

bool PrintInfo::flag(std::string_view key, bool fallback) const {
    auto found = dictionary_.find(key);
    if (found == dictionary_.end())
        return fallback;
    if (const bool* value = std::get_if<bool>(&found->second))
        return *value;
    // A number serves as a flag too: 0 is false, anything else true.
    if (const double* value = std::get_if<double>(&found->second))
        return *value != 0;
    return fallback;
}

std::string PrintInfo::text(std::string_view key, std::string fallback) const {
    auto found = dictionary_.find(key);
    if (found == dictionary_.end())
        return fallback;
    if (const std::string* value = std::get_if<std::string>(&found->second))
        return *value;
    return fallback;
}

Size PrintInfo::paperSize() const {
    return Size{std::max(1.0, number(paperWidthKey, 595.2756)),
                std::max(1.0, number(paperHeightKey, 841.8898))};
}

void PrintInfo::setPaperSize(Size size) {
    dictionary_[paperWidthKey] = size.width;
    dictionary_[paperHeightKey] = size.height;
}

Rect PrintInfo::imageablePageBounds() const {
    Size paper = paperSize();
    double left = std::max(0.0, leftMargin());
    double top = std::max(0.0, topMargin());
    // A negative margin counts as 0. With the defaults the width is 595.2756 - 72 - 72 = 451.2756
    // and the height 841.8898 - 90 - 90 = 661.8898.
    double width = std::max(0.0, paper.width - left - std::max(0.0, rightMargin()));
    double height = std::max(0.0, paper.height - top - std::max(0.0, bottomMargin()));
    return Rect(left, top, width, height);
}

namespace {
PrintInfo::PaginationMode modeFrom(double value) {
    // The fraction is dropped, so 1.9 reads as fit; 3 or -1 gives automatic.
    int mode = int(value);
    return mode >= 0 && mode <= 2 ? PrintInfo::PaginationMode(mode)
                                  : PrintInfo::PaginationMode::automatic;
}
} // namespace

PrintInfo::PaginationMode PrintInfo::horizontalPagination() const {
    return modeFrom(number(horizontalPaginationKey, 0));
}
void PrintInfo::setHorizontalPagination(PaginationMode mode) {
    dictionary_[horizontalPaginationKey] = double(int(mode));
}
PrintInfo::PaginationMode PrintInfo::verticalPagination() const {
    return modeFrom(number(verticalPaginationKey, 0));
}
void PrintInfo::setVerticalPagination(PaginationMode mode) {
    dictionary_[verticalPaginationKey] = double(int(mode));
}

} // namespace platform
