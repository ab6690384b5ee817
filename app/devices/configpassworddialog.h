#pragma once

#include <QDialog>

namespace Ui {
class ConfigPasswordDialog;
}

// Asks for the current password before new interface settings are written.
// The entered text is wiped from the field when the dialog goes away.
// Threads: GUI thread only.
class ConfigPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConfigPasswordDialog(QWidget *parent);
    ~ConfigPasswordDialog() override;

    QString passwd() const;

private:
    Ui::ConfigPasswordDialog *m_ui;
};
