/*
 * Shows the network browser model in a table and passes the discovery switch on to it. The model
 * is used, not owned, so discovery carries on after the dialog closes. Without a model the table
 * is empty and the switch has no effect.
 */
#include "devices/networkbrowserdialog.h"

#include "devices/networkbrowsermodel.h"
#include "shell/framework/runcontext.h"
#include "ui_networkbrowserdialog.h"

#include <QEvent>

NetworkBrowserDialog::NetworkBrowserDialog(QWidget *parent)
    : NetworkBrowserDialog(TavrixStudio::RunContext::instance()->netBrowserModel(), parent)
{
}

NetworkBrowserDialog::NetworkBrowserDialog(TavrixStudio::NetworkBrowserModel *model, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::NetworkBrowserDialog), m_model(nullptr)
{
    m_ui->setupUi(this);
    m_ui->browseEnable->setChecked(model && model->browseEnabled());
    // Set after the tick above, which must not switch discovery by itself.
    m_model = model;
    m_ui->devicesView->setModel(model);
}

NetworkBrowserDialog::~NetworkBrowserDialog()
{
    delete m_ui;
}

void NetworkBrowserDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void NetworkBrowserDialog::on_browseEnable_stateChanged(int state)
{
    // Only a full tick switches discovery on; a partially checked state would count as off.
    if (m_model)
        m_model->browseEnable(state == Qt::Checked);
}
