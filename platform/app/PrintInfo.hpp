#pragma once

#include "platform/graphics/Geometry.hpp"

#include <map>
#include <string>
#include <variant>

namespace platform {

// The settings of a print job as a dictionary from attribute keys to values, with typed
// accessors for the ones the layer uses. Lengths are points; the paper is upright.
class PrintInfo {
public:
    using Value = std::variant<double, bool, std::string>;
    using Dictionary = std::map<std::string, Value, std::less<>>;

    // How a view wider or taller than the printable area is cut: automatic (pages of the
    // printable size), fit (scaled down to one page in that direction), clip (one page, the
    // rest cut off). The values are the platform's.
    enum class PaginationMode { automatic = 0, fit = 1, clip = 2 };

    static constexpr const char* paperWidthKey = "PaperWidth";
    static constexpr const char* paperHeightKey = "PaperHeight";
    static constexpr const char* paperNameKey = "PaperName";
    static constexpr const char* leftMarginKey = "LeftMargin";
    static constexpr const char* rightMarginKey = "RightMargin";
    static constexpr const char* topMarginKey = "TopMargin";
    static constexpr const char* bottomMarginKey = "BottomMargin";
    static constexpr const char* horizontalPaginationKey = "HorizontalPagination";
    static constexpr const char* verticalPaginationKey = "VerticalPagination";
    static constexpr const char* horizontallyCenteredKey = "HorizontallyCentered";
    static constexpr const char* verticallyCenteredKey = "VerticallyCentered";
    // "print" or "save"; with "save" the job is written as PDF to savePathKey.
    static constexpr const char* jobDispositionKey = "JobDisposition";
    static constexpr const char* savePathKey = "SavePath";

    // A4 with margins of 72 points at the sides and 90 at top and bottom; pagination automatic
    // horizontally... and vertically, centred horizontally (the platform's defaults).
    PrintInfo();
    explicit PrintInfo(Dictionary dictionary);

    const Dictionary& dictionary() const { return dictionary_; }
    Dictionary& dictionary() { return dictionary_; }

    Size paperSize() const;
    void setPaperSize(Size size);
    double leftMargin() const { return number(leftMarginKey, 72); }
    void setLeftMargin(double value) { dictionary_[leftMarginKey] = value; }
    double rightMargin() const { return number(rightMarginKey, 72); }
    void setRightMargin(double value) { dictionary_[rightMarginKey] = value; }
    double topMargin() const { return number(topMarginKey, 90); }
    void setTopMargin(double value) { dictionary_[topMarginKey] = value; }
    double bottomMargin() const { return number(bottomMarginKey, 90); }
    void setBottomMargin(double value) { dictionary_[bottomMarginKey] = value; }
    // The paper less the margins (never negative).
    Rect imageablePageBounds() const;

    PaginationMode horizontalPagination() const;
    void setHorizontalPagination(PaginationMode mode);
    PaginationMode verticalPagination() const;
    void setVerticalPagination(PaginationMode mode);
    bool isHorizontallyCentered() const { return flag(horizontallyCenteredKey, true); }
    void setHorizontallyCentered(bool centered) { dictionary_[horizontallyCenteredKey] = centered; }
    bool isVerticallyCentered() const { return flag(verticallyCenteredKey, true); }
    void setVerticallyCentered(bool centered) { dictionary_[verticallyCenteredKey] = centered; }

    // Reads a value of the dictionary; a missing key or a value of another type gives fallback.
    double number(std::string_view key, double fallback) const;
    bool flag(std::string_view key, bool fallback) const;
    std::string text(std::string_view key, std::string fallback = {}) const;

private:
    Dictionary dictionary_;
};

} // namespace platform
