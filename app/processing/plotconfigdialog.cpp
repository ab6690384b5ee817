/*
 * Copies an axis configuration into the form on construction and back into m_config only on
 * acceptance, so config() returns the original values after a cancel.
 */
#include "processing/plotconfigdialog.h"

#include "ui_plotconfigdialog.h"

PlotConfigDialog::PlotConfigDialog(QWidget *parent, PlotConfigDialog::Config config, int xDecimals,
                                   int yDecimals)
    : QDialog(parent), m_ui(new Ui::PlotConfigDialog), m_config(config)
{
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &PlotConfigDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &PlotConfigDialog::reject);
    // Decimals go in before the values, because a spin box rounds a value to its current decimals
    // when it is set: at two decimals, 0.125 would already have lost its last digit.
    m_ui->XMin->setDecimals(xDecimals);
    m_ui->XMax->setDecimals(xDecimals);
    m_ui->YMin->setDecimals(yDecimals);
    m_ui->YMax->setDecimals(yDecimals);
    m_ui->XScaleAuto->setChecked(config.x.autoscale);
    m_ui->XMin->setValue(config.x.min);
    m_ui->XMax->setValue(config.x.max);
    m_ui->YScaleAuto->setChecked(config.y.autoscale);
    m_ui->YMin->setValue(config.y.min);
    m_ui->YMax->setValue(config.y.max);
}

PlotConfigDialog::~PlotConfigDialog()
{
    delete m_ui;
}

void PlotConfigDialog::accept()
{
    m_config.x.autoscale = m_ui->XScaleAuto->isChecked();
    m_config.x.min = m_ui->XMin->value();
    m_config.x.max = m_ui->XMax->value();
    m_config.y.autoscale = m_ui->YScaleAuto->isChecked();
    m_config.y.min = m_ui->YMin->value();
    m_config.y.max = m_ui->YMax->value();
    // Closes the dialog as accepted, so m_config must be complete by now.
    QDialog::accept();
}
