/*
 * Builds the error values of recording and replay: each function pairs one code with a translated
 * sentence and fills in the path, detail or numbers its caller supplies. Nothing is logged and no
 * state is kept, so the caller decides whether to return, show or drop the result.
 */
#include "record/recorderrors.h"

namespace Tavrix {

Error RecordErrors::createFailed(const QString &path, const QString &detail)
{
    // Passing both texts to one arg() call replaces the markers in a single pass; with chained
    // calls, a path containing "%2" would swallow the detail.
    return Error(CodeCreate, tr("Cannot create the recording file %1: %2").arg(path, detail));
}

Error RecordErrors::writeFailed(const QString &detail)
{
    return Error(CodeWrite, tr("Recording stopped: the file could not be written (%1)").arg(detail));
}

Error RecordErrors::diskFull(const QString &path)
{
    return Error(CodeDiskFull, tr("Recording stopped: no space left for %1").arg(path));
}

Error RecordErrors::overrun()
{
    return Error(CodeOverrun, tr("Recording stopped: the disk cannot keep up with the data rate"));
}

Error RecordErrors::sampleGap(int channel, quint64 expected, quint64 got)
{
    // Chained arg() calls are fine here because the inserted numbers cannot contain a marker.
    return Error(CodeGap, tr("Recording stopped: channel %1 lost samples (expected sample %2, got %3)")
                              .arg(channel)
                              .arg(expected)
                              .arg(got));
}

Error RecordErrors::openFailed(const QString &path, const QString &detail)
{
    return Error(CodeOpen, tr("Cannot open %1: %2").arg(path, detail));
}

Error RecordErrors::foreignFile(const QString &path)
{
    return Error(CodeForeign, tr("%1 is not a recording of this workbench").arg(path));
}

Error RecordErrors::damagedFile(const QString &path, const QString &detail)
{
    return Error(CodeDamaged, tr("The recording %1 is damaged: %2").arg(path, detail));
}

Error RecordErrors::readFailed(const QString &detail)
{
    return Error(CodeRead, tr("Cannot read the recording: %1").arg(detail));
}

Error RecordErrors::notRecording()
{
    return Error(CodeNotRecording, tr("No recording is open"));
}

Error RecordErrors::csvFailed(const QString &path, const QString &detail)
{
    return Error(CodeCsv, tr("Cannot write %1: %2").arg(path, detail));
}

} // namespace Tavrix
