#pragma once

#include "core/error.h"

#include <QObject>

namespace Tavrix {

// Errors of recording and replay (type ErrorTypeStd, codes -100 and below).
// The class only carries the translation context; callable from any thread.
class RecordErrors : public QObject
{
    Q_OBJECT

public:
    enum Code : int {
        CodeCreate = -100,
        CodeWrite = -101,
        CodeDiskFull = -102,
        CodeOverrun = -103,
        CodeGap = -104,
        CodeOpen = -105,
        CodeForeign = -106,
        CodeDamaged = -107,
        CodeRead = -108,
        CodeNotRecording = -109,
        CodeCsv = -110,
    };

    static Error createFailed(const QString &path, const QString &detail);
    static Error writeFailed(const QString &detail);
    static Error diskFull(const QString &path);
    static Error overrun();
    static Error sampleGap(int channel, quint64 expected, quint64 got);
    static Error openFailed(const QString &path, const QString &detail);
    static Error foreignFile(const QString &path);
    static Error damagedFile(const QString &path, const QString &detail);
    static Error readFailed(const QString &detail);
    static Error notRecording();
    static Error csvFailed(const QString &path, const QString &detail);
};

} // namespace Tavrix
