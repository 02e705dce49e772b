#pragma once

// The one failure type of the engine and of every front end built on it: a
// message a user can read, in Russian, made of its parts so that a front end
// may also show them apart. Messages about files take one fixed shape,
// «Не удалось <verb> <path>: <reason>»; the texts are made in Messages.cpp.

#include <exception>
#include <string>
#include <string_view>

namespace mirolan::engine {

enum class Verb {
    None,          // the reason alone: an internal error, an image in memory
    Open,          // «Не удалось открыть файл»
    Read,          // «Не удалось прочитать файл»
    Write,         // «Не удалось записать файл»
    LoadPicture,   // «Не удалось загрузить рисунок»
    WritePicture,  // «Не удалось записать рисунок»
};

class Error : public std::exception
{
public:
    // «<verb> <path>: <reason>»; with Verb::None the reason alone. Paths and
    // reasons are UTF-8.
    Error(Verb verb, std::string path, std::string reason);
    // A reason with no file to it.
    explicit Error(std::string reason) : Error(Verb::None, {}, std::move(reason)) {}

    // «Внутренняя ошибка: <what>»: a broken contract between parts of the
    // program, never the user's input.
    static Error internal(std::string_view what);

    Verb verb() const noexcept { return mVerb; }
    const std::string &path() const noexcept { return mPath; }
    const std::string &reason() const noexcept { return mReason; }
    // The whole message, UTF-8.
    const std::string &message() const noexcept { return mMessage; }
    const char *what() const noexcept override { return mMessage.c_str(); }

private:
    Verb mVerb;
    std::string mPath;
    std::string mReason;
    std::string mMessage;
};

} // namespace mirolan::engine
