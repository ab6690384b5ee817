/*
 * Collects a device type and an IPv4 address, with OK tied to the address text. Each change of the
 * text passes through ipTextChanged; once the dialog is accepted, the caller reads both values
 * with addr and devname.
 */
#include "devices/ipaddradddialog.h"

#include "devices/ipaddrconfig.h"
#include "ui_ipaddradddialog.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

IpAddrAddDialog::IpAddrAddDialog(QStringList devNames, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::IpAddrAddDialog)
{
    m_ui->setupUi(this);
    m_ui->devType->addItems(devNames);

    const QString octet = QStringLiteral("(?:25[0-5]|2[0-4]\\d|[01]?\\d?\\d)");
    const QRegularExpression re(QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(octet));
    m_ui->ipAddrEdit->setValidator(new QRegularExpressionValidator(re, m_ui->ipAddrEdit));

    connect(m_ui->ipAddrEdit, &QLineEdit::textChanged, this, &IpAddrAddDialog::ipTextChanged);
    // Run once by hand, since no textChanged has come for the initial text; otherwise OK would
    // keep the state from the form while the field is empty.
    ipTextChanged(m_ui->ipAddrEdit->text());
}

IpAddrAddDialog::~IpAddrAddDialog()
{
    delete m_ui;
}

QHostAddress IpAddrAddDialog::addr() const
{
    return TavrixStudio::IpAddrConfig::addressFromText(m_ui->ipAddrEdit->text());
}

QString IpAddrAddDialog::devname() const
{
    return m_ui->devType->currentText();
}

void IpAddrAddDialog::ipTextChanged(QString text)
{
    // The position is required by validate() and not used afterwards. text is the slot's own copy,
    // so validate() may alter it without touching the field.
    int pos = 0;
    const bool acceptable = m_ui->ipAddrEdit->validator()->validate(text, pos) == QValidator::Acceptable;
    m_ui->ipAddrEdit->setStyleSheet(acceptable ? QStringLiteral("QLineEdit { color: darkGreen }")
                                               : QStringLiteral("QLineEdit { color: darkRed }"));
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(acceptable);
}
