#pragma once

#include <QDialog>

namespace Ui {
class NetworkBrowserDialog;
}

namespace TavrixStudio {
class NetworkBrowserModel;
}

// "Local Network Devices": the services the network browsers see, with a
// tick per service and a switch for the whole discovery, which takes effect
// at once. GUI thread only.
class NetworkBrowserDialog : public QDialog
{
    Q_OBJECT

public:
    // Shows the run context's network browser model.
    explicit NetworkBrowserDialog(QWidget *parent = nullptr);
    NetworkBrowserDialog(TavrixStudio::NetworkBrowserModel *model, QWidget *parent);
    ~NetworkBrowserDialog() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    // Connected by name when the form is set up.
    void on_browseEnable_stateChanged(int state);

private:
    Ui::NetworkBrowserDialog *m_ui;
    TavrixStudio::NetworkBrowserModel *m_model;
};
