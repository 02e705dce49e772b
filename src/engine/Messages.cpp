/*
 * Turns verbs, system error numbers, file names and command-line patterns into message text,
 * keeping no state between calls. The involved part is displayPath, which eats a name from the
 * front: utf8Length tells whether a valid sequence starts there, codePoint and isHidden whether it
 * may be shown as it is, and appendHex writes the bytes that may not.
 */
#include "engine/Messages.h"

#include <cerrno>
#include <cstdio>

namespace mirolan::engine {

std::string_view verbText(Verb verb)
{
    // Without a default label a compiler can warn about a Verb that has no text; the return after
    // the switch covers such a value.
    switch (verb) {
    case Verb::None:
        return {};
    case Verb::Open:
        return "Не удалось открыть файл";
    case Verb::Read:
        return "Не удалось прочитать файл";
    case Verb::Write:
        return "Не удалось записать файл";
    case Verb::LoadPicture:
        return "Не удалось загрузить рисунок";
    case Verb::WritePicture:
        return "Не удалось записать рисунок";
    }
    return {};
}

namespace {

// The length of the UTF-8 sequence at the start of `s`, or 0 where it is not one.
std::size_t utf8Length(std::string_view s)
{
    // `s` must not be empty, as its first byte is read unchecked; displayPath calls this only
    // while some of the path is left.
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    // The smallest code point that needs `length` bytes. Anything lower is an overlong form, such
    // as c0 af, which would decode to '/'.
    unsigned min = 0;
    unsigned code = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, min = 0x80, code = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, min = 0x800, code = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        // A continuation byte (0x80..0xbf) or 0xf8 and above, neither of which can start a
        // sequence.
        return 0;
    }
    // Must precede the loop, which reads `length` bytes without looking at the size.
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    // The bit pattern can be right and the value still not allowed: ed a0 80 decodes to 0xd800, a
    // surrogate, and is refused.
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

// The code point of one valid UTF-8 sequence.
unsigned codePoint(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1)
        return lead;
    // The shift gives the lead byte's payload mask: 0x1f for two bytes, 0x0f for three, 0x07 for
    // four. So e2 80 ae becomes 0x202e. The sequence must have passed utf8Length, as nothing is
    // checked again here.
    unsigned code = lead & (0x7fu >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3fu);
    return code;
}

// Characters past ASCII that would change how the rest of a message shows:
// the C1 controls, the line and paragraph separators, and the bidirectional
// marks, embeddings, overrides and isolates, which could make a name, or the
// words after it, read backwards.
bool isHidden(unsigned code)
{
    return (code >= 0x80 && code <= 0x9f) || code == 0x061c || code == 0x200e || code == 0x200f
           || (code >= 0x2028 && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

void appendHex(std::string &out, unsigned char byte)
{
    // Room for the backslash, the x, two digits and the terminating zero; an unsigned char never
    // needs a third digit.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

} // namespace

std::string displayPath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    while (!path.empty()) {
        const auto byte = static_cast<unsigned char>(path[0]);
        switch (byte) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // Has to come before the UTF-8 test, which accepts each byte below 0x80 as a sequence
            // of one, while isHidden knows only codes from 0x80 up.
            if (byte < 0x20 || byte == 0x7f) {
                appendHex(out, byte);
                break;
            }
            if (const std::size_t length = utf8Length(path)) {
                if (isHidden(codePoint(path.substr(0, length)))) {
                    // Written byte by byte, so U+202E shows as \xe2\x80\xae.
                    for (std::size_t i = 0; i < length; ++i)
                        appendHex(out, static_cast<unsigned char>(path[i]));
                } else {
                    out.append(path.substr(0, length));
                }
                path.remove_prefix(length);
                // The whole sequence is already consumed; `continue` goes on with the while loop
                // and skips the one-byte step below.
                continue;
            }
            // Only this byte is escaped and decoding resumes at the next, so a stray byte does not
            // take the valid characters after it along.
            appendHex(out, byte);
        }
        path.remove_prefix(1);
    }
    return out;
}

std::string systemReason(int errorNumber)
{
    // The number is passed in rather than read from errno, so a caller must save errno before
    // another call can change it.
    switch (errorNumber) {
    case ENOSPC:
        return "на диске нет места";
#ifdef EDQUOT  // not in Windows' C library
    case EDQUOT:
        return "превышена дисковая квота";
#endif
    case EACCES:
        return "нет доступа";
    case EPERM:
        return "операция не разрешена";
    case EROFS:
        return "файловая система только для чтения";
    case EISDIR:
        return "это папка";
    case ENOTDIR:
        return "часть пути не является папкой";
    case ENOENT:
        return "нет такого файла или папки";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    case ELOOP:
        return "слишком много уровней символических ссылок";
    case EIO:
        return "ошибка ввода-вывода";
    case EBUSY:
        return "устройство или ресурс занят";
    case ETXTBSY:
        return "файл занят: это исполняемая программа";
    case EXDEV:
        return "файлы на разных файловых системах";
    case EFBIG:
        return "файл слишком большой";
    case EMFILE:
        return "открыто слишком много файлов";
    case EINTR:
        return "операция прервана";
    case EAGAIN:
        return "ресурс временно недоступен";
    case EEXIST:
        return "файл уже существует";
    case EINVAL:
        return "недопустимый аргумент";
    default:
        // The number stays in the text, so that an error without words of its own can still be
        // told from others.
        return "системная ошибка " + std::to_string(errorNumber);
    }
}

namespace usage {

std::string fill(std::string_view pattern, std::string_view value)
{
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t mark = pattern.find("%1", at);
        // With no mark left, `mark` is npos and the count reaches past the end, so substr gives
        // the whole rest of the pattern.
        out.append(pattern.substr(at, mark - at));
        if (mark == std::string_view::npos)
            return out;
        out.append(value);
        // The search goes on in the pattern, past the mark, and never in `value`: a value that
        // itself contains "%1" is kept as it is and cannot make the loop endless.
        at = mark + 2;
    }
}

std::string refusal(std::string_view program, std::string_view reason)
{
    return std::string(program)
        .append(": ")
        .append(reason)
        .append(" (справка: ")
        .append(program)
        .append(" --help)");
}

} // namespace usage

} // namespace mirolan::engine
