#include "gui/Translation.h"

#include "engine/Messages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>
#include <string_view>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

namespace {

// Qt's command-line parser in the words mirolan-cli says too, whether the
// system has Qt's own Russian or not: its help's headings and its refusals
// (the editor drops the full stop a refusal ends with).
class CommandLineWords : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *source, const char * /*disambiguation*/,
                      int /*n*/) const override
    {
        namespace usage = engine::usage;
        static constexpr std::pair<const char *, std::string_view> Words[] = {
            {"Usage: %1", usage::Usage},
            {"[options]", usage::OptionsPlace},
            {"Options:", usage::OptionsHeading},
            {"Arguments:", usage::ArgumentsHeading},
            {"Displays help on commandline options.", usage::HelpDescription},
            {"Displays version information.", usage::VersionDescription},
            {"Unknown option '%1'.", usage::UnknownOption},
            {"Unknown options: %1.", usage::UnknownOptions},
            {"Unexpected value after '%1'.", usage::UnexpectedValue},
            {"Missing value after '%1'.", usage::MissingValue},
        };
        if (!context || !source || std::strcmp(context, "QCommandLineParser") != 0)
            return {};
        for (const auto &[english, russian] : Words) {
            if (std::strcmp(source, english) == 0)
                return QString::fromUtf8(russian.data(), qsizetype(russian.size()));
        }
        return {};
    }
};

} // namespace

void useRussian(QCoreApplication &application)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);

    auto *qtWords = new QTranslator(&application);
    if (qtWords->load(russian, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtWords);
    else
        delete qtWords;  // nothing to translate with: Qt's words stay English
    // Installed last, asked first.
    QCoreApplication::installTranslator(new CommandLineWords(&application));
}

} // namespace mirolan::gui
