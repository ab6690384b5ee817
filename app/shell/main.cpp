#include "acquisition/streammemory.h"
#include "shell/mainwindow.h"
#include "shell/translationdirs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <cstring>

namespace {

void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Sonivar"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(TAVRIX_ORG_DOMAIN));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.2"));
}

// --help and --version print and leave without a display, as over ssh.
bool onlyPrints(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char *opt : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], opt) == 0)
                return true;
        }
    }
    return false;
}

// Parses the command line; --help and --version print and exit here. The
// texts come in the language the user chose in the program, else the system's.
void processCommandLine(QCoreApplication &app, bool lenient)
{
    QTranslator translator;
    const QString lang = QSettings().value(QStringLiteral("lang")).toString();
    TavrixStudio::loadTranslation(translator, lang.isEmpty() ? QLocale::system() : QLocale(lang),
                                  QStringLiteral("tavrixstudio"));
    QCoreApplication::installTranslator(&translator);

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "Measurement workbench for Pevor and Nuvik data-acquisition modules."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!lenient) {
        parser.process(app);
    } else {
        // Without the GUI application Qt's own options (-platform ...) are
        // still on the line; they are no error here.
        parser.parse(app.arguments());
        if (parser.isSet(version))
            parser.showVersion();
        if (parser.isSet(help))
            parser.showHelp();
    }
    QCoreApplication::removeTranslator(&translator);
}

} // namespace

int main(int argc, char *argv[])
{
    TavrixStudio::keepStreamMemory();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    if (onlyPrints(argc, argv)) {
        QCoreApplication app(argc, argv);
        setIdentity();
        processCommandLine(app, true);
        return 0;
    }

    Q_INIT_RESOURCE(icons);
    QApplication app(argc, argv);
    setIdentity();
    processCommandLine(app, false);

    int code = 0;
    {
        // The window stops the run and discovery and joins their threads as
        // it goes; the discovery workers themselves end with the application
        // object. Both happen here, while the module layer's static state is
        // still there.
        TavrixStudio::MainWindow window;
        window.show();
        code = app.exec();
    }
    return code;
}
