#pragma once

// The Russian texts of the engine's messages, made in one place.

#include "engine/Error.h"

#include <string>
#include <string_view>

namespace mirolan::engine {

// «Не удалось открыть файл» and the rest; empty for Verb::None.
std::string_view verbText(Verb verb);

// A file name as a message shows it: UTF-8 kept, every control character
// escaped as C writes it (\n, \t, \r, \\x1b …), so that a name with a newline
// stays one line and is never mistaken for another name. The C1 controls, the
// line and paragraph separators (U+2028, U+2029) and the bidirectional
// controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069), which
// could make a message read backwards, are shown as their UTF-8 bytes, each
// as \xNN, and so are bytes that are not UTF-8.
std::string displayPath(std::string_view path);

// The Russian reason of a system error number, whatever the locale:
// ENOSPC «на диске нет места», EACCES «нет доступа» and the others a file
// operation meets; any other number «системная ошибка N».
std::string systemReason(int errorNumber);

} // namespace mirolan::engine
