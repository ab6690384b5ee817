#pragma once

#include <QObject>

class QCheckBox;
class QLineEdit;
class QWidget;

// Couples a check box (whether a file is used at all) with a read-only line
// edit showing the chosen file: clicking the edit, or ticking the box while
// no file is chosen, opens a file dialog. Subclasses give the dialog's caption
// and filters and the settings key remembering the last file. GUI thread only.
class OptionalFileSelection : public QObject
{
    Q_OBJECT
public:
    // With enable false the check box is disabled and the edit does nothing.
    OptionalFileSelection(QWidget *parent, QCheckBox *check, QLineEdit *edit, bool enable);

    void startFileSelection();

    virtual QString fileDlgCaption() const = 0;
    virtual QString fileDlgFilters() const = 0;
    // Empty when the last file is not to be remembered.
    virtual QString fileLastdirSettingsEntry() const = 0;

    bool eventFilter(QObject *obj, QEvent *event) override;

public slots:
    void onEnabledChanged(int state);

private:
    QWidget *m_parentWidget;
    QCheckBox *m_check;
    QLineEdit *m_edit;
};
