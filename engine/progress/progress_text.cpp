/*
 * Pure text and geometry helpers shared by the progress views. applyUpdate narrows a raw update
 * into ProgressValues, and the other functions turn those values into the counter text, the
 * percentage, a bar's filled width and the headless line, or turn dialog units into pixels. None
 * keeps state, so the same values always give the same text.
 */
#include "progress_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace zumo::progress {

ProgressValues applyUpdate(ProgressValues kept, unsigned current, long total)
{
    if (total < 0)
        return kept;
    const long most = std::numeric_limits<std::int32_t>::max();
    // E.g. current 70000 keeps 70000 & 0xFFFF = 4464, and a total above INT32_MAX is held at
    // INT32_MAX.
    return {static_cast<std::uint16_t>(current & 0xFFFFu), static_cast<std::int32_t>(std::min(total, most))};
}

std::string counterText(ProgressValues v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%05u / %05" PRId32, unsigned{v.current}, v.total);
    return text;
}

Percent percentOf(ProgressValues v)
{
    if (v.total <= 0)
        return {};
    // Widened to 64 bits so current * 1000 cannot overflow; e.g. {1, 3}: 100 / 3 = 33 whole, 1000
    // / 3 = 333, and 333 % 10 = 3 tenths.
    const std::int64_t current = v.current;
    return {static_cast<int>(current * 100 / v.total), static_cast<int>(current * 1000 / v.total % 10)};
}

std::string percentText(ProgressValues v)
{
    const Percent p = percentOf(v);
    char text[32];
    std::snprintf(text, sizeof text, "%3d.%1d%%", p.whole, p.tenths);
    return text;
}

int filledWidth(int width, ProgressValues v)
{
    if (v.total <= 0 || width <= 0)
        return 0;
    // 64 bits keep width * current from overflowing, and the cap stops a current beyond the total
    // from filling more than the width.
    const std::int64_t filled = std::int64_t{width} * v.current / v.total;
    return static_cast<int>(std::min<std::int64_t>(filled, width));
}

std::string captionText(bool receive) { return std::string("Pr. na  ") + (receive ? "PC       " : "TERMIN."); }

DialogBase dialogBaseOf(int widthOf52Letters, int charHeight)
{
    // Rounded average of the 52 letters, never below one pixel.
    return {std::max(1, (widthOf52Letters / 26 + 1) / 2), std::max(1, charHeight)};
}

namespace {
// dlu x base / divisor, rounded half away from zero.
int scaleRounded(int dlu, int base, int divisor)
{
    const std::int64_t product = std::int64_t{dlu} * base;
    const std::int64_t half = divisor / 2;
    // E.g. 24 x 7 / 4 gives (168 + 2) / 4 = 42, and -5 x 1 / 4 gives -((5 + 2) / 4) = -1.
    const std::int64_t result = product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
    return static_cast<int>(result);
}
} // namespace

int dluToPixelsX(int dlu, DialogBase base) { return scaleRounded(dlu, base.x, 4); }

int dluToPixelsY(int dlu, DialogBase base) { return scaleRounded(dlu, base.y, 8); }

std::string headlessText(unsigned kind, std::string_view name, ProgressValues v)
{
    std::string text;
    if (kind != 1 && kind != 2)
        return text;
    if (!name.empty()) {
        text.append(name);
        text.append("  ");
    }
    if (kind == 1) {
        text += counterText(v);
    } else {
        // E.g. {1, 3}: 10 x 1 / 3 = 3 cells of '#' followed by 7 of '.'.
        const int filled = filledWidth(kHeadlessBarCells, v);
        text += '[';
        text.append(static_cast<std::size_t>(filled), '#');
        text.append(static_cast<std::size_t>(kHeadlessBarCells - filled), '.');
        text += "] ";
        text += percentText(v);
    }
    return text;
}

} // namespace zumo::progress
