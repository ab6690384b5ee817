#pragma once

#include "shell/framework/optionalfileselection.h"

// Chooses the signal-processor firmware file ("*.ldr") of a module; the last
// chosen file is remembered as "KestoLastBfinFirmDir". GUI thread only.
class BlackfinFirmwareSelection : public OptionalFileSelection
{
    Q_OBJECT

public:
    BlackfinFirmwareSelection(QWidget *parent, QCheckBox *check, QLineEdit *edit, bool enable);

    QString fileDlgCaption() const override;
    QString fileDlgFilters() const override;
    QString fileLastdirSettingsEntry() const override;
};
