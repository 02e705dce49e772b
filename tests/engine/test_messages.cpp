/*
 * Checks the Russian texts in which errors are shown. An Error built from a verb, a path and a
 * reason joins them into one message, with the path escaped as displayPath escapes it.
 * systemReason supplies the reason for an errno value.
 */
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
    // The last four rows are escaped byte by byte: \xc2\x85 is valid UTF-8 but encodes the control
    // character U+0085, \xff and \xfe never occur in UTF-8, \xd0 lacks its second byte, and
    // \xc0\xaf is a two-byte form of the slash that UTF-8 forbids.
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
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        CHECK(displayPath(row.name) == row.shown);
    }
    CHECK(Error(Verb::Open, "a\nb", "нет доступа").message() == "Не удалось открыть файл a\\nb: нет доступа");
}

TEST_CASE("every system reason a file operation meets is Russian, whatever the locale")
{
    std::setlocale(LC_ALL, "C");
    const int listed[] = {ENOSPC, EDQUOT,       EACCES, EPERM,  EROFS,  EISDIR,  ENOTDIR,
                          ENOENT, ENAMETOOLONG, ELOOP,  EIO,    EBUSY,  ETXTBSY, EXDEV,
                          EFBIG,  EMFILE,       EINTR,  EAGAIN, EEXIST, EINVAL};
    for (const int code : listed) {
        CAPTURE(code);
        const std::string reason = systemReason(code);
        CHECK(reason != std::strerror(code));
        // This is the generic text for a code without a wording of its own, so a listed code must
        // not fall back to it.
        CHECK(reason.find("системная ошибка") == std::string::npos);
        // Cyrillic letters are two bytes in UTF-8, each lead byte 0xd0 or 0xd1;
        // no Latin letter appears.
        CHECK((static_cast<unsigned char>(reason[0]) & 0xfe) == 0xd0);
        const bool latin = std::any_of(reason.begin(), reason.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        CHECK_FALSE(latin);
    }
    // A code outside the list still gets a Russian reason, and its number is what tells it from
    // other such codes.
    CHECK(systemReason(EOWNERDEAD) == "системная ошибка " + std::to_string(EOWNERDEAD));
}
