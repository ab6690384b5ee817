#include "devices/pendadialog.h"

#include "ui_pendadialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr qint64 readChunk = 65536;
}

PendaDialog::PendaDialog(QWidget *parent, QStringList args, unsigned finishDelay)
    : QDialog(parent), m_ui(new Ui::PendaDialog), m_args(args), m_finishDelay(finishDelay)
{
    m_ui->setupUi(this);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    // The tool may write without end; the details keep its latest lines.
    m_ui->outputText->setMaximumBlockCount(maxDetailLines);
    setOutTextVisible(false);
    m_args.prepend(QStringLiteral("--output-fmt=dsv"));
    m_proc = new QProcess(this);
    connect(m_proc, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &PendaDialog::onProcFinished);
    connect(m_proc, &QProcess::readyReadStandardOutput, this, &PendaDialog::onProcDataReady);
    connect(m_proc, &QProcess::errorOccurred, this, &PendaDialog::onError);
}

PendaDialog::~PendaDialog()
{
    delete m_ui;
}

void PendaDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_proc->start(QStringLiteral("penda"), m_args, QIODevice::ReadWrite);
}

void PendaDialog::reject()
{
    if (m_done)
        QDialog::reject();
}

void PendaDialog::onProcDataReady()
{
    while (m_proc->bytesAvailable() > 0) {
        m_lines.append(m_proc->read(readChunk));
        QByteArray line;
        while (m_lines.nextLine(&line))
            handleLine(line);
    }
    showQueuedErrors();
}

void PendaDialog::handleLine(const QByteArray &raw)
{
    const int nul = raw.indexOf('\0');
    const QString line = QString::fromLatin1(nul < 0 ? raw : raw.left(nul)).trimmed();
    const PendaOutRecord rec(line);
    if (!rec.stage().isEmpty()) {
        if (rec.event() == QLatin1String("start")) {
            m_ui->stageLbl->setText(rec.stageName());
        } else if (rec.event() == QLatin1String("progress") &&
                   rec.stage() == QLatin1String("write_firmware")) {
            bool okDone = false, okFull = false;
            const qlonglong done = rec.params().value(QStringLiteral("cpl_size")).toLongLong(&okDone);
            const qlonglong full = rec.params().value(QStringLiteral("full_size")).toLongLong(&okFull);
            if (okDone && okFull && full != 0) {
                const double percent = double(done) / double(full) * 85.0 + 5.0;
                m_ui->bootProgress->setValue(int(qBound(0.0, percent, 100.0)));
            }
        } else if (rec.event() == QLatin1String("error")) {
            // Boxes open one after another; a flood beyond the queue stays in the details.
            if (m_errorQueue.size() < maxQueuedErrors) {
                m_errorQueue << QStringLiteral("%1 (%2): %3")
                                    .arg(rec.errorTypeDescr(), rec.params().value(QStringLiteral("err_code")),
                                         rec.errorDescr());
            }
        }
    }
    m_ui->outputText->appendPlainText(line);
}

void PendaDialog::showQueuedErrors()
{
    // Records keep coming while a box is open; they queue behind it.
    if (m_showingError)
        return;
    m_showingError = true;
    while (!m_errorQueue.isEmpty())
        QMessageBox::critical(this, tr("Error"), m_errorQueue.takeFirst());
    m_showingError = false;
}

void PendaDialog::onProcFinished(int exitCode, QProcess::ExitStatus status)
{
    // Records still in the pipe come first, also a last one without a newline.
    onProcDataReady();
    const QByteArray rest = m_lines.takeRest();
    if (!rest.isEmpty())
        handleLine(rest);
    showQueuedErrors();
    // A tool killed by a signal may report 0 as its code; that is no success.
    if (exitCode == 0 && status == QProcess::NormalExit) {
        m_ui->bootProgress->setValue(95);
        // The module restarts meanwhile. A timer, not a nested event loop:
        // whatever ran from that loop's events and waited for the dialog to
        // be done would hold this call, and with it the end, until it gave up.
        QTimer::singleShot(int(m_finishDelay), this, [this] {
            m_ui->stageLbl->setText(tr("Done successfully"));
            m_ui->bootProgress->setValue(100);
            finish();
        });
        return;
    }
    finish();
}

void PendaDialog::finish()
{
    m_done = true;
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
}

void PendaDialog::onError(QProcess::ProcessError)
{
    QMessageBox::critical(this, tr("Error"), tr("Cannot execute penda process"), QMessageBox::Ok);
    if (m_proc->state() == QProcess::NotRunning)
        m_done = true;
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
}

void PendaDialog::setOutTextVisible(bool visible)
{
    m_ui->outputText->setVisible(visible);
    m_ui->btnDetails->setText(visible ? tr("Hide details...") : tr("Show details..."));
    QCoreApplication::processEvents();
    resize(width(), visible ? 450 : 20);
}

void PendaDialog::on_btnDetails_clicked()
{
    setOutTextVisible(m_ui->outputText->isHidden());
}
