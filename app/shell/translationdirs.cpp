/*
 * Builds the list of catalogue folders and tries them in order, stopping at the first successful
 * load.
 */
#include "shell/translationdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

namespace TavrixStudio {

QStringList translationDirs()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    QStringList dirs{QDir::cleanPath(appDir + QStringLiteral("/" TAVRIX_BIN_TO_TRANSLATIONS)),
                     QStringLiteral("/usr/share/tavrixstudio/translations"),
                     appDir + QStringLiteral("/translations")};
    // cleanPath() can turn the relative entry into the same text as the system folder; that folder
    // is then tried once, at its earlier place.
    dirs.removeDuplicates();
    return dirs;
}

bool loadTranslation(QTranslator &translator, const QLocale &locale, const QString &name)
{
    const QStringList dirs = translationDirs();
    for (const QString &dir : dirs) {
        if (translator.load(locale, name, QStringLiteral("_"), dir))
            return true;
    }
    return false;
}

} // namespace TavrixStudio
