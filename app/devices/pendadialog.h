#pragma once

#include "devices/pendaoutrecord.h"

#include <QDialog>
#include <QProcess>
#include <QStringList>

namespace Ui {
class PendaDialog;
}

// Runs the firmware update tool ("penda", found on the search path) with an
// argument list, never through a shell, and shows its records as stage text,
// progress and details; every error record gets a message box. OK becomes
// usable once the tool has ended or failed; until then the dialog cannot be
// closed, since stopping the tool midway could leave the module without
// firmware.
// Threads: GUI thread only.
class PendaDialog : public QDialog
{
    Q_OBJECT

public:
    // "--output-fmt=dsv" is put before args. finishDelay: ms between the
    // tool's successful end and the final "Done successfully".
    PendaDialog(QWidget *parent, QStringList args, unsigned finishDelay);
    ~PendaDialog() override;

    void setOutTextVisible(bool visible);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onProcFinished(int exitCode, QProcess::ExitStatus status);
    void onProcDataReady();
    void onError(QProcess::ProcessError error);
    void on_btnDetails_clicked();

private:
    void handleLine(const QByteArray &raw);
    void showQueuedErrors();
    // The tool has ended: OK usable, the dialog may close.
    void finish();

    static constexpr int maxQueuedErrors = 16;
    static constexpr int maxDetailLines = 10000;

    Ui::PendaDialog *m_ui;
    QProcess *m_proc;
    QStringList m_args;
    bool m_started = false;
    bool m_done = false;
    unsigned m_finishDelay;
    PendaOutLineSplitter m_lines;
    QStringList m_errorQueue;
    bool m_showingError = false;
};
