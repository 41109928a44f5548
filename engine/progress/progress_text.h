// Texts and geometry of the progress views, as pure functions.
//
// Both the Qt windows and the headless line draw from these, so a table test
// can pin every text and width without a window:
//   applyUpdate(kept, 5, 10)       {5, 10}; a negative total keeps `kept`
//   counterText({12, 100})         "00012 / 00100"
//   percentText({1, 3})            " 33.3%"   ({0, 0}: "  0.0%")
//   filledWidth(90, {1, 3})        30         (0 when the total is 0)
//   captionText(false)             "Pr. na  TERMIN."
//   dluToPixelsX(24, {7, 16})      42         (x: base / 4, y: base / 8)
//   headlessText(2, "A.TXT", {1, 3})  "A.TXT  [###.......]  33.3%"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zumo::progress {

inline constexpr const char *kInitialCaption = "Now Communication!!";
// Where a progress window starts, in dialog units from the owner's origin.
inline constexpr int kWindowPlaceDlu = 24;

// What the windows keep between updates and draw again on every paint.
struct ProgressValues {
    std::uint16_t current = 0;
    std::int32_t total = 0;

    friend bool operator==(const ProgressValues &, const ProgressValues &) = default;
};

// total >= 0: the low 16 bits of current and the total (held to 32 bits);
// total < 0: the kept values, for a redraw.
ProgressValues applyUpdate(ProgressValues kept, unsigned current, long total);

// "%05u / %05ld"
std::string counterText(ProgressValues v);

// Whole percent and tenths, both in whole numbers; 0 and 0 for a zero total.
struct Percent {
    int whole = 0;
    int tenths = 0;
};
Percent percentOf(ProgressValues v);

// "%3d.%1d%%"
std::string percentText(ProgressValues v);

// Done part of a bar `width` wide: width x current / total, 0 for a zero
// total, and never more than the bar (a current beyond the total).
int filledWidth(int width, ProgressValues v);

// "Pr. na  TERMIN." when sending, "Pr. na  PC       " when receiving.
std::string captionText(bool receive);

// Dialog base units of a font: the average width of the 52 Latin letters and
// the character height. A dialog unit is x / 4 or y / 8 of these pixels.
struct DialogBase {
    int x = 1;
    int y = 1;
};
DialogBase dialogBaseOf(int widthOf52Letters, int charHeight);
int dluToPixelsX(int dlu, DialogBase base);
int dluToPixelsY(int dlu, DialogBase base);

// The headless line without its carriage return: kind 1 the counter, kind 2
// a bar of ten cells and the percentage, each after the file name when
// known; empty for any other kind.
inline constexpr int kHeadlessBarCells = 10;
std::string headlessText(unsigned kind, std::string_view name, ProgressValues v);

} // namespace zumo::progress
