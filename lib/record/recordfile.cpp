/*
 * Writes a recording into an HDF5 file that other processes can read while it grows. create() lays
 * out the attributes, groups, one dataset per channel, the optional figures table and the counts,
 * then switches to single-writer mode, after which only appends and count updates follow. append()
 * and appendFigures() first claim disk space through ensureSpace(), then extend a dataset and
 * write its tail; flush() publishes the counts. A failed library write goes through failure(),
 * which abandons the file without further writes, whereas a refused space claim leaves it open.
 * close() flushes, closes the objects before the file and returns unused space.
 */
#include "record/recordfile.h"

#include "record/h5util.h"
#include "record/recorderrors.h"
#include "record/recordlayout.h"


#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace Tavrix {

namespace L = RecordLayout;

// State of one open file; a null d means closed. datasets and written run in parallel, indexed by
// run channel. Members are destroyed in reverse order, so file, declared first, is closed after
// the objects inside it.
struct RecordFile::Impl
{
    H5::Handle file;
    std::vector<H5::Handle> datasets;
    std::vector<quint64> written;
    H5::Handle figures;
    H5::Handle counts;
    H5::Handle figuresType;
    quint64 figuresRows = 0;
    bool doublePrecision = false;
    std::vector<float> floatBuf;
    Options options;
    int fd = -1;              // the file driver's descriptor, for claiming space
    qint64 reservedTo = 0;    // file offset up to which space is claimed
    qint64 sinceCheck = 0;    // bytes appended since the last claim check
    qint64 slack = 0;         // room a new storage chunk of every dataset needs
    bool noPrealloc = false;  // the file system cannot preallocate
};

namespace {

// Creates an empty one-dimensional dataset without an upper size limit. The library allows such a
// dataset only with chunked storage, so chunk must be above 0.
H5::Handle extendable(hid_t parent, const char *name, hid_t type, hsize_t chunk)
{
    const hsize_t dims[1] = {0};
    const hsize_t maxDims[1] = {H5S_UNLIMITED};
    H5::Handle space(H5Screate_simple(1, dims, maxDims));
    H5::Handle dcpl(H5Pcreate(H5P_DATASET_CREATE));
    if (!space || !dcpl)
        return H5::Handle();
    const hsize_t chunkDims[1] = {chunk};
    if (H5Pset_chunk(dcpl.id(), 1, chunkDims) < 0)
        return H5::Handle();
    // Samples are only appended: a cache of two chunks per dataset is enough,
    // where the library's default (1 MiB each) would cost a run of 128
    // channels 128 MiB.
    H5::Handle dapl(H5Pcreate(H5P_DATASET_ACCESS));
    const size_t chunkBytes = size_t(chunk) * H5Tget_size(type);
    // With 32768 floats a chunk is 131072 bytes and the cache 262144, which makes 32 MiB for 128
    // channels. The weight 1.0 lets fully written chunks leave the cache first, as an appender
    // does not return to them.
    if (!dapl || H5Pset_chunk_cache(dapl.id(), 101, 2 * chunkBytes, 1.0) < 0)
        return H5::Handle();
    return H5::Handle(H5Dcreate2(parent, name, type, space.id(), H5P_DEFAULT, dcpl.id(), dapl.id()));
}

// Appends n elements of memType from data to a 1-D extendable dataset that
// holds `have`. On failure the library's message is taken at once: every
// later call, even a close, clears it.
bool appendRows(hid_t ds, hid_t memType, const void *data, hsize_t have, hsize_t n, QString *why)
{
    auto fail = [why] {
        *why = H5::lastMessage();
        return false;
    };
    // The extent grows first, then only the new tail is selected: with have 100 and n 50 the size
    // becomes 150 and elements 100 to 149 are written.
    const hsize_t newSize[1] = {have + n};
    if (H5Dset_extent(ds, newSize) < 0)
        return fail();
    H5::Handle fileSpace(H5Dget_space(ds));
    const hsize_t start[1] = {have};
    const hsize_t count[1] = {n};
    if (!fileSpace || H5Sselect_hyperslab(fileSpace.id(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
        return fail();
    H5::Handle memSpace(H5Screate_simple(1, count, nullptr));
    if (!memSpace || H5Dwrite(ds, memType, memSpace.id(), fileSpace.id(), H5P_DEFAULT, data) < 0)
        return fail();
    return true;
}

} // namespace

RecordFile::RecordFile() = default;

// The result of this close is lost; an owner that needs to know whether the data reached the file
// calls close() itself beforehand.
RecordFile::~RecordFile()
{
    if (isOpen())
        close();
}

bool RecordFile::isOpen() const
{
    return d && d->file.valid();
}

// Answers 0 for an unknown channel and also once the file is closed, because the counts go away
// with d.
quint64 RecordFile::samplesWritten(int channel) const
{
    if (!d || channel < 0 || size_t(channel) >= d->written.size())
        return 0;
    return d->written[size_t(channel)];
}

quint64 RecordFile::figuresRows() const
{
    return d ? d->figuresRows : 0;
}

// Usable only when the failing library call was the last one made; otherwise the message must be
// saved at the failure and passed to the other overload.
Error RecordFile::failure(const QString &what)
{
    return failure(what, H5::lastMessage());
}

// Ends the recording: after this isOpen() is false and appends answer notRecording(). A full
// volume, a file size limit and an exceeded quota are all reported as a full disk; any other cause
// becomes a write error with the library's text.
Error RecordFile::failure(const QString &what, const QString &message)
{
    abandon();
    const int err = H5::errnoOf(message);
    if (err == ENOSPC || err == EFBIG || err == EDQUOT)
        return RecordErrors::diskFull(m_path);
    return RecordErrors::writeFailed(message.isEmpty() ? what : what + QStringLiteral(": ") + message);
}

// Everything is built in a local Impl and moved to d only when the layout is complete, so a
// failing step leaves the object closed. An existing file at path is overwritten.
Error RecordFile::create(const QString &path, const RecordRun &run, const Options &options)
{
    H5::quietErrors();
    if (isOpen())
        close();
    m_path = path;
    m_totalSamples = 0;
    auto impl = std::make_unique<Impl>();
    impl->doublePrecision = options.doublePrecision;
    impl->options = options;

    auto fail = [&](const char *step) {
        // The message is read before impl is reset, because the closes that follow would clear it.
        const QString detail = H5::lastMessage();
        impl.reset(); // closes whatever was made
        return RecordErrors::createFailed(path, detail.isEmpty() ? QString::fromLatin1(step) : detail);
    };

    // Single-writer/multiple-reader mode needs the newest file format.
    H5::Handle fapl(H5Pcreate(H5P_FILE_ACCESS));
    if (!fapl || H5Pset_libver_bounds(fapl.id(), H5F_LIBVER_LATEST, H5F_LIBVER_LATEST) < 0)
        return fail("file access properties");
    impl->file = H5::Handle(H5Fcreate(H5::filePath(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl.id()));
    if (!impl->file)
        return fail("create");
    const hid_t root = impl->file.id();

    const QString startTime = run.startTime.toUTC().toString(Qt::ISODateWithMs);
    const QString sampleType = options.doublePrecision ? QStringLiteral("float64") : QStringLiteral("float32");
    bool ok = H5::writeAttr(root, L::AttrFormat, QString::fromLatin1(L::FormatName)) &&
              H5::writeAttr(root, L::AttrFormatVersion, qint64(L::FormatVersion)) &&
              H5::writeAttr(root, L::AttrSoftware, QStringLiteral("Tavrix Studio")) &&
              H5::writeAttr(root, L::AttrSoftwareVersion, run.softwareVersion) &&
              H5::writeAttr(root, L::AttrStartTime, startTime) &&
              H5::writeAttr(root, L::AttrSampleType, sampleType) &&
              H5::writeAttr(root, L::AttrChannelCount, qint64(run.channels.size())) &&
              H5::writeAttr(root, L::AttrDeviceCount, qint64(run.sources.size()));
    if (!ok)
        return fail("root attributes");

    H5::Handle devices(H5Gcreate2(root, L::DevicesGroup, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    if (!devices)
        return fail("devices group");
    for (int i = 0; i < run.sources.size(); ++i) {
        const RecordSource &src = run.sources.at(i);
        const QByteArray name = QByteArrayLiteral("dev") + QByteArray::number(i);
        H5::Handle g(H5Gcreate2(devices.id(), name.constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        ok = g && H5::writeAttr(g.id(), L::AttrDeviceString, src.devStr) &&
             H5::writeAttr(g.id(), L::AttrDeviceKey, src.devKey) &&
             H5::writeAttr(g.id(), L::AttrDeviceType, src.typeName) &&
             H5::writeAttr(g.id(), L::AttrSerial, src.serial) &&
             H5::writeAttr(g.id(), L::AttrSampleRate, src.sampleRate) &&
             H5::writeAttr(g.id(), L::AttrConfiguration, src.configuration);
        if (!ok)
            return fail("device group");
    }

    H5::Handle channels(H5Gcreate2(root, L::ChannelsGroup, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    if (!channels)
        return fail("channels group");
    const hid_t fileType = options.doublePrecision ? H5T_IEEE_F64LE : H5T_IEEE_F32LE;
    const hsize_t chunk = options.chunkSamples > 0 ? options.chunkSamples : 32768;
    for (int i = 0; i < run.channels.size(); ++i) {
        const RecordChannel &ch = run.channels.at(i);
        // Checked before the index is used; a channel must refer to one of the run's sources.
        if (ch.source < 0 || ch.source >= run.sources.size())
            return fail("channel without device");
        const RecordSource &src = run.sources.at(ch.source);
        // Padded to three digits, 7 gives ch007, so that name order matches channel order up to
        // ch999.
        const QByteArray name = QStringLiteral("ch%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
        H5::Handle ds = extendable(channels.id(), name.constData(), fileType, chunk);
        const hid_t id = ds.id();
        // The && chain stops at the first failed attribute. The stored channel number counts from
        // one, so physChannel 0 is written as 1, while the run channel and device index count from
        // zero.
        ok = ds && H5::writeAttr(id, L::AttrRunChannel, qint64(i)) &&
             H5::writeAttr(id, L::AttrDevice, qint64(ch.source)) &&
             H5::writeAttr(id, L::AttrDeviceString, src.devStr) &&
             H5::writeAttr(id, L::AttrDeviceKey, src.devKey) &&
             H5::writeAttr(id, L::AttrChannelNumber, qint64(ch.physChannel + 1)) &&
             H5::writeAttr(id, L::AttrChannelName, ch.name) &&
             H5::writeAttr(id, L::AttrSampleRate, src.sampleRate) &&
             H5::writeAttr(id, L::AttrRangeMin, ch.rangeMin) &&
             H5::writeAttr(id, L::AttrRangeMax, ch.rangeMax) &&
             H5::writeAttr(id, L::AttrUnit, ch.unit) && H5::writeAttr(id, L::AttrUnitCode, qint64(ch.unitCode)) &&
             H5::writeAttr(id, L::AttrMode, qint64(ch.mode)) && H5::writeAttr(id, L::AttrModeName, ch.modeName) &&
             H5::writeAttr(id, L::AttrStartTime, startTime) &&
             H5::writeAttr(id, L::AttrSoftwareVersion, run.softwareVersion);
        if (!ok)
            return fail("channel dataset");
        impl->datasets.push_back(std::move(ds));
        impl->written.push_back(0);
    }

    // Without the figures log the handle stays empty, and appendFigures() then succeeds without
    // writing.
    if (options.figuresLog) {
        impl->figuresType = H5::figuresRowType();
        if (!impl->figuresType)
            return fail("figures type");
        impl->figures = extendable(root, L::FiguresDataset, impl->figuresType.id(), 256);
        if (!impl->figures)
            return fail("figures table");
    }

    {
        // One count per channel plus a last one for the figures rows: four channels make five
        // entries. flush() fills them in the same order.
        const hsize_t dims[1] = {hsize_t(run.channels.size()) + 1};
        H5::Handle space(H5Screate_simple(1, dims, nullptr));
        H5::Handle dcpl(H5Pcreate(H5P_DATASET_CREATE));
        // Space now: the counts are rewritten in place while the file grows.
        if (!space || !dcpl || H5Pset_alloc_time(dcpl.id(), H5D_ALLOC_TIME_EARLY) < 0)
            return fail("sample counts");
        impl->counts = H5::Handle(H5Dcreate2(root, L::CountsDataset, H5T_STD_U64LE, space.id(), H5P_DEFAULT,
                                             dcpl.id(), H5P_DEFAULT));
        // Zeros give a reader valid counts before the first flush.
        const std::vector<unsigned long long> zeros(dims[0], 0);
        if (!impl->counts ||
            H5Dwrite(impl->counts.id(), H5T_NATIVE_ULLONG, H5S_ALL, H5S_ALL, H5P_DEFAULT, zeros.data()) < 0)
            return fail("sample counts");
    }

    const qint64 elem = options.doublePrecision ? 8 : 4;
    // Every dataset may start a new chunk at about the same time, so room for one each is set
    // aside plus 1 MiB: 128 channels of 32768 floats need 16777216 + 1048576 = 17825792 bytes.
    impl->slack = qint64(run.channels.size()) * qint64(chunk) * elem + (qint64(1) << 20);
    void *handle = nullptr;
    // For the default file driver the returned pointer leads to its int file descriptor. The
    // library still owns that descriptor, which is used here only to claim space, and closed by
    // hand only in abandon().
    if (H5Fget_vfd_handle(root, H5P_DEFAULT, &handle) >= 0 && handle)
        impl->fd = *static_cast<int *>(handle);

    // From here on no object may be added; datasets may only grow.
    if (H5Fstart_swmr_write(root) < 0)
        return fail("single-writer mode");
    d = std::move(impl);
    // ensureSpace() works on d, so it can run only after the move. If the first reserve cannot be
    // had, the new file is removed again.
    const Error space = ensureSpace(0);
    if (!space.isSuccess()) {
        close();
        QFile::remove(path);
        return space;
    }
    return Success();
}

// Adds n values at the end of one channel. Continuity is not checked here: the values are taken to
// follow directly on those already written.
Error RecordFile::append(int channel, const double *values, size_t n)
{
    H5::quietErrors();
    if (!isOpen())
        return RecordErrors::notRecording();
    if (channel < 0 || size_t(channel) >= d->datasets.size())
        return RecordErrors::writeFailed(QStringLiteral("channel %1 is not recorded").arg(channel));
    if (n == 0)
        return Success();
    // Counted in stored bytes, not in the doubles passed in: 1000 values take 4000 bytes as
    // float32.
    const Error space = ensureSpace(n * (d->doublePrecision ? 8 : 4));
    if (!space.isSuccess())
        return space;
    const void *data = values;
    hid_t memType = H5T_NATIVE_DOUBLE;
    if (!d->doublePrecision) {
        // Narrowed here rather than by the library: its conversion path is far slower.
        d->floatBuf.resize(n);
        for (size_t i = 0; i < n; ++i)
            d->floatBuf[i] = float(values[i]);
        data = d->floatBuf.data();
        memType = H5T_NATIVE_FLOAT;
    }
    // The count also serves as the write position, so it moves on only after the write has
    // succeeded.
    quint64 &have = d->written[size_t(channel)];
    QString why;
    if (!appendRows(d->datasets[size_t(channel)].id(), memType, data, have, n, &why))
        return failure(QStringLiteral("append"), why);
    have += n;
    m_totalSamples += n;
    return Success();
}

Error RecordFile::appendFigures(const QVector<RecordFiguresRow> &rows)
{
    H5::quietErrors();
    if (!isOpen())
        return RecordErrors::notRecording();
    if (!d->figures || rows.isEmpty())
        return Success();
    const Error space = ensureSpace(size_t(rows.size()) * sizeof(RecordFiguresRow));
    if (!space.isSuccess())
        return space;
    QString why;
    // The rows lie contiguously in the vector and are handed over as they are, with figuresType
    // describing their memory layout.
    if (!appendRows(d->figures.id(), d->figuresType.id(), rows.constData(), d->figuresRows, hsize_t(rows.size()),
                    &why))
        return failure(QStringLiteral("figures"), why);
    d->figuresRows += quint64(rows.size());
    return Success();
}

Error RecordFile::flush()
{
    H5::quietErrors();
    if (!isOpen())
        return RecordErrors::notRecording();
    // The counts are written only once the data they count is on disk, so
    // that they never claim more than a crash leaves behind.
    if (H5Fflush(d->file.id(), H5F_SCOPE_LOCAL) < 0)
        return failure(QStringLiteral("flush"));
    // The order must match the layout made in create(): channels first, figures rows last. If a
    // crash comes before these counts reach the disk, the older, smaller ones remain; with 1000
    // counted and 1500 stored, a reader sees 1000 samples.
    std::vector<unsigned long long> counts(d->written.begin(), d->written.end());
    counts.push_back(d->figuresRows);
    if (H5Dwrite(d->counts.id(), H5T_NATIVE_ULLONG, H5S_ALL, H5S_ALL, H5P_DEFAULT, counts.data()) < 0)
        return failure(QStringLiteral("flush"));
    if (H5Fflush(d->file.id(), H5F_SCOPE_LOCAL) < 0)
        return failure(QStringLiteral("flush"));
    return Success();
}

// Calling it on a closed file succeeds. When the flush fails, failure() has already abandoned the
// file, so there is nothing left to close.
Error RecordFile::close()
{
    H5::quietErrors();
    if (!d)
        return Success();
    const Error flushed = flush();
    if (!flushed.isSuccess())
        return flushed;
    bool ok = true;
    QString why;
    auto closeOne = [&](H5::Handle &h) {
        // Only the first failure's message is kept, read at once because the next close would
        // clear it. The remaining handles are still closed.
        if (!h.reset() && ok) {
            ok = false;
            why = H5::lastMessage();
        }
    };
    for (H5::Handle &ds : d->datasets)
        closeOne(ds);
    closeOne(d->figures);
    closeOne(d->figuresType);
    closeOne(d->counts);
    // The file goes last, and only if all objects closed without error; otherwise failure() drops
    // it along with the rest.
    if (ok)
        closeOne(d->file);
    if (!ok)
        return failure(QStringLiteral("close"), why);
    if (d->reservedTo > 0) {
        // Give back the space claimed beyond the end: truncating to the
        // file's own size drops preallocated blocks past it.
        QFile file(m_path);
        file.resize(file.size());
    }
    d.reset();
    return Success();
}

// Gives up the file after a failed write, leaving on disk whatever has already arrived.
void RecordFile::abandon()
{
    if (!d)
        return;
    // The identifiers are dropped without closing them: every close would
    // write again. The library's exit handler is off (H5::quietErrors), so
    // nothing touches them later.
    for (H5::Handle &ds : d->datasets)
        ds.release();
    // The releases must come before d.reset(), since the Handle destructors would otherwise close
    // each identifier after all.
    d->figures.release();
    d->figuresType.release();
    d->counts.release();
    d->file.release();
    // The library never closes its descriptor now, so it is closed here to avoid leaking one per
    // failed recording.
    if (d->fd >= 0)
        ::close(d->fd);
    d.reset();
}

// Asks for length bytes from offset and answers 0 or an errno value. An allocate function in the
// options replaces the whole procedure.
int RecordFile::claim(qint64 offset, qint64 length)
{
    if (d->options.allocate)
        return d->options.allocate(offset, length);
    if (!d->noPrealloc && d->fd >= 0) {
        // FALLOC_FL_KEEP_SIZE reserves blocks without changing the visible file size, so readers
        // do not see a longer file.
        if (fallocate(d->fd, FALLOC_FL_KEEP_SIZE, offset, length) == 0)
            return 0;
        const int err = errno;
        if (err != EOPNOTSUPP && err != ENOSYS)
            return err;
        // Remembered so that later claims go straight to the free-space check instead of repeating
        // a call that cannot work.
        d->noPrealloc = true;
    }
    // Without preallocation the best guess is the free space of the volume.
    QStorageInfo storage(QFileInfo(m_path).absolutePath());
    // A volume that cannot be queried counts as having room; the write itself then shows whether
    // it has.
    return storage.isValid() && storage.bytesAvailable() < length ? ENOSPC : 0;
}

// Keeps space claimed ahead of the data, so that a full disk shows up before a library write fails
// on it. Called before every append with the bytes about to be added.
Error RecordFile::ensureSpace(size_t incoming)
{
    const qint64 reserve = qMax<qint64>(d->options.reserveBytes, 1 << 20);
    d->sinceCheck += qint64(incoming);
    // Most appends end here: with the minimum reserve of 1 MiB the file size is looked at again
    // only after 262144 more bytes. The first call always goes on, because reservedTo is still 0.
    if (d->reservedTo > 0 && d->sinceCheck < reserve / 4)
        return Success();
    d->sinceCheck = 0;
    hsize_t size = 0;
    if (H5Fget_filesize(d->file.id(), &size) < 0)
        return failure(QStringLiteral("file size"));
    const qint64 need = qint64(size) + reserve + d->slack;
    if (need <= d->reservedTo)
        return Success();
    // Only the missing part is claimed. With reservedTo at 3000000 and need at 3500000, the claim
    // covers 500000 bytes from offset 3000000.
    const qint64 from = qMax(qint64(size), d->reservedTo);
    const int err = claim(from, need - from);
    // Nothing has been written at this point, so unlike in failure() the file stays open and can
    // still be flushed and closed normally.
    if (err == ENOSPC || err == EDQUOT || err == EFBIG)
        return RecordErrors::diskFull(m_path);
    if (err != 0)
        return RecordErrors::writeFailed(QString::fromLocal8Bit(strerror(err)));
    d->reservedTo = need;
    return Success();
}

} // namespace Tavrix
