/*
 * Shows a form whose label carries the text given to setText.
 */
#include "shell/framework/waitdialog.h"

#include "ui_waitdialog.h"

WaitDialog::WaitDialog(QWidget *parent) : QDialog(parent), m_ui(new Ui::WaitDialog)
{
    m_ui->setupUi(this);
    // CustomizeWindowHint drops the default title bar buttons.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
}

WaitDialog::~WaitDialog()
{
    delete m_ui;
}

void WaitDialog::setText(const QString &text)
{
    m_ui->label->setText(text);
}
