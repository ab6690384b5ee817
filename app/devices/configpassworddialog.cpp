#include "devices/configpassworddialog.h"

#include "ui_configpassworddialog.h"

ConfigPasswordDialog::ConfigPasswordDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::ConfigPasswordDialog)
{
    m_ui->setupUi(this);
}

ConfigPasswordDialog::~ConfigPasswordDialog()
{
    // setText, not clear(): clear() keeps the removed text in the edit's undo history.
    m_ui->passEdit->setText(QString());
    delete m_ui;
}

QString ConfigPasswordDialog::passwd() const
{
    return m_ui->passEdit->text();
}
