#pragma once

// What importing a picture did to the glyphs, in the words the tool prints
// after its import and the editor shows in its status bar. A picture with no
// black pixel blanks every glyph without a trace of ink: the report says so.

#include "engine/Codec.h"
#include "engine/Image.h"

#include <span>
#include <string>
#include <vector>

namespace mirolan::engine {

struct ImportReport
{
    std::vector<int> digits;    // the glyphs that changed, by digit, ascending
    bool pictureHasInk = true;  // whether any pixel of the picture reads as ink

    // «изменены глифы цифр 1, 5» or «глифы не изменились», followed by
    // «; в рисунке нет чёрных пикселей» where the picture has none.
    std::string text() const;
    // The form for a status panel of 250 pixels, runs of digits as ranges:
    // «Импорт: изменены глифы цифр 0–3, 7», «Импорт: глифы не изменились»,
    // «Импорт: в рисунке нет чёрных пикселей».
    std::string shortText() const;
};

// The glyphs whose bitmap bytes differ between two blocks; `before` may stop
// short of the block, where a file ended inside it, and its missing bytes
// differ from any.
std::vector<int> changedDigits(std::span<const Byte> before, std::span<const Byte> after);
// The glyphs whose cells differ in ink between two strips: what a save of
// either would write differently.
std::vector<int> changedDigits(const Image &before, const Image &after);
// Whether any pixel of `picture` reads as ink.
bool hasInk(const Image &picture);

} // namespace mirolan::engine
