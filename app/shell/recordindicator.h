#pragma once

#include <QLabel>
#include <QTimer>

namespace TavrixStudio {

class RecordController;

// The status bar's recording indicator: while a recording runs it shows the
// recording time, the samples written, the file size and the free space,
// refreshed twice a second; otherwise it is hidden. GUI thread only.
class RecordIndicator : public QLabel
{
    Q_OBJECT
public:
    explicit RecordIndicator(RecordController *controller, QWidget *parent = nullptr);

    void refresh();

private:
    RecordController *m_controller;
    QTimer m_timer;
};

} // namespace TavrixStudio
