// The shared modal-dialog watcher on plain dialogs: the scripted sequences the
// dialog tests rely on, and that a wrong turn ends the dialog instead of the suite.

#include "support/modaldialog.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using TavrixTest::ModalWatcher;

class TestModalWatcher : public QObject
{
    Q_OBJECT

private slots:
    // A step opens a message box over its dialog: the box is the next step, and
    // the dialog, up again once the box closed, is not taken for a new one.
    void nestedBoxIsTheNextStep()
    {
        QDialog outer;
        outer.setWindowTitle(QStringLiteral("Outer"));
        QString answer;
        ModalWatcher script(QStringLiteral("The outer dialog and its box"));
        script.then([&answer](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            QVERIFY(dialog);
            const int button =
                QMessageBox::question(dialog, QStringLiteral("Sure?"), QStringLiteral("Write it?"));
            answer = button == QMessageBox::Yes ? QStringLiteral("yes") : QStringLiteral("no");
            dialog->accept();
        });
        script.thenMessage(QMessageBox::Yes);
        QCOMPARE(outer.exec(), int(QDialog::Accepted));
        QCOMPARE(answer, QStringLiteral("yes"));
        QCOMPARE(script.pending(), 0);
        QCOMPARE(script.handled(), 2);
        QCOMPARE(script.seen(), QStringList{QStringLiteral("Sure?|Write it?")});
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(";")));
    }

    // A dialog with no step left is recorded and closed, so exec() returns.
    void dialogBeyondTheScriptIsClosed()
    {
        ModalWatcher script(QStringLiteral("No dialog"));
        QDialog stray;
        stray.setWindowTitle(QStringLiteral("Stray"));
        QCOMPARE(stray.exec(), int(QDialog::Rejected));
        QCOMPARE(script.unexpected(), QStringList{QStringLiteral("QDialog Stray")});
    }

    // One handler for every dialog, in order; a file dialog aside, none goes to
    // it twice.
    void handlerSeesEachDialogOnce()
    {
        QStringList titles;
        ModalWatcher watcher(QStringLiteral("The boxes"), [&titles](QWidget *w) {
            titles << w->windowTitle();
            qobject_cast<QDialog *>(w)->done(0);
        });
        for (const QString &title : {QStringLiteral("One"), QStringLiteral("Two")}) {
            QMessageBox box(QMessageBox::Information, title, QStringLiteral("text"));
            box.exec();
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
        QCOMPARE(watcher.handled(), 2);
    }
};

QTEST_MAIN(TestModalWatcher)
#include "tst_modalwatcher.moc"
