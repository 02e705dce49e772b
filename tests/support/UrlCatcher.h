#pragma once

// Stands in for the system's "open" of one kind of address while it lives.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// Records each address of `scheme` the program asks the system to open, and
// opens none; the system's own handler is back once it is gone.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    explicit UrlCatcher(const QString &scheme) : mScheme(scheme)
    {
        QDesktopServices::setUrlHandler(mScheme, this, "open");
    }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(mScheme); }
    UrlCatcher(const UrlCatcher &) = delete;
    UrlCatcher &operator=(const UrlCatcher &) = delete;

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }

private:
    QString mScheme;
};
