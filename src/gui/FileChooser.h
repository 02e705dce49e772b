#pragma once

// A file dialog of the window, made for each showing and deleted when it
// closes, as Qt's own QFileDialog::getOpenFileName does. What a user expects it
// to keep, the folder, the last name, the dialog's own view and its size, is
// kept here between showings.
//
// A dialog kept hidden between showings would keep its name completer, whose
// list of suggestions is a window of its own: when Return confirms a typed
// name, Qt's completer hides that list only if the name field has already lost
// the focus, which on a real X server comes later, from the window manager.
// The list then stayed on screen over the main window, taking the next click
// and every shortcut until Escape. Deleted with its dialog, it cannot.

#include <QByteArray>
#include <QFileDialog>
#include <QString>

namespace mirolan::gui {

class FileChooser
{
public:
    // A dialog named `name` (its objectName) with `title` and one `filter`;
    // a save dialog replaces the chosen file without a question of its own.
    // With `preview`, the selected picture shows beside the file list.
    FileChooser(QWidget *owner, const QString &name, const QString &title, const QString &filter,
                QFileDialog::AcceptMode mode, bool preview);

    // Shows the dialog modally over the owner, in the folder and with the name
    // of its last showing, and returns the file chosen, or an empty string
    // when it was cancelled.
    QString choose();

private:
    QFileDialog *make() const;

    QWidget *mOwner;
    QString mName;
    QString mTitle;
    QString mFilter;
    QFileDialog::AcceptMode mMode;
    bool mPreview;

    QByteArray mViewState;  // the dialog's history, view mode and column widths
    QSize mSize;            // as the user left it
    QString mFolder;
    QString mLastName;      // file name only, offered again in mFolder
};

} // namespace mirolan::gui
