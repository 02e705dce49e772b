#pragma once

// The program speaks Russian whatever language the system speaks: the editor
// and mirolan-cli alike, Qt's own words included.

class QCoreApplication;

namespace mirolan::gui {

// Installs Qt's Russian translation ("Да", "Нет", the file and font dialogs)
// into `application`, when the system has it, the command-line parser's words
// as mirolan-cli says them (the engine's) in any case, and
// makes Russian the default locale, so that numbers, sizes and dates that Qt
// writes read in Russian too. Reading the translation from the system's Qt
// translation folder is why this lives with the windows and not in the core.
void useRussian(QCoreApplication &application);

} // namespace mirolan::gui
