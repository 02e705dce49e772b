#pragma once

// A firmware file as the editor and the command-line tool use it: its glyph
// block read by position, and the strip's glyphs saved into a patched copy.

#include "engine/Codec.h"
#include "engine/Image.h"
#include "engine/Layout.h"

#include <cstdint>

#include <string>
#include <vector>

namespace mirolan::io {

// The 729 bytes of the glyph block, read by position: the cost does not grow
// with the file. A file too short to hold the block is refused
// («Не удалось открыть файл <path>: файл слишком короткий ...»), as is
// anything but a regular file.
// `offset` says where the block lies in a release that does not keep it at
// the firmware's own place.
engine::Block readFontBlock(const std::string &path, std::int64_t offset = engine::FontBlockOffset);

// The strip of the firmware's ten glyphs.
engine::Image readFirmwareStrip(const std::string &path, std::int64_t offset = engine::FontBlockOffset);

// What a save put in place of what.
struct SavedBlock
{
    std::vector<engine::Byte>
        before;  // the block as the input had it, shorter where the input ended inside it
    std::vector<engine::Byte> after;   // the block written, 729 bytes
};

// Replaces `target` with a copy of `from` holding the glyphs of `strip`,
// every other byte kept, checked before it replaces anything (writePatchedCopy):
// the copy's block must decode to exactly the ink of `strip`. Where `from` is
// `target` itself it may end inside the block, and grows to the block's end;
// one that ends before the block is refused («Не удалось записать файл
// <target>: файл слишком короткий ...»). Another `from` must hold the block
// («Не удалось открыть файл <from>: ...»). Nothing is written on any failure.
// The block goes at `offset`.
SavedBlock writeFontBlock(const std::string &from, const std::string &target, const engine::Image &strip,
                          std::int64_t offset = engine::FontBlockOffset);

// The editor's save: an existing `target` is patched as it is, a new one is a
// copy of the firmware `source` that was opened.
void saveFirmware(const std::string &target, const engine::Image &strip, const std::string &source,
                  std::int64_t offset = engine::FontBlockOffset);

} // namespace mirolan::io
