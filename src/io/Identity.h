#pragma once

// Whether a file is the C2 firmware the glyph block belongs to, read from the
// file itself (engine::checkIdentity judges the bytes).

#include "engine/Identity.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mirolan::io {

// The identity of the file at `path`, its block read by position; none where
// no file has that name. A name that cannot be read is refused as reading it
// would be («Не удалось открыть файл …»).
std::optional<engine::FirmwareIdentity> firmwareIdentity(const std::string &path,
                                                         std::int64_t offset = engine::FontBlockOffset);

// The identity of a file that holds the whole block `block`.
engine::FirmwareIdentity blockIdentity(std::span<const std::uint8_t> block,
                                       std::int64_t offset = engine::FontBlockOffset);

} // namespace mirolan::io
