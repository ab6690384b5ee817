/*
 * Connects the dialog's form to the address model it is given: the table edits that model
 * directly, so no rows are copied here. Adding goes through a second, modal dialog, and removing
 * acts on the table's current row.
 */
#include "devices/ipaddrconfigdialog.h"

#include "devices/ipaddradddialog.h"
#include "devices/ipaddrconfig.h"
#include "ui_ipaddrconfigdialog.h"

#include <QItemSelectionModel>

IpAddrConfigDialog::IpAddrConfigDialog(TavrixStudio::IpAddrConfig *config, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::IpAddrConfigDialog), m_config(config)
{
    m_ui->setupUi(this);
    connect(m_ui->actionAddIpAddr, &QAction::triggered, this, &IpAddrConfigDialog::addIpAddr);
    connect(m_ui->actionRemIPAddr, &QAction::triggered, this, &IpAddrConfigDialog::remIpAddr);
    m_ui->ipAddrTable->setModel(m_config);
    // The same two actions feed the context menu and the buttons, so disabling one greys it out in
    // both places.
    m_ui->ipAddrTable->addAction(m_ui->actionAddIpAddr);
    m_ui->ipAddrTable->addAction(m_ui->actionRemIPAddr);
    m_ui->ipAddrTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_ui->addAddr->setDefaultAction(m_ui->actionAddIpAddr);
    m_ui->remAddr->setDefaultAction(m_ui->actionRemIPAddr);
    // setModel gives the view a new selection model, so this connection has to follow it.
    connect(m_ui->ipAddrTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &IpAddrConfigDialog::updateActionEn);
    updateActionEn();
}

IpAddrConfigDialog::~IpAddrConfigDialog()
{
    delete m_ui;
}

void IpAddrConfigDialog::addIpAddr()
{
    IpAddrAddDialog dialog(m_config->supportedDevs(), this);
    if (dialog.exec() == QDialog::Accepted)
        m_config->addRecord(dialog.devname(), dialog.addr(), true);
}

void IpAddrConfigDialog::remIpAddr()
{
    // An invalid index means no row is current, as in an empty list.
    const QModelIndex current = m_ui->ipAddrTable->currentIndex();
    if (current.isValid())
        m_config->remRecord(current.row());
}

void IpAddrConfigDialog::updateActionEn()
{
    m_ui->actionRemIPAddr->setEnabled(m_ui->ipAddrTable->currentIndex().isValid());
}
