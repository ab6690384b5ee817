#pragma once

#include <QDialog>

namespace Ui {
class WaitDialog;
}

// Frameless application-modal banner shown while a long operation blocks
// the window. GUI thread only.
class WaitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WaitDialog(QWidget *parent = nullptr);
    ~WaitDialog() override;

    void setText(const QString &text);

private:
    Ui::WaitDialog *m_ui;
};
