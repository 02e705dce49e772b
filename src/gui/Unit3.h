#pragma once

// The About box: the program's name, version, a disclaimer and two links.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace mirolan::gui {

class HyperLinkLabel;

class TForm3 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm3(QWidget *parent = nullptr);

    // Shows the box modally, centred over its parent window wherever that is.
    void showCentred();

public slots:
    void Button1Click();

protected:
    // Draws the picture and fits the version line into its fixed width once
    // the box is first shown, not at start-up: rendering and narrowing a font
    // cost time the main window's first frame does not need.
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    HyperLinkLabel *SiteLabel = nullptr;
    HyperLinkLabel *MailLabel = nullptr;
    QPushButton *Button1 = nullptr;
};

} // namespace mirolan::gui
