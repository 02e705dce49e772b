#include "engine/Error.h"
#include "engine/Messages.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>

using namespace mirolan::engine;

TEST_CASE("a message about a file names the verb, the file and the reason")
{
    const Error error(Verb::Write, "/tmp/fw.bin", "на диске нет места");
    CHECK(error.message() == "Не удалось записать файл /tmp/fw.bin: на диске нет места");
    CHECK(error.verb() == Verb::Write);
    CHECK(error.path() == "/tmp/fw.bin");
    CHECK(error.reason() == "на диске нет места");
    CHECK(std::string(error.what()) == error.message());
    // Without a verb and a path the message is the reason alone.
    CHECK(Error("причина").message() == "причина");
    CHECK(Error::internal("сбой").message() == "Внутренняя ошибка: сбой");
}

TEST_CASE("names are shown on one line, their control characters escaped")
{
    struct Row
    {
        const char *name;
        const char *shown;
    };
    const Row rows[] = {
        {"прошивка.bin", "прошивка.bin"},
        {"a\nb.bin", "a\\nb.bin"},
        {"a\tb\r", "a\\tb\\r"},
        {"esc\x1b.bin", "esc\\x1b.bin"},
        {"del\x7f", "del\\x7f"},
        {"c1\xc2\x85", "c1\\xc2\\x85"},
        {"bad\xff\xfe", "bad\\xff\\xfe"},
        {"cut\xd0", "cut\\xd0"},
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
        // The characters themselves are the point of these rows, and their
        // escapes read best as C writes them.
        // NOLINTBEGIN(misc-misleading-bidirectional,modernize-raw-string-literal)
        // Bidirectional controls would make the name, or the words after it,
        // read backwards: the overrides and embeddings U+202A..U+202E, the
        // isolates U+2066..U+2069, the marks U+200E, U+200F and U+061C; and
        // the line and paragraph separators would break the line.
        {"gpj.\xe2\x80\xae"
         "exe.bin",
         "gpj.\\xe2\\x80\\xaeexe.bin"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
         "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
        {"\xe2\x81\xa6"
         "a\xe2\x81\xa7"
         "b\xe2\x81\xa8"
         "c\xe2\x81\xa9",
         "\\xe2\\x81\\xa6a\\xe2\\x81\\xa7b\\xe2\\x81\\xa8c\\xe2\\x81\\xa9"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c"},
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a\\xe2\\x80\\xa8b\\xe2\\x80\\xa9"},
        // Their neighbours are text: U+200D (joining emoji), U+2027, U+202F
        // (a narrow space), U+2065, U+206A, Arabic U+061B and U+061D.
        {"\xe2\x80\x8d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xd8\x9b\xd8\x9d",
         "\xe2\x80\x8d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xd8\x9b\xd8\x9d"},
        {"\xc2\xa0\xc2\x9f", "\xc2\xa0\\xc2\\x9f"},
        // NOLINTEND(misc-misleading-bidirectional,modernize-raw-string-literal)
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        CHECK(displayPath(row.name) == row.shown);
    }
    CHECK(Error(Verb::Open, "a\nb", "нет доступа").message() == "Не удалось открыть файл a\\nb: нет доступа");
    // NOLINTNEXTLINE(misc-misleading-bidirectional)
    CHECK(Error(Verb::LoadPicture, "\xe2\x80\xaep.bmp", "файл обрезан").message()
          == "Не удалось загрузить рисунок \\xe2\\x80\\xaep.bmp: файл обрезан");
}

TEST_CASE("every system reason a file operation meets is Russian, whatever the locale")
{
    std::setlocale(LC_ALL, "C");
    const int listed[] = {
#ifdef EDQUOT  // not in Windows' C library
        EDQUOT,
#endif
        ENOSPC, EACCES,  EPERM, EROFS, EISDIR, ENOTDIR, ENOENT, ENAMETOOLONG, ELOOP, EIO,
        EBUSY,  ETXTBSY, EXDEV, EFBIG, EMFILE, EINTR,   EAGAIN, EEXIST,       EINVAL};
    for (const int code : listed) {
        CAPTURE(code);
        const std::string reason = systemReason(code);
        CHECK(reason != std::strerror(code));
        CHECK(reason.find("системная ошибка") == std::string::npos);
        // Cyrillic letters are two bytes in UTF-8, each lead byte 0xd0 or 0xd1;
        // no Latin letter appears.
        CHECK((static_cast<unsigned char>(reason[0]) & 0xfe) == 0xd0);
        const bool latin = std::any_of(reason.begin(), reason.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        CHECK_FALSE(latin);
    }
    CHECK(systemReason(EOWNERDEAD) == "системная ошибка " + std::to_string(EOWNERDEAD));
}
