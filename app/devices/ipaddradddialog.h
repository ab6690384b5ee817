#pragma once

#include <QDialog>
#include <QHostAddress>
#include <QStringList>

namespace Ui {
class IpAddrAddDialog;
}

// Asks for one new entry of the IP address list: a dotted IPv4 address,
// checked while it is typed (green and OK enabled only when complete), and
// the device type expected at it. GUI thread only.
class IpAddrAddDialog : public QDialog
{
    Q_OBJECT

public:
    IpAddrAddDialog(QStringList devNames, QWidget *parent = nullptr);
    ~IpAddrAddDialog() override;

    // Null unless the text is a complete address.
    QHostAddress addr() const;
    QString devname() const;

public slots:
    void ipTextChanged(QString text);

private:
    Ui::IpAddrAddDialog *m_ui;
};
