// The main window's recording and replay: the record toggle with its file
// chooser and status indicator, opening a recording as a replay device, and
// exporting a recording's figures log as CSV.
#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/recordcontroller.h"
#include "devices/devicetree.h"
#include "record/figurescsv.h"
#include "record/recordreader.h"
#include "record/replayresolver.h"
#include "shell/environment.h"
#include "shell/mainwindow.h"
#include "shell/recordindicator.h"
#include "ui_mainwindow.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>

namespace TavrixStudio {

namespace {

QString folderKey()
{
    return QLatin1String(RecordController::SettingsGroup) + QLatin1Char('/') +
           QLatin1String(RecordController::KeyFolder);
}

// The name with the suffix added when the user typed none.
QString withSuffix(const QString &name, const QString &suffix)
{
    return QFileInfo(name).suffix().isEmpty() ? name + QLatin1Char('.') + suffix : name;
}

} // namespace

QString MainWindow::recordingDir()
{
    const QString last = QSettings().value(folderKey()).toString();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : saveDir(folderKey());
}

void MainWindow::setupRecording()
{
    m_recorder = new RecordController(this);
    m_recorder->setObjectName(QStringLiteral("recordController"));
    m_recordIndicator = new RecordIndicator(m_recorder, this);
    m_ui->statusbar->addPermanentWidget(m_recordIndicator);

    connect(m_ui->actionRecord, &QAction::triggered, this, &MainWindow::recordTriggered);
    connect(m_ui->actionOpenRecording, &QAction::triggered, this, &MainWindow::openRecording);
    connect(m_ui->actionExportFigures, &QAction::triggered, this, &MainWindow::exportFigures);
    // The toggle follows the recording: it goes off when the run ends or the
    // recording fails. The error box comes after the call that raised it
    // returned (a start or stop of the run is never held up by the box).
    connect(m_recorder, &RecordController::recordingStopped, this,
            [this] { m_ui->actionRecord->setChecked(false); });
    connect(m_recorder, &RecordController::recordingFailed, this, &MainWindow::showRecordingError,
            Qt::QueuedConnection);
    if (auto *blocks = qobject_cast<AdcBlockReceivePlugin *>(
            Environment::instance()->plugin(QLatin1String(AdcBlockReceivePlugin::PluginName))))
        connect(blocks, &AdcBlockReceivePlugin::receiveBlock, m_recorder, &RecordController::logBlocks);
}

void MainWindow::recordTriggered(bool on)
{
    if (!on) {
        m_recorder->disarm();
        return;
    }
    const QString suggested = QDir(recordingDir()).filePath(
        QStringLiteral("recording-%1.h5").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Record to file"), suggested,
                                                        tr("Recordings (*.h5)"));
    if (chosen.isEmpty()) {
        m_ui->actionRecord->setChecked(false);
        return;
    }
    const QString path = withSuffix(chosen, QStringLiteral("h5"));
    rememberSaveDir(folderKey(), QFileInfo(path).absolutePath());
    // Recording over a file that is open for replay would destroy what it plays.
    if (Tavrix::ReplayResolver::resolver()->files().contains(QFileInfo(path).absoluteFilePath())) {
        m_ui->actionRecord->setChecked(false);
        QMessageBox::critical(this, tr("Recording error"),
                              tr("%1 is open for replay and cannot be recorded over").arg(path), QMessageBox::Ok);
        return;
    }
    m_recorder->arm(path);
}

void MainWindow::showRecordingError(Tavrix::Error err)
{
    QMessageBox::critical(this, tr("Recording error"), err.msg(), QMessageBox::Ok);
}

void MainWindow::openRecording()
{
    if (m_running)
        return;
    const QString path = QFileDialog::getOpenFileName(this, tr("Open recording for replay"), recordingDir(),
                                                      tr("Recordings (*.h5 *.hdf5);;All files (*)"));
    if (path.isEmpty())
        return;
    rememberSaveDir(folderKey(), QFileInfo(path).absolutePath());
    const Tavrix::Error err = Tavrix::ReplayResolver::resolver()->addFile(path);
    if (!err.isSuccess()) {
        QMessageBox::critical(this, tr("Cannot open recording"), err.msg(), QMessageBox::Ok);
        return;
    }
    // The replay devices join the tree like any found module.
    if (DeviceTree *tree = Environment::instance()->deviceTree())
        tree->refreshDeviceList();
}

void MainWindow::exportFigures()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Export figures log: recording"), recordingDir(),
                                                      tr("Recordings (*.h5 *.hdf5);;All files (*)"));
    if (path.isEmpty())
        return;
    rememberSaveDir(folderKey(), QFileInfo(path).absolutePath());
    Tavrix::RecordReader reader;
    Tavrix::Error err = reader.open(path);
    if (err.isSuccess() && !reader.hasFigures())
        err = Tavrix::Error(-1, tr("The recording %1 holds no figures log (switch it on in the application "
                                   "settings before recording)")
                                    .arg(QFileInfo(path).fileName()));
    if (!err.isSuccess()) {
        QMessageBox::critical(this, tr("Export figures log"), err.msg(), QMessageBox::Ok);
        return;
    }
    const QFileInfo fi(path);
    const QString chosen = QFileDialog::getSaveFileName(
        this, tr("Export figures log"), fi.absoluteDir().filePath(fi.completeBaseName() + QStringLiteral("-figures.csv")),
        tr("CSV files (*.csv)"));
    if (chosen.isEmpty())
        return;
    err = Tavrix::FiguresCsv::exportFile(reader, withSuffix(chosen, QStringLiteral("csv")));
    if (err.isSuccess())
        QMessageBox::information(this, tr("Export figures log"), tr("Figures log exported"), QMessageBox::Ok);
    else
        QMessageBox::critical(this, tr("Export figures log"), err.msg(), QMessageBox::Ok);
}

} // namespace TavrixStudio
