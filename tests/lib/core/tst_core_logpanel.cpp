/*
 * Exercises the log model, the panel that shows it and the table copy action. The log tests report
 * through the process-wide Log instance and then read cells, menus, the scroll bar or the
 * clipboard. A model takes its level from the settings when it is built, so a test that needs
 * another level must store it before creating the model or panel. Records made on the GUI thread
 * are expected in the model as soon as the report call returns. The copy action is also tested
 * alone, on a small standard item model.
 */
#include "core/log.h"
#include "core/logmodel.h"
#include "core/widgets/logpanel.h"
#include "core/widgets/tablecopyaction.h"
#include "faketranslator.h"
#include "support/testsettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace Tavrix;

namespace {

// The group is left open on purpose-free grounds: it belongs to this local object and ends with
// it. QSettings objects of one process share their pending changes, so a model built right
// afterwards sees the value without a sync.
void storeLevel(const QVariant &value)
{
    QSettings settings;
    settings.beginGroup("LogModel");
    settings.setValue("loglvl", value);
}

// A missing key gives an invalid variant, whose toInt() is 0 and so matches none of the levels 1
// to 8.
QVariant readStoredLevel()
{
    QSettings settings;
    return settings.value("LogModel/loglvl");
}

// Collects the display texts of one column in row order, so that a single comparison checks
// content, order and row count together.
QStringList column(const QAbstractItemModel &model, int col)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, col).data().toString();
    return texts;
}

// Matches the untranslated title, so it finds the menu only while no translator replaces that
// text; languageChange() therefore does its own search. Returns null when nothing matches, which
// callers must check before use.
QMenu *levelMenu(LogPanel &panel)
{
    for (QMenu *menu : panel.findChildren<QMenu *>()) {
        if (menu->title() == QLatin1String("Show log level"))
            return menu;
    }
    return nullptr;
}

} // namespace

class TestCoreLogPanel : public QObject
{
    Q_OBJECT

private slots:
    // The C locale keeps locale-dependent text the same on every machine. Q_INIT_RESOURCE
    // registers the icons explicitly, which is needed when a resource is linked in from a static
    // library.
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Q_INIT_RESOURCE(icons);
    }

    // Qt Test calls this before every test function and again before each data row, so a level
    // stored by one row cannot reach the next.
    void init() { TavrixTest::clearSettings(); }

    // Accepted values are whole numbers that name a level, also when stored as text, as "8" shows.
    // Everything else ends at 5: 0, -4 and 99 lie outside 1 to 8, and "2.5" is not cut down to 2.
    void storedLevel_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("missing") << QVariant() << 5;
        QTest::newRow("warnings") << QVariant(3) << 3;
        QTest::newRow("debug3 as text") << QVariant("8") << 8;
        QTest::newRow("garbage text") << QVariant("loud") << 5;
        QTest::newRow("zero") << QVariant(0) << 5;
        QTest::newRow("too large") << QVariant(99) << 5;
        QTest::newRow("negative") << QVariant(-4) << 5;
        QTest::newRow("list") << QVariant(QStringList{"1", "2"}) << 5;
        QTest::newRow("fraction") << QVariant("2.5") << 5;
    }

    // The level survives restarts; damaged values fall back to Details.
    void storedLevel()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        // The "missing" row must leave the key absent. Writing its invalid variant would create an
        // entry, which is a different case.
        if (stored.isValid())
            storeLevel(stored);
        {
            // The inner scope destroys the model before the settings are read back, so a level
            // saved as late as the destructor still counts. For "loud" the model reports 5, and
            // afterwards the store must hold 5 in place of the text.
            LogModel model;
            QCOMPARE(int(model.logLevel().number()), expected);
            QCOMPARE(model.logLevel().name(), Log::instance()->level(LogLevel::Number(expected)).name());
        }
        QCOMPARE(readStoredLevel().toInt(), expected);
    }

    // These rows are raw INI text, so they can hold content that QSettings itself would not write.
    // The first row is well formed and proves that the file is really read: without it, a wrong
    // path would give 5 everywhere and pass unnoticed.
    void damagedSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("expected");
        QTest::newRow("sound file") << QByteArray("[LogModel]\nloglvl=2\n") << 2;
        QTest::newRow("broken variant")
            << QByteArray("[LogModel]\nloglvl=@Variant(\\0\\0\\0\\x7f\\0\\x1)\n") << 5;
        QTest::newRow("rectangle") << QByteArray("[LogModel]\nloglvl=@Rect(1 2 3 4)\n") << 5;
        // An unquoted comma makes QSettings return a string list, so this is not read as the
        // number 3.
        QTest::newRow("list") << QByteArray("[LogModel]\nloglvl=3, 4\n") << 5;
        // Here LogModel is a plain key instead of a section, so LogModel/loglvl does not exist.
        QTest::newRow("group is a value") << QByteArray("LogModel=7\n") << 5;
        // The length is passed because the data starts with a zero byte; without it the
        // constructor would stop there and give an empty array.
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[[[\n=\n[LogModel\nloglvl\n", 22) << 5;
    }

    // Writes the bytes straight to the path QSettings uses, which relies on the settings being
    // kept in an INI file. The directory may not exist yet, hence mkpath(), and the file must be
    // closed before the model is built so that the content is on disk.
    void damagedSettingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, expected);
        QFile file(QSettings().fileName());
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        LogModel model;
        QCOMPARE(int(model.logLevel().number()), expected);
    }

    void columnsAndHeaders()
    {
        LogModel model;
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Record time"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Level"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Text"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

        // No level is stored here, so the default of 5 applies and a detail record just passes the
        // filter.
        Log::instance()->detail("hello");
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex time = model.index(0, 0);
        // Parsing the cell with the expected pattern checks the format, and the five seconds allow
        // for time passing between the report and the comparison.
        const QDateTime stamp = QDateTime::fromString(time.data().toString(), "h:mm:ss, d.MM.yyyy");
        QVERIFY(stamp.isValid());
        QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 5);
        QCOMPARE(model.flags(time), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        // A cell has no children. Returning the full count for a valid parent would make the flat
        // table look like a tree to views.
        QCOMPARE(model.rowCount(time), 0);
        QVERIFY(!model.index(0, 2).data(Qt::EditRole + 100).isValid());
    }

    // Levels 1 to 3 show the error: its code goes behind the level name and its message behind the
    // text. Levels 4 and 5 ignore it, so the same error leaves "Info" and "Open" unchanged.
    void errorSuffix_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<Error>("err");
        QTest::addColumn<QString>("levelText");
        QTest::addColumn<QString>("text");
        const Error apiErr(-17, "Timeout", ErrorTypeModuleApi);
        QTest::newRow("critical with error") << 1 << apiErr << "Critical Errors (-17)"
                                             << "Open: Timeout";
        QTest::newRow("error with error") << 2 << apiErr << "Errors (-17)"
                                          << "Open: Timeout";
        QTest::newRow("warning with error") << 3 << apiErr << "Warnings (-17)"
                                            << "Open: Timeout";
        QTest::newRow("info with error") << 4 << apiErr << "Info"
                                         << "Open";
        QTest::newRow("detail with error") << 5 << apiErr << "Details"
                                           << "Open";
        QTest::newRow("error with success") << 2 << Error::Success() << "Errors"
                                            << "Open";
        // A zero code alone does not mean success: with the module API type the error is still
        // shown, as "Errors (0)" and "Open: strange".
        QTest::newRow("code 0 of module api") << 2 << Error(0, "strange", ErrorTypeModuleApi) << "Errors (0)"
                                              << "Open: strange";
    }

    void errorSuffix()
    {
        QFETCH(int, level);
        QFETCH(Error, err);
        QFETCH(QString, levelText);
        QFETCH(QString, text);
        // Level 8 lets every record through, so each row of the data table yields exactly one
        // model row.
        storeLevel(8);
        LogModel model;
        Log::instance()->report(LogLevel::Number(level), "Open", nullptr, err);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 1).data().toString(), levelText);
        QCOMPARE(model.index(0, 2).data().toString(), text);
        // The tooltip keeps the message as it was reported, without the error text that the
        // display role adds.
        QCOMPARE(model.index(0, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("Open"));
        const QColor color = Log::instance()->level(LogLevel::Number(level)).color();
        for (int col = 0; col < 3; ++col) {
            const QBrush brush = model.index(0, col).data(Qt::ForegroundRole).value<QBrush>();
            QCOMPARE(brush.color(), color);
            QCOMPARE(brush.style(), Qt::SolidPattern);
        }
    }

    // Reports below the chosen importance are hidden but kept, so raising the level brings them
    // back in their original places. At level 3 only w1 and e1 show; level 5 puts i1 between them,
    // and level 8 adds dbg at the end.
    void filterByLevel()
    {
        storeLevel(3);
        LogModel model;
        Log *log = Log::instance();
        log->warning("w1");
        log->info("i1");
        log->error("e1", Error(-1, "x"));
        log->report(LogLevel::LevelDebug1, "dbg");
        QCOMPARE(column(model, 2), QStringList({"w1", "e1: x"}));

        // The spies are created after the first records, so they count only the rebuild. The two
        // visible rows go in one removal, and the three new ones arrive in one insertion rather
        // than one signal per record.
        QSignalSpy reset(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setLogLevel(log->level(LogLevel::LevelDetail));
        QCOMPARE(column(model, 2), QStringList({"w1", "i1", "e1: x"}));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(inserted.size(), 1); // one insertion for the whole rebuild

        model.setLogLevel(log->level(LogLevel::LevelDebug3));
        QCOMPARE(column(model, 2), QStringList({"w1", "i1", "e1: x", "dbg"}));
        // None of the four records is critical, so the strictest level leaves the table empty.
        model.setLogLevel(log->level(LogLevel::LevelCritical));
        QCOMPARE(model.rowCount(), 0);
    }

    void defaultHidesDebug()
    {
        LogModel model;
        for (int n = 1; n <= 8; ++n)
            Log::instance()->report(LogLevel::Number(n), QString::number(n));
        QCOMPARE(column(model, 2), QStringList({"1", "2", "3", "4", "5"}));
    }

    // Clearing must also drop records that the filter hides. Raising the level to Debug 3
    // afterwards would show "hidden before" again if it had survived.
    void clearForgetsRecords()
    {
        LogModel model;
        Log::instance()->info("before");
        Log::instance()->report(LogLevel::LevelDebug2, "hidden before");
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        Log::instance()->info("after");
        model.setLogLevel(Log::instance()->level(LogLevel::LevelDebug3));
        QCOMPARE(column(model, 2), QStringList({"after"}));
    }

    void panelLayoutAndMenu()
    {
        storeLevel(3);
        LogPanel panel;
        QCOMPARE(panel.objectName(), QStringLiteral("TavrixLogPanel"));
        QCOMPARE(panel.windowTitle(), QStringLiteral("Log"));
        QTableView *view = panel.view();
        QCOMPARE(panel.widget(), view);
        QVERIFY(view->horizontalHeader()->isHidden());
        QVERIFY(view->verticalHeader()->isHidden());
        QCOMPARE(view->columnWidth(0), 175);
        QCOMPARE(view->columnWidth(1), 135);
        QVERIFY(!view->wordWrap());
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);

        QMenu *lvlMenu = levelMenu(panel);
        QVERIFY(lvlMenu);
        // The level menu is a submenu whose parent is the context menu, which gives access to the
        // other actions without a separate accessor.
        QMenu *menu = qobject_cast<QMenu *>(lvlMenu->parent());
        QVERIFY(menu);
        QStringList texts;
        for (QAction *act : menu->actions())
            texts << act->text();
        // The comparison covers every action, so a separator, which has an empty text, would make
        // it fail as well. The index-based checks below depend on this order.
        QCOMPARE(texts,
                 QStringList({"&Copy", "Select All", "Clear", "Show log level", "Recalculate rows size"}));
        QCOMPARE(menu->actions().at(0)->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(menu->actions().at(0)->statusTip(), QStringLiteral("Copy selected text"));
        QCOMPARE(menu->actions().at(1)->shortcut(), QKeySequence(QKeySequence::SelectAll));
        QCOMPARE(menu->actions().at(2)->shortcut(), QKeySequence("Ctrl+D"));

        QStringList levels;
        QStringList checked;
        for (QAction *act : lvlMenu->actions()) {
            levels << act->text();
            QVERIFY(act->isCheckable());
            if (act->isChecked())
                checked << act->text();
        }
        QCOMPARE(levels, QStringList({"Critical Errors", "Errors", "Warnings", "Info", "Details", "Debug 1",
                                      "Debug 2", "Debug 3"}));
        QCOMPARE(checked, QStringList({"Warnings"}));

        // Choosing a level from the menu refilters the table.
        Log::instance()->info("info record");
        QCOMPARE(panel.model()->rowCount(), 0);
        // Index 4 is "Details", level 5, since the entries start at level 1. The info record made
        // at level 3 was held back and appears now, and "Warnings" must lose its check mark.
        lvlMenu->actions().at(4)->trigger();
        QCOMPARE(int(panel.model()->logLevel().number()), 5);
        QCOMPARE(panel.model()->rowCount(), 1);
        QVERIFY(!lvlMenu->actions().at(2)->isChecked());

        // The context menu opens where the user clicked.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Emitting the signal directly avoids simulating a right click, whose effect depends on
        // the platform. The menu may open only after further events, hence the polling check.
        emit view->customContextMenuRequested(QPoint(5, 5));
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    }

    void keyboardShortcuts()
    {
        LogPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.activateWindow();
        panel.view()->setFocus();
        // The copy shortcut has widget scope and works only while the view itself has focus.
        // Activation by the window system can take time, so the test waits before sending keys.
        QTRY_VERIFY(panel.view()->hasFocus());

        Log::instance()->info("first");
        Log::instance()->info("second");
        QTest::keyClick(panel.view(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(panel.view()->selectionModel()->selectedRows().size(), 2);
        // Emptying the clipboard first ensures that the text read below comes from this key press.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(panel.view(), Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
        QCOMPARE(lines.size(), 2);
        // The first cell is the record time, which differs on every run, so only the end of the
        // line is compared.
        QVERIFY(lines.at(0).endsWith("\tInfo\tfirst"));
        QVERIFY(lines.at(1).endsWith("\tInfo\tsecond"));

        QTest::keyClick(panel.view(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(panel.model()->rowCount(), 0);
    }

    // While the view is at the bottom new records scroll in; after the user
    // scrolled up the view stays where it is.
    void autoScroll()
    {
        LogPanel panel;
        panel.resize(400, 150);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QScrollBar *bar = panel.view()->verticalScrollBar();
        // Fifty rows are far more than a panel 150 pixels high can show, so the scroll bar gets a
        // real range; otherwise 0 would equal the maximum and prove nothing.
        for (int i = 0; i < 50; ++i)
            Log::instance()->info(QStringLiteral("record %1").arg(i));
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        bar->setValue(0);
        for (int i = 0; i < 10; ++i)
            Log::instance()->info(QStringLiteral("later %1").arg(i));
        QCOMPARE(bar->value(), 0);

        // Returning to the bottom must switch following on again, with no other action by the
        // user.
        bar->setValue(bar->maximum());
        Log::instance()->info("back at the bottom");
        QCOMPARE(bar->value(), bar->maximum());
        // The bar can also stand at its maximum when its range has not yet grown for the new row,
        // so the position of the last row is checked as well.
        const QRect last = panel.view()->visualRect(panel.model()->index(panel.model()->rowCount() - 1, 2));
        QVERIFY(panel.view()->viewport()->rect().contains(last.center()));
    }

    // The main window starts with the panel hidden; records made meanwhile
    // still end with the newest one in view once the user shows the panel.
    void autoScrollAfterShow()
    {
        LogPanel panel;
        panel.resize(400, 150);
        for (int i = 0; i < 60; ++i)
            Log::instance()->info(QStringLiteral("hidden %1").arg(i));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        Log::instance()->info("shown");
        // Lets pending layout and scroll events run before the bar is read; a view filled while
        // hidden may not have its final range at once.
        QCoreApplication::processEvents();
        QScrollBar *bar = panel.view()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void languageChange()
    {
        LogPanel panel;
        panel.show();
        // Entries are keyed by context and source text. The panel, the copy action and the level
        // names each use a context of their own, so one entry from each shows that all three are
        // refreshed.
        FakeTranslator tr;
        tr.add("Tavrix::LogPanel", "Log", QString::fromUtf8("Журнал"));
        tr.add("Tavrix::LogPanel", "Clear", QString::fromUtf8("Очистить"));
        tr.add("Tavrix::LogPanel", "Show log level", QString::fromUtf8("Уровень журнала"));
        tr.add("TableCopyAction", "&Copy", QString::fromUtf8("&Копировать"));
        tr.add("Tavrix::Log", "Errors", QString::fromUtf8("Ошибки"));
        QCoreApplication::installTranslator(&tr);
        Log::instance()->retranslate(); // the main window does this on a language change
        // Widgets get the language change through the event loop, so the title is polled rather
        // than compared at once.
        QTRY_COMPARE(panel.windowTitle(), QString::fromUtf8("Журнал"));
        QMenu *lvlMenu = nullptr;
        for (QMenu *menu : panel.findChildren<QMenu *>()) {
            if (menu->title() == QString::fromUtf8("Уровень журнала"))
                lvlMenu = menu;
        }
        QVERIFY(lvlMenu);
        QCOMPARE(lvlMenu->actions().at(1)->text(), QString::fromUtf8("Ошибки"));
        QCOMPARE(panel.findChild<TableCopyAction *>()->text(), QString::fromUtf8("&Копировать"));

        QCoreApplication::removeTranslator(&tr);
        Log::instance()->retranslate();
        QTRY_COMPARE(panel.windowTitle(), QStringLiteral("Log"));
        // The pointer was found while the translation was active, so this also requires that the
        // menu object is kept and only its texts change.
        QCOMPARE(lvlMenu->actions().at(1)->text(), QStringLiteral("Errors"));
    }

    // Cell texts are the column letter followed by the row number, so point {2, 1} is "c1".
    // Columns are joined by tabs and rows by line breaks, with no padding for unselected cells: c1
    // follows the break directly although a1 and b1 are missing.
    void copyCells_data()
    {
        QTest::addColumn<QList<QPoint>>("cells"); // (column, row)
        QTest::addColumn<int>("hiddenColumn");
        QTest::addColumn<int>("hiddenRow");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two rows") << QList<QPoint>{{0, 0}, {1, 0}, {2, 1}} << -1 << -1 << "a0\tb0\nc1";
        QTest::newRow("unsorted selection")
            << QList<QPoint>{{2, 1}, {1, 0}, {0, 0}} << -1 << -1 << "a0\tb0\nc1";
        QTest::newRow("single") << QList<QPoint>{{1, 2}} << -1 << -1 << "b2";
        QTest::newRow("hidden column skipped")
            << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}} << 1 << -1 << "a0\tc0";
        QTest::newRow("hidden row skipped") << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}} << -1 << 1 << "a0\na2";
        // Hidden cells are normally left out, but the first cell of the selection is copied even
        // when its column is hidden, so a0 stays in the result.
        QTest::newRow("hidden first cell kept") << QList<QPoint>{{0, 0}, {1, 0}} << 0 << -1 << "a0\tb0";
    }

    void copyCells()
    {
        QFETCH(QList<QPoint>, cells);
        QFETCH(int, hiddenColumn);
        QFETCH(int, hiddenRow);
        QFETCH(QString, expected);
        QStandardItemModel model(3, 3);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("%1%2").arg(QChar('a' + c)).arg(r)));
        }
        QTableView view;
        view.setModel(&model);
        // The view is the action's parent and deletes it, so there is no delete here.
        auto *copy = new TableCopyAction(&view);
        QCOMPARE(copy->parent(), &view);
        QCOMPARE(copy->shortcutContext(), Qt::WidgetShortcut);
        if (hiddenColumn >= 0)
            view.setColumnHidden(hiddenColumn, true);
        if (hiddenRow >= 0)
            view.setRowHidden(hiddenRow, true);
        // Select adds to the current selection without clearing it, so cells are picked one by one
        // in the order of the data row. The unsorted row relies on this.
        for (const QPoint &cell : cells)
            view.selectionModel()->select(model.index(cell.y(), cell.x()), QItemSelectionModel::Select);

        // A known text in the clipboard shows whether the action wrote anything at all.
        QGuiApplication::clipboard()->setText("untouched");
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    // With no selection the copy must leave the clipboard alone, not replace its content with an
    // empty text.
    void copyNothingSelected()
    {
        QStandardItemModel model(2, 2);
        QTableView view;
        view.setModel(&model);
        TableCopyAction copy(&view);
        QGuiApplication::clipboard()->setText("untouched");
        copy.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    }
};

QTEST_MAIN(TestCoreLogPanel)
#include "tst_core_logpanel.moc"
