/*
 * Checks the layout DataBlockFile writes: bare doubles in frames, one value per block in list
 * order, with as many frames as the first block has samples. The layout tests go through
 * written(), which reads the bytes back from memory; nothingToSave covers save() when there is no
 * first block.
 */
#include <QBuffer>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstring>

#include "acquisition/datablockfile.h"
#include "support/modaldialog.h"

using namespace TavrixStudio;

namespace {

QSharedPointer<DataBlock> block(int n, double base)
{
    QSharedPointer<DataBlock> b(new DataBlock);
    for (int i = 0; i < n; ++i)
        b->values.append(base + i);
    return b;
}

QVector<double> written(const QList<QSharedPointer<DataBlock>> &blocks)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // A failed write gives an empty vector, which the callers' size checks then catch.
    if (!DataBlockFile::write(buf, blocks))
        return {};
    QVector<double> out(int(buf.data().size() / 8));
    std::memcpy(out.data(), buf.data().constData(), size_t(buf.data().size()));
    return out;
}

} // namespace

class TestDataBlockFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void oneChannel()
    {
        const QVector<double> v = written({block(2500, 0)});
        QCOMPARE(v.size() * 8, 20000);
        QCOMPARE(v[2499], 2499.0);
    }

    void framesInterleaveChannels()
    {
        const QVector<double> v = written({block(10, 0), block(10, 100)});
        QCOMPARE(v.size() * 8, 160);
        // Frame k starts at 2k: for k = 3, v[6] is 3 and v[7] is 103.
        for (int k = 0; k < 10; ++k) {
            QCOMPARE(v[2 * k], double(k));
            QCOMPARE(v[2 * k + 1], 100.0 + k);
        }
    }

    // Missing or short blocks of later channels read NaN, never foreign data.
    void missingSamplesAreNaN()
    {
        // Four samples in the first block times four channels make 16 values. The second block
        // runs out after 10 and 11, and the last one's 24 and 25 are left out.
        const QVector<double> v = written({block(4, 0), block(2, 10), nullptr, block(6, 20)});
        QCOMPARE(v.size(), 16);
        const double expect[16] = {0, 10, NAN, 20, 1, 11, NAN, 21, 2, NAN, NAN, 22, 3, NAN, NAN, 23};
        for (int i = 0; i < 16; ++i) {
            // NaN does not equal itself under ==, so it is tested with isnan.
            if (std::isnan(expect[i]))
                QVERIFY2(std::isnan(v[i]), qPrintable(QString::number(i)));
            else
                QCOMPARE(v[i], expect[i]);
        }
    }

    void nothingToSave_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("no run") << 0;
        QTest::newRow("first channel without block") << 1;
    }
    void nothingToSave()
    {
        QFETCH(int, kind);
        QList<QSharedPointer<DataBlock>> blocks;
        // The second block has five samples, but without a first block there is still nothing to
        // save.
        if (kind == 1)
            blocks = {nullptr, block(5, 0)};
        QString shown;
        // Set up before save(), since the box has to be closed from this callback for the call to
        // return.
        TavrixTest::whenModal("The message box", [&shown](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            shown = box->text();
            box->accept();
        });
        QVERIFY(DataBlockFile::save(nullptr, blocks, QDir::homePath()).isEmpty());
        QCOMPARE(shown, QStringLiteral("No data to save!"));
    }
};

QTEST_MAIN(TestDataBlockFile)
#include "tst_datablockfile.moc"
