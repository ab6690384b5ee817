#pragma once

#include <QHash>
#include <QPair>
#include <QTranslator>

// A translator fed from a table, so language changes can be tested without .qm files.
class FakeTranslator : public QTranslator
{
public:
    void add(const char *context, const char *source, const QString &translation)
    {
        m_table.insert(qMakePair(QByteArray(context), QByteArray(source)), translation);
    }

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        return m_table.value(qMakePair(QByteArray(context), QByteArray(source)));
    }

private:
    QHash<QPair<QByteArray, QByteArray>, QString> m_table;
};
