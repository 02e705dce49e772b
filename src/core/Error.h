#pragma once

#include <QString>

#include <exception>

namespace mirolan {

// The one failure type of the program: a message a user can read, in Russian,
// naming the file and the reason where there is one. Commands stop where it is
// thrown; the window's guard shows it.
class Error : public std::exception
{
public:
    explicit Error(QString message);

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
