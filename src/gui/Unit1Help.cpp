// The Help and About commands of the main window: the help file in the
// desktop's viewer or a window of the program's own, and the About box.

#include "gui/Unit1.h"

#include "gui/FileName.h"
#include "gui/Placement.h"
#include "gui/Unit3.h"
#include "io/FileIo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

void TForm1::N9Click()
{
    // The Help.txt beside the program (the build tree's) or else the
    // installed one; nothing to show and nothing to say when neither is there.
    QString help = QDir(QCoreApplication::applicationDirPath()).filePath(u"Help.txt"_s);
    if (!QFileInfo(help).isFile())
        help = QStringLiteral(MIROLAN_DATA_DIR "/Help.txt");
    if (!QFileInfo(help).isFile())
        return;
    // The desktop's viewer through xdg-open, whose exit status tells whether
    // one took the file (QDesktopServices calls it a success as soon as
    // xdg-open starts); where xdg-open is missing or fails, the text shows in
    // a window of ours. Waited for without holding up the editor.
    auto *opener = new QProcess(this);
    connect(opener, &QProcess::finished, this, [this, opener, help](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            showHelpText(help);
    });
    connect(opener, &QProcess::errorOccurred, this, [this, opener, help](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        showHelpText(help);
    });
    opener->start(u"xdg-open"_s, {help});
}

void TForm1::showHelpText(const QString &path)
{
    const io::Bytes bytes = io::readWholeFile(localName(path));
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    if (!mHelpText) {
        // A window of its own, not a modal dialog: the help can stay open
        // beside the editor. A child of the main window, closed with it.
        mHelpText = new QPlainTextEdit(this);
        mHelpText->setObjectName(u"HelpText"_s);
        mHelpText->setWindowFlag(Qt::Window);
        mHelpText->setWindowTitle(u"Справка"_s);
        mHelpText->setReadOnly(true);
        mHelpText->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The file lines its paragraphs up with spaces.
        mHelpText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // Escape closes it, as it does a dialog.
        auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), mHelpText);
        close->setContext(Qt::WindowShortcut);
        connect(close, &QShortcut::activated, mHelpText, &QWidget::close);
    }
    // Read again each time: the file may have changed since.
    if (mHelpText->toPlainText() != text) {
        mHelpText->setPlainText(text);
        // Room for the widest line and 36 of them, within the screen.
        const QFontMetrics metrics(mHelpText->font());
        int widest = 0;
        for (const QStringView line : QStringView(text).split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
        const int margins = 2 * (mHelpText->frameWidth() + qCeil(mHelpText->document()->documentMargin()))
                            + mHelpText->verticalScrollBar()->sizeHint().width() + metrics.averageCharWidth();
        mHelpText->resize(widest + margins, metrics.lineSpacing() * 36);
    }
    // Opened, it comes centred on the window, whole on the screen; already
    // open, it stays where the user has it.
    if (!mHelpText->isVisible())
        centreWithinScreen(mHelpText, this);
    mHelpText->show();
    mHelpText->raise();
    mHelpText->activateWindow();
}

void TForm1::N10Click()
{
    if (mAbout)
        mAbout->showCentred();
}

} // namespace mirolan::gui
