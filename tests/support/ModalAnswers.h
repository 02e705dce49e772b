#pragma once

// Answers to the modal windows a command of the real window opens: a script
// answers them in order and records what each showed. A window nobody
// expected, or one that its answer left open, is turned down, so a test fails
// instead of hanging.

#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <source_location>

namespace modal {

// What a modal window showed when it came.
struct Shown
{
    QPointer<QWidget> window;  // null once the window is gone, as a message box soon is
    QString objectName;
    bool fileDialog = false;
    QString title;
    QFont font;
    // A message box's:
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

using Answer = std::function<void(QWidget *)>;

// Closes a window the way a user who wants nothing done would.
inline void turnDown(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    else
        window->close();
}

// While it lives, answers each modal window that opens with the next of its
// answers and records it. Windows beyond the answers are faults, or with
// `Others::TurnedDown` just turned down (for commands whose windows do not matter).
class Script : public QObject
{
public:
    enum class Others { AreFaults, TurnedDown };

    explicit Script(QList<Answer> answers, Others others = Others::AreFaults)
        : mAnswers(std::move(answers)), mOthers(others)
    {
        mTimer.setInterval(10);
        connect(&mTimer, &QTimer::timeout, this, &Script::poll);
        mTimer.start();
    }

    const QList<Shown> &shown() const { return mShown; }

    // Empty when every window came as expected, took its answer and went, and
    // no answer is left over; otherwise what went wrong.
    QString faults() const
    {
        QStringList all = mFaults;
        if (!mAnswers.isEmpty())
            all << QStringLiteral("%1 answer(s) left for windows that never came").arg(mAnswers.size());
        return all.join(QStringLiteral("; "));
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // An answer that waits lets events run, this timer's among them: the
        // window it is answering is not judged before the answer is done.
        if (!modal || modal == mAnswering)
            return;

        // Qt's own overwrite question of a save dialog belongs to its answer.
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box && qobject_cast<QFileDialog *>(box->parentWidget())) {
            box->button(QMessageBox::Yes)->click();
            return;
        }

        Shown record;
        record.window = modal;
        record.objectName = modal->objectName();
        record.fileDialog = qobject_cast<QFileDialog *>(modal) != nullptr;
        record.title = modal->windowTitle();
        record.font = modal->font();
        if (box) {
            record.text = box->text();
            record.icon = box->icon();
            record.buttons = box->standardButtons();
        }
        mShown.append(record);

        if (mAnswers.isEmpty()) {
            if (mOthers == Others::AreFaults)
                mFaults << QStringLiteral("unexpected: ") + describe(modal);
            turnDown(modal);
            return;
        }
        give(modal, mAnswers.takeFirst());
    }

    // Answers `window`. An answer closes its window, at once or through the
    // events it posted; a window still up once those are handled would wait
    // for an answer that never comes, and is turned down.
    void give(QWidget *window, const Answer &answer)
    {
        const QPointer<QWidget> answered = window;
        const QPointer<QWidget> outer = mAnswering;
        mAnswering = window;
        answer(window);
        mAnswering = outer;
        QCoreApplication::sendPostedEvents();
        if (answered && answered->isVisible() && answered == QApplication::activeModalWidget()) {
            mFaults << QStringLiteral("left open by its answer: ") + describe(answered);
            turnDown(answered);
        }
    }

    static QString describe(const QWidget *window)
    {
        QString what = QString::fromLatin1(window->metaObject()->className()) + u' ' + window->objectName()
                       + QStringLiteral(" «") + window->windowTitle() + QStringLiteral("»");
        if (auto *box = qobject_cast<const QMessageBox *>(window))
            what += u' ' + box->text();
        return what;
    }

    QList<Answer> mAnswers;
    Others mOthers;
    QList<Shown> mShown;
    QStringList mFaults;
    QTimer mTimer;
    QPointer<QWidget> mAnswering;  // the window whose answer is running
};

// Triggers `command` while `answers` answer its windows in order, and returns
// what they showed; any fault of the script fails the running test.
inline QList<Shown> run(QAction *command, QList<Answer> answers,
                        std::source_location where = std::source_location::current())
{
    if (!command) {
        QTest::qFail("no action to trigger", where.file_name(), int(where.line()));
        return {};
    }
    Script script(std::move(answers));
    command->trigger();
    if (const QString faults = script.faults(); !faults.isEmpty())
        QTest::qFail(qPrintable(command->objectName() + QStringLiteral(": ") + faults), where.file_name(),
                     int(where.line()));
    return script.shown();
}

// Triggers the action named `actionName` of `window`, as run() does; a window
// without such an action fails the test.
inline QList<Shown> run(const QWidget *window, const QString &actionName, QList<Answer> answers,
                        std::source_location where = std::source_location::current())
{
    QAction *command = window->findChild<QAction *>(actionName);
    if (!command) {
        QTest::qFail(qPrintable(QStringLiteral("no action ") + actionName), where.file_name(),
                     int(where.line()));
        return {};
    }
    return run(command, std::move(answers), where);
}

// An answer for windows of type T only; another window fails the test and is
// left for the script to close.
template <class T>
Answer as(std::function<void(T *)> answer)
{
    return [answer = std::move(answer)](QWidget *window) {
        auto *typed = qobject_cast<T *>(window);
        QVERIFY2(typed, qPrintable(QStringLiteral("expected a %1, came a %2")
                                       .arg(QString::fromLatin1(T::staticMetaObject.className()),
                                            QString::fromLatin1(window->metaObject()->className()))));
        answer(typed);
    };
}

// Types `path` into a file dialog's name and presses Return, as a user does.
inline Answer chooseFile(const QString &path)
{
    return as<QFileDialog>([path](QFileDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        // Typed into the name field of the active dialog, as a user types: with
        // the focus there, the dialog drops the name it offered for the one typed.
        dialog->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == dialog);
        edit->setFocus();
        QVERIFY(edit->hasFocus());
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

inline Answer chooseFont(const QFont &font)
{
    return as<QFontDialog>([font](QFontDialog *dialog) {
        dialog->setCurrentFont(font);
        dialog->accept();
    });
}

inline Answer accept()
{
    return as<QDialog>([](QDialog *dialog) { dialog->accept(); });
}

inline Answer cancel()
{
    return as<QDialog>([](QDialog *dialog) { dialog->reject(); });
}

inline Answer press(QMessageBox::StandardButton which)
{
    return as<QMessageBox>([which](QMessageBox *box) {
        QVERIFY(box->button(which));
        box->button(which)->click();
    });
}

// Clicks the first button of a message box that only informs.
inline Answer acknowledge()
{
    return as<QMessageBox>([](QMessageBox *box) {
        QVERIFY(!box->buttons().isEmpty());
        box->buttons().constFirst()->click();
    });
}

} // namespace modal
