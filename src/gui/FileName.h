#pragma once

// File names between Qt and the io library: io takes the system's bytes, as
// QFile itself passes them to the system.

#include <QFile>
#include <QString>

#include <string>

namespace mirolan::gui {

inline std::string localName(const QString &name)
{
    return QFile::encodeName(name).toStdString();
}

inline QString fromLocalName(const std::string &name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

} // namespace mirolan::gui
