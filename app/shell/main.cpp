#include "shell/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(icons);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Sonivar"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(TAVRIX_ORG_DOMAIN));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.2"));

    TavrixStudio::MainWindow window;
    window.show();
    return app.exec();
}
