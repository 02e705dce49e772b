#pragma once

// The real main window as a window test drives it: made afresh for each test,
// with a folder of its own for the test's files, its actions found by object
// name and triggered through the modal-answer script.

#include "gui/Unit1.h"
#include "support/ModalAnswers.h"

#include <QtTest>

#include <QAction>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace fixtures {

// The main window's caption before any save, and the title of its boxes.
inline const QString AppCaption = QStringLiteral("Mirolan v1.0");

// A window's children found by object name. A missing one fails the running
// test, while the other tests go on; a stand-in, kept until clear(), keeps the
// rest of that test from dereferencing nothing.
class Children
{
public:
    template <class T>
    T *find(const QObject *window, const char *name)
    {
        if (auto *found = window->findChild<T *>(QString::fromLatin1(name)))
            return found;
        QTest::qFail(qPrintable(QStringLiteral("no %1 %2")
                                    .arg(QString::fromLatin1(T::staticMetaObject.className()),
                                         QString::fromLatin1(name))),
                     __FILE__, __LINE__);
        auto *standIn = new T;
        mStandIns.emplace_back(standIn);
        return standIn;
    }
    void clear() { mStandIns.clear(); }

private:
    std::vector<std::unique_ptr<QObject>> mStandIns;
};

class WindowTest
{
protected:
    // For a test's init(): a new folder and a new window, shown and exposed.
    // False when either could not be made.
    bool startWindow()
    {
        mDir.emplace();
        if (!mDir->isValid())
            return false;
        mWindow = std::make_unique<mirolan::gui::TForm1>();
        mWindow->show();
        return QTest::qWaitForWindowExposed(mWindow.get());
    }
    // For a test's cleanup(): the window goes, then its folder.
    void stopWindow()
    {
        mWindow.reset();
        mDir.reset();
    }

    QString path(const QString &name) const { return mDir->filePath(name); }
    QAction *action(const char *name) const
    {
        return mWindow->findChild<QAction *>(QString::fromLatin1(name));
    }
    // Triggers an action while `answers` handle its modal windows.
    QList<modal::Shown> run(const char *actionName, QList<modal::Answer> answers) const
    {
        return modal::run(mWindow.get(), QString::fromLatin1(actionName), std::move(answers));
    }
    void open(const QString &file) const { run("N4", {modal::chooseFile(file)}); }

    std::optional<QTemporaryDir> mDir;
    std::unique_ptr<mirolan::gui::TForm1> mWindow;
};

} // namespace fixtures
