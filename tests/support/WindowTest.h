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

namespace fixtures {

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
