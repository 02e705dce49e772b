#pragma once

#include "engine/Error.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace mirolan {

// The engine's failure type as the Qt front ends make and show it: a message a
// user can read, in Russian, naming the file and the reason where there is
// one. Commands stop where it is thrown; the window's guard shows it. Made of
// implicitly shared Qt strings, it is copied without throwing.
class Error : public std::exception
{
public:
    explicit Error(QString message);
    // The engine's refusal, its words kept.
    explicit Error(const engine::Error &error);

    const QString &message() const noexcept { return mMessage; }
    const char *what() const noexcept override { return mUtf8.constData(); }

    // «<action> <path>: <reason>», the shape of every message about a file.
    static Error aboutFile(const QString &action, const QString &path, const QString &reason);

    // A file's name as messages show it: the system's separators, and every
    // control character escaped (a newline as \n), so that it stays one line.
    static QString shownName(const QString &path);

private:
    QString mMessage;
    QByteArray mUtf8;
};

} // namespace mirolan
