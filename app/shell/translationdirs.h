#pragma once

#include <QStringList>

class QLocale;
class QTranslator;

namespace TavrixStudio {

// Folders holding the compiled catalogues, most specific first: the installed
// folder relative to the program (any prefix), the system-wide folder, and
// the build tree's folder beside the program. Main thread.
QStringList translationDirs();

// Loads catalogue name_<locale>.qm from the first folder of translationDirs()
// that has it; false when none has.
bool loadTranslation(QTranslator &translator, const QLocale &locale, const QString &name);

} // namespace TavrixStudio
