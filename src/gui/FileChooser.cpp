#include "gui/FileChooser.h"

#include "core/ImageView.h"
#include "gui/FileName.h"
#include "io/Picture.h"

#include <QApplication>
#include <QCompleter>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPixmap>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWindow>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

namespace {

// The detail view's sizes and dates in the program's locale. Qt's file model
// writes them in the system's (English on a C locale: "9.00 MiB",
// "20 Dec 2026"), which the default locale does not reach.
class LocalFileDetails : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    enum Column { Size = 1, Type = 2, Modified = 3 };

    static QString folderText() { return u"Папка"_s; }

    static QString sizeText(qint64 bytes)
    {
        const QLocale locale;
        if (bytes < 1024)
            return locale.toString(bytes) + u" Б"_s;
        return locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    }

    static QString dateText(const QDateTime &when) { return QLocale().toString(when, QLocale::ShortFormat); }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto *files = qobject_cast<const QFileSystemModel *>(index.model());
        if (!files)
            return;
        if (index.column() == Size && !files->isDir(index))
            option->text = sizeText(files->size(index));
        else if (index.column() == Type && files->isDir(index))
            option->text = folderText();
        else if (index.column() == Modified)
            option->text = dateText(files->lastModified(index));
    }
};

// Room for the sidebar's names and for the detail columns' widest texts, so
// that none of them is cut short; the dialog grows by what they take.
void makeRoom(QFileDialog *dialog)
{
    int grown = 0;
    auto *details = dialog->findChild<QTreeView *>(u"treeView"_s);
    if (details) {
        details->setItemDelegate(new LocalFileDetails(details));
        const QFontMetrics metrics(details->font());
        const int padding = 2 * metrics.averageCharWidth() + 8;
        QHeaderView *header = details->header();
        const auto fit = [&](int column, const QString &widest) {
            const int wanted = metrics.horizontalAdvance(widest) + padding;
            if (header->sectionSize(column) < wanted) {
                grown += wanted - header->sectionSize(column);
                header->resizeSection(column, wanted);
            }
        };
        fit(LocalFileDetails::Size, LocalFileDetails::sizeText(qint64(1023) << 30));
        // The types the model names by the file names' endings, in the
        // program's language: a picture's «Изображение Windows BMP» is the
        // widest of what these dialogs show.
        const QMimeDatabase types;
        QString widestType = u"Текстовый документ"_s;
        for (const QString &name : {u"a.bmp"_s, u"a.bin"_s, u"a.txt"_s}) {
            const QString type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
            if (metrics.horizontalAdvance(type) > metrics.horizontalAdvance(widestType))
                widestType = type;
        }
        fit(LocalFileDetails::Type, widestType);
        fit(LocalFileDetails::Modified,
            LocalFileDetails::dateText(QDateTime(QDate(2028, 12, 28), QTime(23, 58))));
        // The names take what is left, instead of pushing the dates out of view.
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    auto *sidebar = dialog->findChild<QListView *>(u"sidebar"_s);
    auto *splitter = dialog->findChild<QSplitter *>(u"splitter"_s);
    if (sidebar && splitter && splitter->count() == 2) {
        const int wanted = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + 8;
        QList<int> sizes = splitter->sizes();
        if (sizes.size() == 2 && sizes[0] < wanted) {
            grown += wanted - sizes[0];
            sizes[0] = wanted;
            splitter->setSizes(sizes);
        }
    }
    dialog->resize(dialog->width() + grown, dialog->height());
}

// A press outside the list of name suggestions closes the list and goes on to
// what was pressed, the dialog's Открыть or Сохранить among them. Qt's
// completer takes such a press for closing the list alone, and the user had
// to click again.
class PressThroughSuggestions : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *list = qobject_cast<QWidget *>(watched);
        if (!list || event->type() != QEvent::MouseButtonPress)
            return false;
        const auto *press = static_cast<QMouseEvent *>(event);
        const QPointF global = press->globalPosition();
        if (list->rect().contains(list->mapFromGlobal(global).toPoint()))
            return false;
        list->hide();
        // To the window, as the window system would have sent it had there
        // been no list, once the list is gone: the press and the release
        // that follows it then reach the same widget.
        QWidget *target = QApplication::widgetAt(global.toPoint());
        QWindow *window = target ? target->window()->windowHandle() : nullptr;
        if (!window || target->window() == list)
            return true;
        const QPointF local = window->mapFromGlobal(global);
        QCoreApplication::postEvent(window,
                                    new QMouseEvent(QEvent::MouseButtonPress, local, local, global,
                                                    press->button(), press->buttons(), press->modifiers()));
        return true;
    }
};

// The picture dialogs show the selected picture beside the file list.
void addPreview(QFileDialog *dialog)
{
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    if (!grid)
        return;
    auto *preview = new QLabel(dialog);
    preview->setObjectName(u"preview"_s);
    preview->setFixedSize(200, 140);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    preview->setWordWrap(true);
    const int column = grid->columnCount();
    grid->addWidget(preview, 0, column, grid->rowCount(), 1);
    // Extra width goes to the file list, the second column, not to the preview.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(column, 0);
    // The dialog grows by the preview instead of squeezing the file list.
    dialog->resize(dialog->width() + preview->width() + grid->horizontalSpacing(), dialog->height());

    // The picture as import would load it, through the same checks: a file
    // import refuses shows nothing, and no other reader is ever asked.
    QObject::connect(dialog, &QFileDialog::currentChanged, preview, [preview](const QString &path) {
        preview->clear();
        preview->setToolTip({});
        if (!QFileInfo(path).isFile())
            return;
        QImage image;
        try {
            image = imageView(io::loadPicture(localName(path))).copy();
        } catch (const engine::Error &error) {
            preview->setText(u"Нет изображения"_s);
            preview->setToolTip(messageOf(error));
            return;
        }
        const QSize size = image.size();
        const QSize room = preview->contentsRect().size() - QSize(4, 20);
        if (size.width() > room.width() || size.height() > room.height())
            image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        preview->setPixmap(QPixmap::fromImage(image));
        preview->setToolTip(u"%1 × %2"_s.arg(size.width()).arg(size.height()));
    });
}

} // namespace

FileChooser::FileChooser(QWidget *owner, const QString &name, const QString &title, const QString &filter,
                         QFileDialog::AcceptMode mode, bool preview)
    : mOwner(owner), mName(name), mTitle(title), mFilter(filter), mMode(mode), mPreview(preview)
{}

QFileDialog *FileChooser::make() const
{
    auto *dialog = new QFileDialog(mOwner, mTitle, QString(), mFilter);
    dialog->setObjectName(mName);
    // Qt's own dialog everywhere, so that it reads in Russian like the rest of
    // the program and can take a preview.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mMode);
    if (mMode == QFileDialog::AcceptOpen) {
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        // Save As and export replace the chosen file without a question of their own.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (!mViewState.isEmpty())
        dialog->restoreState(mViewState);
    if (!mFolder.isEmpty())
        dialog->setDirectory(mFolder);
    if (!mLastName.isEmpty())
        dialog->selectFile(mLastName);
    makeRoom(dialog);
    if (auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s); edit && edit->completer()) {
        if (QAbstractItemView *list = edit->completer()->popup()) {
            list->installEventFilter(new PressThroughSuggestions(list));
            // A folder's name typed and confirmed moves the dialog into the
            // folder. The suggestions for that name go, and stay gone until
            // the next key: Qt's completer would bring them back once the
            // folder's listing has loaded, over the dialog's lower fields.
            QCompleter *completer = edit->completer();
            if (auto *files = dialog->findChild<QFileSystemModel *>())
                QObject::connect(files, &QFileSystemModel::rootPathChanged, list, [list, completer] {
                    list->hide();
                    completer->setCompletionPrefix({});
                }, Qt::QueuedConnection);
        }
    }
    if (mPreview)
        addPreview(dialog);
    if (mSize.isValid())
        dialog->resize(mSize);
    return dialog;
}

QString FileChooser::choose()
{
    const std::unique_ptr<QFileDialog> dialog(make());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    mViewState = dialog->saveState();
    mSize = dialog->size();
    mFolder = dialog->directory().absolutePath();
    const QStringList chosen = dialog->selectedFiles();
    if (!accepted || chosen.isEmpty())
        return {};
    const QFileInfo file(chosen.constFirst());
    mFolder = file.absolutePath();
    mLastName = file.fileName();
    return chosen.constFirst();
}

} // namespace mirolan::gui
