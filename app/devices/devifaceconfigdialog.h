#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRegularExpressionValidator;

namespace Ui {
class DevIfaceConfigDialog;
}

// Edits a module's Ethernet interface settings. The field mask picks the
// optional rows and whether OK asks for the current password; the accessors
// give the edited values once the dialog was accepted. The password fields
// and the entered password are wiped when the dialog goes away.
// Threads: GUI thread only.
class DevIfaceConfigDialog : public QDialog
{
    Q_OBJECT

public:
    enum FieldMask {
        FieldPasswordRequired = 0x001,
        FieldFactoryMac = 0x004,
        FieldUserMac = 0x008,
        FieldAutoIp = 0x010,
        FieldNewPassword = 0x020,
        FieldDevIface = 0x040,
        FieldEthIfaceEnabled = 0x080,
        FieldInstanceName = 0x100,
    };

    struct Config
    {
        bool ethIfaceEnabled = false;
        qint32 devIface = 0; // 1 USB, 2 TCP/IP, 0 not determined
        quint32 ipAddr = 0;  // first octet in the most significant byte
        quint32 ipMask = 0;
        quint32 ipGate = 0;
        bool autoIPEnabled = false;
        QByteArray factoryMac; // 6 bytes
        bool userMacEnabled = false;
        QByteArray userMac; // 6 bytes
        QString instanceName;
    };

    DevIfaceConfigDialog(Config &config, QWidget *parent, int fieldMask);
    ~DevIfaceConfigDialog() override;

    quint32 ipAddr() const;
    quint32 ipMask() const;
    quint32 ipGate() const;
    bool ethIfaceEnabled() const;
    bool autoIPEnabled() const;
    bool userMacEnabled() const;
    bool setNewPassReq() const;
    // Six bytes, or empty when the text is not six ":"-separated groups.
    QByteArray userMac() const;
    QString instanceName() const;
    QString newPass() const;
    int devIface() const;
    // The current password entered on OK.
    QString passwd() const { return m_passwd; }

    // Four dotted decimal octets of 1 to 3 digits each (leading zeros are
    // decimal, "010" is 10); ok tells whether the text was such an address.
    static quint32 parseIpv4(const QString &text, bool *ok = nullptr);
    static QString ipv4Text(quint32 addr);
    static QString macText(const QByteArray &mac);

public slots:
    void accept() override;

private slots:
    void dataChanged();

private:
    QLineEdit *addIpRow(const QString &label, const QString &name, quint32 addr);
    QLineEdit *addMacEdit(const QString &name, const QByteArray &mac);
    // Colours the field by its validator; returns whether it is acceptable.
    bool markValid(QLineEdit *edit) const;
    static quint32 ipOf(const QLineEdit *edit);

    Ui::DevIfaceConfigDialog *m_ui;
    int m_fieldMask;
    bool m_changed = false;
    QString m_passwd;
    QRegularExpressionValidator *m_ipValidator;
    QRegularExpressionValidator *m_macValidator;
    QCheckBox *m_ethEnabled = nullptr;
    QComboBox *m_devIface = nullptr;
    QLineEdit *m_ipAddr = nullptr;
    QLineEdit *m_ipMask = nullptr;
    QLineEdit *m_ipGate = nullptr;
    QCheckBox *m_autoIp = nullptr;
    QLineEdit *m_instanceName = nullptr;
    QLineEdit *m_factoryMac = nullptr;
    QCheckBox *m_userMacEnabled = nullptr;
    QLineEdit *m_userMac = nullptr;
    QCheckBox *m_setNewPass = nullptr;
    QLineEdit *m_newPass = nullptr;
    QLineEdit *m_newPassRepeat = nullptr;
};
