#pragma once

#include <QDialog>

namespace Ui {
class SettingsDialog;
}

// Edits the block time and interval of the block receive plugin and the switch of
// spectral processing, and the recording options (settings group "Recording").
// Keeps no state of its own. Main thread only.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

public slots:
    void accept() override;

private:
    Ui::SettingsDialog *m_ui;
};
