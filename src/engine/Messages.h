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

// The words of a command line's help and of its refusals, which the editor
// and mirolan-cli both say: the editor through Qt's parser, whose English
// words it translates with these, the tool through its own. A "%1" stands
// for the program, the option or the names.
namespace usage {
inline constexpr std::string_view Usage = "Использование: %1";  // followed by the options and the arguments
inline constexpr std::string_view OptionsPlace = "[параметры]";
inline constexpr std::string_view OptionsHeading = "Параметры:";
inline constexpr std::string_view ArgumentsHeading = "Аргументы:";
inline constexpr std::string_view HelpDescription = "Вывод справки по параметрам командной строки.";
inline constexpr std::string_view VersionDescription = "Показать сведения о версии.";
inline constexpr std::string_view UnknownOption = "Неизвестный параметр «%1»";
inline constexpr std::string_view UnknownOptions = "Неизвестные параметры: %1"; // the names, comma-separated
inline constexpr std::string_view UnexpectedValue = "Неожиданное значение после «%1»";
inline constexpr std::string_view MissingValue = "Отсутствует значение после «%1»";
inline constexpr std::string_view EmptyFileName = "пустое имя файла";
// A refused command line: «Mirolan: можно открыть только один файл (справка:
// Mirolan --help)», without its line's end.
std::string refusal(std::string_view program, std::string_view reason);

// `pattern` with its every "%1" replaced by `value`.
std::string fill(std::string_view pattern, std::string_view value);
} // namespace usage

} // namespace mirolan::engine
