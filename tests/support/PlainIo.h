#pragma once

// The tests' side of the io library's plain types: Qt's names and bytes to
// and from the system's bytes that io takes.

#include "engine/Codec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <span>
#include <string>

namespace fixtures {

// A name as io takes it, as QFile passes it to the system.
inline std::string local(const QString &name)
{
    return QFile::encodeName(name).toStdString();
}

inline std::span<const mirolan::engine::Byte> bytesOf(QByteArrayView bytes)
{
    return {reinterpret_cast<const mirolan::engine::Byte *>(bytes.data()), std::size_t(bytes.size())};
}

inline QByteArray qBytes(std::span<const mirolan::engine::Byte> bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())};
}

} // namespace fixtures
