/*
 * Builds a form from a field mask and keeps its OK button in step with what is typed. Edits to the
 * fields arrive at dataChanged, which marks the dialog as changed, recolours the checked fields
 * and enables OK only if they all pass. OK then leads to accept, which asks for the password or a
 * confirmation before the dialog closes as accepted. Optional widgets stay null when their flag is
 * missing, so the accessors and dataChanged test for null before using them; the three address
 * rows are created in every case.
 */
#include "devices/devifaceconfigdialog.h"

#include "devices/configpassworddialog.h"
#include "devices/svcinstancenamevalidator.h"
#include "ui_devifaceconfigdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// ASCII digits only: \d would also take digits of other scripts.
const QString octetRe = QStringLiteral("(25[0-5]|2[0-4][0-9]|[01]?[0-9]?[0-9])");
// Two hex digits in either case; a single digit is not enough, so "0a" passes and "a" does not.
const QString hexByteRe = QStringLiteral("([0-9]|[A-F]|[a-f]){2}");
const QString validStyle = QStringLiteral("QLineEdit { color: darkGreen }");
const QString invalidStyle = QStringLiteral("QLineEdit { color: darkRed }");
constexpr int macSize = 6;

// The TypeWriter hint makes Qt look for another fixed-width font where no family called Monospace
// is installed.
QFont macFont()
{
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

} // namespace

// config is only read here and never written back; the caller fetches the edits through the
// accessors.
DevIfaceConfigDialog::DevIfaceConfigDialog(Config &config, QWidget *parent, int fieldMask)
    : QDialog(parent), m_ui(new Ui::DevIfaceConfigDialog), m_fieldMask(fieldMask)
{
    m_ui->setupUi(this);
    // One arg() call replaces both %1 in the pattern. No ^ and $ are needed, since the validator
    // matches against the whole text.
    m_ipValidator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(%1\\.){3}%1").arg(octetRe)), this);
    m_macValidator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(%1\\:){5}%1").arg(hexByteRe)), this);

    QFormLayout *main = m_ui->paramsLout;
    // In each block the widget gets its initial value before its signal is connected. A signal at
    // this stage would run dataChanged, which uses the address edits and would meet null pointers.
    if (fieldMask & FieldEthIfaceEnabled) {
        m_ethEnabled = new QCheckBox(this);
        m_ethEnabled->setObjectName(QStringLiteral("ethIfaceEnabledBox"));
        m_ethEnabled->setChecked(config.ethIfaceEnabled);
        main->addRow(tr("Enable Ethernet interface"), m_ethEnabled);
        connect(m_ethEnabled, &QCheckBox::stateChanged, this, &DevIfaceConfigDialog::dataChanged);
    }
    if (fieldMask & FieldDevIface) {
        m_devIface = new QComboBox(this);
        m_devIface->setObjectName(QStringLiteral("devIfaceBox"));
        m_devIface->addItem(tr("USB"), 1);
        m_devIface->addItem(tr("TCP/IP (Ethernet)"), 2);
        m_devIface->addItem(tr("Unknown interface"), 0);
        const int idx = m_devIface->findData(config.devIface);
        // A value outside the list, such as 7, makes findData return -1 and falls back to the
        // entry "Unknown interface", which keeps OK disabled until the user picks a real one.
        m_devIface->setCurrentIndex(idx >= 0 ? idx : m_devIface->findData(0));
        main->addRow(tr("Device interface"), m_devIface);
        connect(m_devIface, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &DevIfaceConfigDialog::dataChanged);
    }
    m_ipAddr = addIpRow(tr("Device IP address"), QStringLiteral("ipAddrEdit"), config.ipAddr);
    m_ipMask = addIpRow(tr("IP subnet mask"), QStringLiteral("ipMaskEdit"), config.ipMask);
    m_ipGate = addIpRow(tr("IP Gateway"), QStringLiteral("ipGateEdit"), config.ipGate);
    if (fieldMask & FieldAutoIp) {
        m_autoIp = new QCheckBox(this);
        m_autoIp->setObjectName(QStringLiteral("autoIpBox"));
        m_autoIp->setChecked(config.autoIPEnabled);
        main->addRow(tr("Get IP-paramtes automatically"), m_autoIp);
        connect(m_autoIp, &QCheckBox::stateChanged, this, &DevIfaceConfigDialog::dataChanged);
    }
    if (fieldMask & FieldInstanceName) {
        m_instanceName = new QLineEdit(config.instanceName, this);
        m_instanceName->setObjectName(QStringLiteral("instanceNameEdit"));
        m_instanceName->setValidator(new SvcInstanceNameValidator(m_instanceName));
        main->addRow(tr("Device instance name"), m_instanceName);
        connect(m_instanceName, &QLineEdit::textChanged, this, &DevIfaceConfigDialog::dataChanged);
    }

    QFormLayout *extra = m_ui->additionalParamsLout;
    if (fieldMask & FieldFactoryMac) {
        m_factoryMac = addMacEdit(QStringLiteral("factoryMacEdit"), config.factoryMac);
        // Shown for information only: it is read-only, and unlike the user MAC its textChanged is
        // not connected.
        m_factoryMac->setReadOnly(true);
        extra->addRow(tr("Factory MAC-address"), m_factoryMac);
    }
    if (fieldMask & FieldUserMac) {
        m_userMacEnabled = new QCheckBox(this);
        m_userMacEnabled->setObjectName(QStringLiteral("userMacEnabledBox"));
        m_userMacEnabled->setChecked(config.userMacEnabled);
        extra->addRow(tr("Enable user MAC-address"), m_userMacEnabled);
        connect(m_userMacEnabled, &QCheckBox::stateChanged, this, &DevIfaceConfigDialog::dataChanged);
        m_userMac = addMacEdit(QStringLiteral("userMacEdit"), config.userMac);
        extra->addRow(tr("User MAC-address"), m_userMac);
        connect(m_userMac, &QLineEdit::textChanged, this, &DevIfaceConfigDialog::dataChanged);
    }
    if (fieldMask & FieldNewPassword) {
        m_setNewPass = new QCheckBox(this);
        m_setNewPass->setObjectName(QStringLiteral("setNewPassBox"));
        extra->addRow(tr("Set new password"), m_setNewPass);
        connect(m_setNewPass, &QCheckBox::stateChanged, this, &DevIfaceConfigDialog::dataChanged);
        m_newPass = new QLineEdit(this);
        m_newPass->setObjectName(QStringLiteral("newPassEdit"));
        m_newPassRepeat = new QLineEdit(this);
        m_newPassRepeat->setObjectName(QStringLiteral("newPassRepeatEdit"));
        for (QLineEdit *edit : {m_newPass, m_newPassRepeat}) {
            edit->setEchoMode(QLineEdit::Password);
            // The password edits start disabled because the box starts unticked; dataChanged
            // switches them together with it.
            edit->setEnabled(false);
            connect(edit, &QLineEdit::textChanged, this, &DevIfaceConfigDialog::dataChanged);
        }
        extra->addRow(tr("New password"), m_newPass);
        extra->addRow(tr("Repeat new password"), m_newPassRepeat);
    }
    m_ui->additionalParams->setVisible(extra->rowCount() > 0);

    // Sets the colours and the OK button for the initial values. It also sets m_changed, which
    // therefore has to be reset after this call, or an untouched dialog would count as edited.
    dataChanged();
    // Fits the height to the rows that were really added, keeping the width.
    resize(width(), minimumSizeHint().height());
    m_changed = false;
}

DevIfaceConfigDialog::~DevIfaceConfigDialog()
{
    // setText, not clear(): clear() keeps the removed text in the edit's undo history.
    if (m_newPass) {
        m_newPass->setText(QString());
        m_newPassRepeat->setText(QString());
    }
    m_passwd.fill(QLatin1Char('\0'));
    // Has to come after the setText calls: they can emit textChanged and so run dataChanged, which
    // still reaches the button box through m_ui.
    delete m_ui;
}

QLineEdit *DevIfaceConfigDialog::addIpRow(const QString &label, const QString &name, quint32 addr)
{
    auto *edit = new QLineEdit(ipv4Text(addr), this);
    edit->setObjectName(name);
    edit->setValidator(m_ipValidator);
    m_ui->paramsLout->addRow(label, edit);
    connect(edit, &QLineEdit::textChanged, this, &DevIfaceConfigDialog::dataChanged);
    return edit;
}

// Leaves adding the row and connecting the signal to the caller, because the factory and the user
// MAC differ in this.
QLineEdit *DevIfaceConfigDialog::addMacEdit(const QString &name, const QByteArray &mac)
{
    auto *edit = new QLineEdit(macText(mac), this);
    edit->setObjectName(name);
    edit->setValidator(m_macValidator);
    edit->setFont(macFont());
    return edit;
}

bool DevIfaceConfigDialog::markValid(QLineEdit *edit) const
{
    // validate() takes its text by non-const reference, so it gets a local copy and the field
    // itself stays untouched.
    QString text = edit->text();
    int pos = 0;
    const bool ok = edit->validator()->validate(text, pos) == QValidator::Acceptable;
    edit->setStyleSheet(ok ? validStyle : invalidStyle);
    return ok;
}

void DevIfaceConfigDialog::dataChanged()
{
    m_changed = true;
    bool valid = true;
    // markValid stands on the left of && on purpose: the other way round, the fields after the
    // first bad one would be skipped and keep an outdated colour.
    for (QLineEdit *edit : {m_ipAddr, m_ipMask, m_ipGate})
        valid = markValid(edit) && valid;
    if (m_devIface && m_devIface->currentData().toInt() == 0)
        valid = false;
    // Checked even while the user MAC is switched off, since the address can be stored regardless
    // of that box.
    if (m_userMac)
        valid = markValid(m_userMac) && valid;
    if (m_setNewPass) {
        const bool setPass = m_setNewPass->isChecked();
        m_newPass->setEnabled(setPass);
        m_newPassRepeat->setEnabled(setPass);
        // The repeated password counts only while a new one is wanted. Unticking the box drops the
        // colour and lets differing texts no longer block OK.
        if (setPass) {
            const bool same = m_newPass->text() == m_newPassRepeat->text();
            m_newPassRepeat->setStyleSheet(same ? validStyle : invalidStyle);
            valid = valid && same;
        } else {
            m_newPassRepeat->setStyleSheet(QString());
        }
    }
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(valid);
}

// Cancelling the password prompt keeps this dialog open with the edits in place, whereas answering
// No to the confirmation closes it as rejected.
void DevIfaceConfigDialog::accept()
{
    // With nothing edited, OK acts as Cancel, so the caller writes nothing. Changing a value and
    // then restoring it still counts as an edit.
    if (!m_changed) {
        reject();
        return;
    }
    if (m_fieldMask & FieldPasswordRequired) {
        ConfigPasswordDialog dlg(this);
        if (dlg.exec() == QDialog::Accepted) {
            m_passwd = dlg.passwd();
            QDialog::accept();
        }
        return;
    }
    const auto answer = QMessageBox::question(this, tr("Changes saving"), tr("Write new device settings?"),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        QDialog::accept();
    else
        reject();
}

quint32 DevIfaceConfigDialog::parseIpv4(const QString &text, bool *ok)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    bool valid = parts.size() == 4;
    quint32 addr = 0;
    for (int i = 0; valid && i < 4; ++i) {
        const QString &part = parts[i];
        // Three digits at most keep the octet at 999 or less, so the sum cannot overflow before
        // the check against 255.
        valid = !part.isEmpty() && part.size() <= 3;
        unsigned octet = 0;
        for (int j = 0; valid && j < part.size(); ++j) {
            const ushort c = part[j].unicode();
            valid = c >= '0' && c <= '9';
            octet = octet * 10 + (c - '0');
        }
        valid = valid && octet <= 255;
        addr = (addr << 8) | octet;
    }
    if (ok)
        *ok = valid;
    return valid ? addr : 0;
}

QString DevIfaceConfigDialog::ipv4Text(quint32 addr)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(addr >> 24)
        .arg((addr >> 16) & 0xff)
        .arg((addr >> 8) & 0xff)
        .arg(addr & 0xff);
}

QString DevIfaceConfigDialog::macText(const QByteArray &mac)
{
    QStringList bytes;
    // The cast to quint8 keeps bytes from 0x80 up from turning negative where char is signed. The
    // padding gives two digits each, so 0x0A becomes "0a"; an empty array gives an empty text.
    for (const char b : mac)
        bytes << QStringLiteral("%1").arg(quint8(b), 2, 16, QLatin1Char('0'));
    return bytes.join(QLatin1Char(':'));
}

// An incomplete address would come out as 0, but OK is disabled as long as one of the three fields
// is not acceptable.
quint32 DevIfaceConfigDialog::ipOf(const QLineEdit *edit)
{
    return parseIpv4(edit->text());
}

quint32 DevIfaceConfigDialog::ipAddr() const
{
    return ipOf(m_ipAddr);
}

quint32 DevIfaceConfigDialog::ipMask() const
{
    return ipOf(m_ipMask);
}

quint32 DevIfaceConfigDialog::ipGate() const
{
    return ipOf(m_ipGate);
}

bool DevIfaceConfigDialog::ethIfaceEnabled() const
{
    // Without its row the interface counts as enabled, unlike the other flags, which are false
    // when their box is missing.
    return m_ethEnabled ? m_ethEnabled->isChecked() : true;
}

bool DevIfaceConfigDialog::autoIPEnabled() const
{
    return m_autoIp && m_autoIp->isChecked();
}

bool DevIfaceConfigDialog::userMacEnabled() const
{
    return m_userMacEnabled && m_userMacEnabled->isChecked();
}

bool DevIfaceConfigDialog::setNewPassReq() const
{
    return m_setNewPass && m_setNewPass->isChecked();
}

QByteArray DevIfaceConfigDialog::userMac() const
{
    if (!m_userMac)
        return QByteArray();
    const QStringList parts = m_userMac->text().split(QLatin1Char(':'));
    if (parts.size() != macSize)
        return QByteArray();
    QByteArray mac;
    // Each group is read as hex, so "1a" becomes the byte 0x1A. toUInt would turn unreadable text
    // into 0, which the validator prevents for an accepted dialog.
    for (const QString &part : parts)
        mac.append(char(part.toUInt(nullptr, 16)));
    return mac;
}

QString DevIfaceConfigDialog::instanceName() const
{
    return m_instanceName ? m_instanceName->text() : QString();
}

QString DevIfaceConfigDialog::newPass() const
{
    return m_newPass ? m_newPass->text() : QString();
}

int DevIfaceConfigDialog::devIface() const
{
    return m_devIface ? m_devIface->currentData().toInt() : 0;
}
