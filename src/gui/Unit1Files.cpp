// The file commands of the main window: Open, Save and Save As. The bytes are
// the io library's business; here is only which file each command touches and
// what the window shows before and after.

#include "gui/Unit1.h"

#include "engine/Codec.h"
#include "engine/Layout.h"
#include "gui/FileName.h"
#include "gui/Placement.h"
#include "io/FileIo.h"
#include "io/Firmware.h"
#include "io/Identity.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>
#include <utility>

using namespace mirolan;

namespace mirolan::gui {

void TForm1::N4Click()
{
    if (!saveChangesFirst())
        return;
    const QString name = OD.choose();
    if (!name.isEmpty())
        FindTextBMP(name);
}

void TForm1::FindTextBMP(const QString &name)
{
    mDocument.hideNudges();
    // If the file cannot be read this throws before anything else changes:
    // the strip, the view and the enabling state stay as they were. Only a
    // file that opened becomes the one Save writes; a failed Open must not
    // send the old strip into the file that could not be read.
    const engine::Block block = io::readFontBlock(localName(name));
    mDocument.open(name.toStdString(), block);
    Enable();
    const engine::FirmwareIdentity identity = io::blockIdentity(block);
    showIdentity(identity.looksLikeFirmware(), QString::fromStdString(identity.statusText()));
}

void TForm1::showIdentity(bool looksLikeFirmware, const QString &why)
{
    spPanel0->setText(looksLikeFirmware ? QStringLiteral("Только для прошивки C2") : why);
    // The panel's width is fixed and the reason longer: whole in its tip.
    spPanel0->setToolTip(looksLikeFirmware ? QString() : why);
}

namespace {

// Runs a command once the window manager has had its word on a window, as
// each of its notices comes: exposure, a move, a size, the focus. One that
// never comes is given up after a few seconds.
class WhenPlaced : public QObject
{
public:
    WhenPlaced(TForm1 *form, std::function<void()> command)
        : QObject(form), mForm(form), mCommand(std::move(command))
    {
        QWindow *window = form->windowHandle();
        window->installEventFilter(this);
        connect(window, &QWindow::activeChanged, this, &WhenPlaced::check, Qt::QueuedConnection);
        QTimer::singleShot(5000, this, [this] { run(); });
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
            // Once the window has taken the notice in.
            QMetaObject::invokeMethod(this, &WhenPlaced::check, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void check()
    {
        if (mForm->placedByWindowManager())
            run();
    }
    void run()
    {
        // Once: the command may show a box and wait in it while further
        // notices come.
        if (mDone)
            return;
        mDone = true;
        mForm->windowHandle()->removeEventFilter(this);
        deleteLater();
        mCommand();
    }

    TForm1 *mForm;
    std::function<void()> mCommand;
    bool mDone = false;
};

} // namespace

void TForm1::openLater(const QString &name)
{
    // Not inside the event that asked for it: a drop's source waits until the
    // drop returns, and a question or an error box must not hold it up.
    QMetaObject::invokeMethod(this, [this, name] { openWhenPlaced(name); }, Qt::QueuedConnection);
}

bool TForm1::placedByWindowManager() const
{
    return windowHandle() && windowHandle()->isExposed() && (isActiveWindow() || !frameOf(this).isNull());
}

void TForm1::openWhenPlaced(const QString &name)
{
    // A file named on the command line comes before the window manager has
    // placed the window. It opens once the window manager has had its word:
    // the window exposed and framed, or focused where there are no frames.
    // Boxes follow the window wherever it is placed after that. A window
    // that does not come within a few seconds (started minimised, say) is
    // not waited for.
    const auto open = [this, name] {
        guarded([&] {
            if (saveChangesFirst())
                FindTextBMP(name);
        });
    };
    if (!isVisible() || placedByWindowManager()) {
        open();
        return;
    }
    new WhenPlaced(this, open);
}

namespace {

bool isPicture(const QString &name)
{
    return name.endsWith(u".bmp", Qt::CaseInsensitive);
}

} // namespace

QString TForm1::droppedFile(const QDropEvent &event) const
{
    const QMimeData *data = event.mimeData();
    if (!data || !data->hasUrls())
        return {};
    // One file at a time: of several, which one is meant is anybody's guess.
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return {};
    QString name = urls.constFirst().toLocalFile();
    // A picture goes into the strip, which is there only in the editing state.
    if (isPicture(name) && !imp2->isEnabled())
        return {};
    return name;
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(*event).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QString name = droppedFile(*event);
    if (name.isEmpty())
        return;
    event->acceptProposedAction();
    if (!isPicture(name)) {
        openLater(name);
        return;
    }
    QMetaObject::invokeMethod(this, [this, name] { guarded([&] { importPicture(name); }); },
                              Qt::QueuedConnection);
}

void TForm1::N5Click()
{
    // Ask about exactly the file that is written. The buttons are named here
    // so they read in Russian whatever language the system speaks.
    QMessageBox question(QMessageBox::Information, QStringLiteral("Сохранить"),
                         QStringLiteral("Сохранить в ") + QDir::toNativeSeparators(currentFile()),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    question.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    question.setDefaultButton(QMessageBox::Yes);
    centreWhenShown(&question, this);
    if (question.exec() == QMessageBox::Yes)
        SaveFile(currentFile());
}

void TForm1::N6Click()
{
    const QString chosen = sd.choose();
    if (chosen.isEmpty())
        return;
    // The current file stays what it was: a later Save writes the file opened.
    SaveFile(fromLocalName(io::withSuffix(localName(chosen), "bin")));
}

namespace {

// Whether the glyphs may go into `name`, an existing file that does not look
// like the C2 firmware: a block written into another firmware, or into any
// other file, can ruin a device. Нет, the default, leaves the file as it is.
bool writeIntoUnlikeFirmware(QWidget *owner, const QString &name, const engine::FirmwareIdentity &identity)
{
    QMessageBox question(
        QMessageBox::Warning, TForm1::applicationTitle(),
        QString::fromStdString(identity.question(QDir::toNativeSeparators(name).toStdString())),
        QMessageBox::Yes | QMessageBox::No, owner);
    question.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    question.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    question.setDefaultButton(QMessageBox::No);
    centreWhenShown(&question, owner);
    return question.exec() == QMessageBox::Yes;
}

} // namespace

void TForm1::SaveFile(const QString &name)
{
    // Into an existing file, only where it looks like the firmware, or the
    // user says so; a new file is a copy of the one opened, and one that ends
    // before the block is refused by the save itself.
    if (const std::optional<engine::FirmwareIdentity> identity = io::firmwareIdentity(localName(name));
        identity && !identity->looksLikeFirmware() && identity->fileSize >= engine::FontBlockOffset
        && !writeIntoUnlikeFirmware(this, name, *identity))
        return;
    // A file written and checked whose folder could not be synced after it
    // holds the glyphs all the same: the window says so, then warns.
    std::optional<QString> warning;
    try {
        io::saveFirmware(localName(name), mDocument.strip(), localName(currentFile()));
    } catch (const io::WrittenUnconfirmed &unconfirmed) {
        warning = QString::fromStdString(unconfirmed.message());
    }
    // The caption names the file only once it really holds the glyphs.
    setWindowTitle(QDir::toNativeSeparators(name));
    // Saved into another file, the glyphs are still unsaved in the current one.
    // Its width bytes are written too, so now it looks like the firmware.
    if (QFileInfo(name) == QFileInfo(currentFile())) {
        mDocument.markSaved();
        showIdentity(true);
    }
    if (warning)
        QMessageBox::warning(this, applicationTitle(), *warning);
}

} // namespace mirolan::gui
