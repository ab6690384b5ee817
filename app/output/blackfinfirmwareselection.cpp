/*
 * Fills in the caption, filters and settings key of an OptionalFileSelection for firmware files.
 */
#include "output/blackfinfirmwareselection.h"

BlackfinFirmwareSelection::BlackfinFirmwareSelection(QWidget *parent, QCheckBox *check, QLineEdit *edit,
                                                     bool enable)
    : OptionalFileSelection(parent, check, edit, enable)
{
}

QString BlackfinFirmwareSelection::fileDlgCaption() const
{
    return tr("Blackfin firmware file selection");
}

QString BlackfinFirmwareSelection::fileDlgFilters() const
{
    // Qt splits the list at the double semicolon and takes the patterns from the parentheses, so
    // neither belongs in the translated parts.
    return tr("Firmware files") + QStringLiteral("(*.ldr);;") + tr("All files") + QStringLiteral("(*.*)");
}

QString BlackfinFirmwareSelection::fileLastdirSettingsEntry() const
{
    return QStringLiteral("KestoLastBfinFirmDir");
}
