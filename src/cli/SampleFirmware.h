#pragma once

// A synthetic firmware image, so that anyone can try the editor and the tool
// without a device.

#include "engine/Codec.h"
#include "engine/Image.h"

#include <cstddef>
#include <vector>

namespace mirolan::cli {

inline constexpr std::size_t SampleSize = 9 * 1024 * 1024;  // 9 MiB
inline constexpr engine::Byte SampleFiller = 0xff;         // as erased flash reads

// The ten sample digits, drawn from a small font built into the program: the
// sample comes out the same on every machine, whatever fonts are installed.
engine::Image sampleStrip();

// SampleSize bytes of filler holding the sample digits as ten complete glyph
// records, width bytes 0x12 included, at the block's offset.
std::vector<engine::Byte> sampleFirmware();

} // namespace mirolan::cli
