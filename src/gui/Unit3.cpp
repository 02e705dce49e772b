#include "gui/Unit3.h"

#include "gui/FitText.h"
#include "gui/HyperLinkLabel.h"
#include "gui/Pictures.h"
#include "gui/Placement.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextOption>

namespace mirolan::gui {

namespace {

const QString SiteAddress = QStringLiteral("www.example.org");
const QString MailAddress = QStringLiteral("info@example.org");

// Eight lines, one a line of the memo.
const QString Disclaimer = QStringLiteral("Программа распространяется\n"
                                          "«как есть», без каких-либо\n"
                                          "гарантий. Перед записью\n"
                                          "сохраните копию прошивки.\n"
                                          "Автор не отвечает за вред,\n"
                                          "причинённый устройству\n"
                                          "изменённой прошивкой.\n"
                                          "Используйте на свой риск.");

} // namespace

TForm3::TForm3(QWidget *parent)
    // A dialog's frame, the buttons given here and no others: minimised, the
    // modal box would hide the whole program where there is no task bar.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("О программе"));
    setFont(formFont());
    setFixedSize(256, 239);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(5, 5, 32, 32);
    Image1->setAccessibleName(QStringLiteral("Значок Mirolan"));

    Label1 = new QLabel(QStringLiteral("Mirolan"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(80, 5, 120, 32);
    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    title.setPixelSize(27);
    Label1->setFont(title);

    Label2 = new QLabel(QStringLiteral("version 1.0"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(192, 32, 52, 13);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(5, 48, 244, 113);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The eight lines fit; a larger system font gets a scroll bar, not lost lines.
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    Memo1->document()->setDocumentMargin(2);  // eight lines of 8 points fill it
    Memo1->setPlainText(Disclaimer);
    Memo1->setAccessibleName(QStringLiteral("Отказ от гарантий"));
    Memo1->verticalScrollBar()->setAccessibleName(QStringLiteral("Прокрутка текста"));
    QPalette memo = Memo1->palette();
    memo.setColor(QPalette::Base, memo.color(QPalette::Window));
    Memo1->setPalette(memo);

    SiteLabel = new HyperLinkLabel(SiteAddress, QUrl(QStringLiteral("http://") + SiteAddress), this);
    SiteLabel->setObjectName(QStringLiteral("SiteLabel"));
    SiteLabel->setGeometry(72, 168, 113, 13);
    SiteLabel->setAlignment(Qt::AlignCenter);
    SiteLabel->setToolTip(QStringLiteral("Internet sait"));

    MailLabel = new HyperLinkLabel(MailAddress, QUrl(QStringLiteral("mailto:") + MailAddress), this);
    MailLabel->setObjectName(QStringLiteral("MailLabel"));
    MailLabel->setGeometry(77, 184, 99, 13);
    MailLabel->setToolTip(QStringLiteral("E-mail"));

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(90, 208, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);

    // Placed each time it shows, whatever QDialog would do and wherever the
    // box was left: its frame's centre on the main window's. Before the first
    // showing the window manager has not framed the box, and QDialog's guess
    // at its frame put it about a title bar too high; the main window's frame
    // is the better guess, the same window manager draws both.
    if (parent)
        centreWhenShown(this, parent);
}

void TForm3::showCentred()
{
    exec();
}

void TForm3::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Some window managers (openbox among them) offer to minimise any dialog,
    // and take the main window along with the modal box: without a task bar
    // there would be no way back. The box comes straight back, and the main
    // window with it.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        QMetaObject::invokeMethod(this, [this] {
            // Only a box still up and still minimised: closed in the
            // meantime, or brought back by an earlier notice of the same
            // minimising, it must not be shown again outside its exec().
            if (!isVisible() || !isMinimized())
                return;
            if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
                owner->showNormal();
            showNormal();
            activateWindow();
        }, Qt::QueuedConnection);
    }
}

void TForm3::showEvent(QShowEvent *event)
{
    if (Image1->pixmap().isNull())
        Image1->setPixmap(builtInIcon(QStringLiteral(":/icons/Mirolan")).pixmap(32, 32));
    Label2->setFont(fittedFont(font(), Label2->text(), Label2->contentsRect().width()));
    QDialog::showEvent(event);
}

void TForm3::Button1Click()
{
    accept();
}

} // namespace mirolan::gui
