#pragma once

#include <QDialog>

namespace Ui {
class IpAddrConfigDialog;
}

namespace TavrixStudio {
class IpAddrConfig;
}

// Edits the IP address list in place: rows are added through
// IpAddrAddDialog, removed with the remove action and switched with their
// check boxes; every change takes effect at once, so there is no cancel.
// GUI thread only.
class IpAddrConfigDialog : public QDialog
{
    Q_OBJECT

public:
    IpAddrConfigDialog(TavrixStudio::IpAddrConfig *config, QWidget *parent = nullptr);
    ~IpAddrConfigDialog() override;

public slots:
    void addIpAddr();
    void remIpAddr();
    void updateActionEn();

private:
    Ui::IpAddrConfigDialog *m_ui;
    TavrixStudio::IpAddrConfig *m_config;
};
