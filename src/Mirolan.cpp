// Mirolan: the editor of the ten digit glyphs of a firmware font.

#include "gui/Application.h"
#include "gui/CommandLine.h"
#include "gui/Unit1.h"
#include "io/Platform.h"

#include <QApplication>

#include <memory>
#include <optional>

int main(int argc, char *argv[])
{
    // --help and --version are answered before a display is needed.
    if (const std::optional<int> answered = mirolan::gui::answerWithoutDisplay(argc, argv))
        return *answered;

    // Without a display, one line says so, instead of Qt's abort.
    if (const std::optional<int> refused = mirolan::gui::refuseWithoutDisplay(argc, argv))
        return *refused;

    // A save ended by a signal leaves no copy behind; one that has replaced
    // its file finishes first.
    mirolan::io::platform::removeCopiesOnSignals(mirolan::io::platform::OnceReplaced::EndAfterTheSave);
    const std::unique_ptr<QApplication> application = mirolan::gui::makeApplication(argc, argv);
    mirolan::gui::setUpApplication(*application);
    const mirolan::gui::StartRequest request = mirolan::gui::readCommandLine(QApplication::arguments());
    if (request.exitCode)
        return *request.exitCode;

    const auto Form1 = mirolan::gui::makeForms();
    Form1->show();
    if (!request.file.isEmpty())
        Form1->openLater(request.file);
    return QApplication::exec();
}
