#pragma once

// What a save writes and when it asks first: the rules every front end
// follows, whatever it can do with files.

#include "engine/Codec.h"
#include "engine/Identity.h"
#include "engine/Image.h"
#include "engine/Layout.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mirolan::engine {

// Where the bytes around the glyph block come from.
enum class SaveBase {
    Target,  // the target's own: a save into a file that exists patches it as it is
    Opened,  // a copy of the firmware opened: a save to a new name
};
// Into a file that exists, Save and Save As alike patch the target's own
// bytes, whichever file was opened; to a new name, a copy of the opened one.
// An empty file has no bytes of its own to keep and counts as a new name, as
// the file a browser's save picker makes for one does. `targetSize` is the
// target's length, none where it does not exist (any length but 0 where it
// exists and cannot be measured, for the save to say why). A front end that
// cannot read the target (a page that can only download) makes a new file
// of it, and says so.
constexpr SaveBase saveBase(std::optional<std::int64_t> targetSize) noexcept
{
    return targetSize && *targetSize != 0 ? SaveBase::Target : SaveBase::Opened;
}

// Whether to ask «Файл … не похож на прошивку C2 (…). Записать глифы всё
// равно?» before writing into the target. The question judges the target,
// its identity read anew before each write into it (none for a target that
// does not exist): a file that reaches the block's offset and does not look
// like the firmware. One shorter than that is refused by the save itself.
bool asksBeforeSave(const std::optional<FirmwareIdentity> &target) noexcept;

// The check of a firmware written, read back: `size` its length, which must
// be `expectedSize`; `readBack` its block, shorter where the file ended inside
// it, which must decode to exactly the ink of `strip` and hold every width
// byte 0x12; `offset` the block's place in the file. What is wrong, as a
// message's detail («глиф цифры 3 расходится с картинкой в точке X:5;Y:7»),
// or none when nothing is.
std::optional<std::string> writtenFault(std::int64_t size, std::int64_t expectedSize,
                                        std::span<const Byte> readBack, const Image &strip,
                                        std::int64_t offset = FontBlockOffset);
// The same without the length, for a copy whose length is checked apart.
std::optional<std::string> writtenBlockFault(std::span<const Byte> readBack, const Image &strip,
                                             std::int64_t offset = FontBlockOffset);

// `name` unchanged when its file name (after the last of `separators`) ends
// in "." + `suffix`, ignoring the case of ASCII letters, else `name` + "." +
// `suffix`: Save As of "fwbin" writes "fwbin.bin".
std::string withSuffix(std::string_view name, std::string_view suffix, std::string_view separators = "/");

} // namespace mirolan::engine
