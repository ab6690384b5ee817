/*
 * Opens a recording, checks its structure once and then serves samples and figures rows from
 * handles kept open. open() drops the previous file, opens the new one and runs validate(), which
 * fills m_run, the dataset handles and the counts; if that fails, everything is closed again. The
 * read methods work from the state validate() left and check ranges against its capped counts, not
 * against the datasets' current extents. Index i means the same run channel in m_run.channels,
 * datasets and counts.
 */
#include "record/recordreader.h"

#include "record/h5util.h"
#include "record/recorderrors.h"
#include "record/recordlayout.h"

#include <QFileInfo>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Tavrix {

namespace L = RecordLayout;

// Members are destroyed in reverse order of declaration, so the figures and channel handles go
// before the file handle they were opened from. figuresRows stays 0 until validate() has found a
// figures table.
struct RecordReader::Impl
{
    H5::Handle file;
    std::vector<H5::Handle> datasets;
    std::vector<quint64> counts;
    H5::Handle figures;
    quint64 figuresRows = 0;
};

RecordReader::RecordReader() = default;

// Defaulted here, where Impl is complete, because std::unique_ptr cannot delete an incomplete
// type.
RecordReader::~RecordReader() = default;

bool RecordReader::isOpen() const
{
    return d && d->file.valid();
}

// May be called with nothing open, as open() can do. m_path is kept, so path() still names the
// last file tried, and the fresh RecordRun carries the current time as its startTime, not an
// invalid one.
void RecordReader::close()
{
    H5::quietErrors();
    d.reset();
    m_run = RecordRun();
    m_formatVersion = 0;
    m_sampleType.clear();
    m_cutOff = false;
}

Error RecordReader::open(const QString &path)
{
    close();
    H5::quietErrors();
    m_path = path;
    const QFileInfo fi(path);
    if (!fi.isFile())
        return RecordErrors::openFailed(path, RecordErrors::tr("no such file"));
    const QByteArray native = H5::filePath(path);
    const htri_t isHdf5 = H5Fis_hdf5(native.constData());
    if (isHdf5 == 0)
        return RecordErrors::foreignFile(path);
    if (isHdf5 < 0)
        return RecordErrors::damagedFile(path, H5::lastMessage());

    d = std::make_unique<Impl>();
    d->file = H5::Handle(H5Fopen(native.constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
    if (!d->file) {
        // A writer that was killed leaves its "open for writing" mark behind;
        // the reader side of single-writer mode may still read the file.
        H5::Handle fapl(H5Pcreate(H5P_FILE_ACCESS));
        H5Pset_libver_bounds(fapl.id(), H5F_LIBVER_LATEST, H5F_LIBVER_LATEST);
        d->file = H5::Handle(H5Fopen(native.constData(), H5F_ACC_RDONLY | H5F_ACC_SWMR_READ, fapl.id()));
        m_cutOff = d->file.valid();
    }
    if (!d->file) {
        const QString detail = H5::lastMessage();
        d.reset();
        return RecordErrors::damagedFile(path, detail);
    }
    const Error err = validate();
    if (!err.isSuccess()) {
        // close() also resets m_cutOff, so it is saved and put back: after a refused file
        // wasCutOff() can still tell that it opened only through the fallback above.
        const bool cutOff = m_cutOff;
        close();
        m_cutOff = cutOff;
    }
    return err;
}

// Works from the root attributes down to the datasets and returns at the first mismatch. By then
// m_run and d may be partly filled; open() relies on close() to clear them.
Error RecordReader::validate()
{
    const hid_t root = d->file.id();
    QString format;
    // A missing or different format name marks the file as foreign; once the name matches, later
    // mismatches count as damage.
    if (!H5::readAttr(root, L::AttrFormat, &format) || format != QLatin1String(L::FormatName))
        return RecordErrors::foreignFile(m_path);
    auto damaged = [this](const QString &what) { return RecordErrors::damagedFile(m_path, what); };

    qint64 version = 0;
    if (!H5::readAttr(root, L::AttrFormatVersion, &version))
        return damaged(QStringLiteral("no format version"));
    if (version < 1 || version > L::FormatVersion)
        return damaged(QStringLiteral("format version %1 is not supported").arg(version));
    m_formatVersion = int(version);
    QString startTime;
    qint64 channelCount = 0;
    qint64 deviceCount = 0;
    if (!H5::readAttr(root, L::AttrStartTime, &startTime) || !H5::readAttr(root, L::AttrSampleType, &m_sampleType) ||
        !H5::readAttr(root, L::AttrSoftwareVersion, &m_run.softwareVersion) ||
        !H5::readAttr(root, L::AttrChannelCount, &channelCount) || !H5::readAttr(root, L::AttrDeviceCount, &deviceCount))
        return damaged(QStringLiteral("file attributes missing"));
    m_run.startTime = QDateTime::fromString(startTime, Qt::ISODateWithMs);
    if (!m_run.startTime.isValid())
        return damaged(QStringLiteral("bad start time"));
    if (channelCount < 0 || channelCount > 100000 || deviceCount < 0 || deviceCount > 10000)
        return damaged(QStringLiteral("bad channel or device count"));

    H5::Handle devices(H5Gopen2(root, L::DevicesGroup, H5P_DEFAULT));
    if (!devices)
        return damaged(QStringLiteral("no device list"));
    for (qint64 i = 0; i < deviceCount; ++i) {
        const QByteArray name = QByteArrayLiteral("dev") + QByteArray::number(i);
        H5::Handle g(H5Gopen2(devices.id(), name.constData(), H5P_DEFAULT));
        RecordSource src;
        if (!g || !H5::readAttr(g.id(), L::AttrDeviceString, &src.devStr) ||
            !H5::readAttr(g.id(), L::AttrDeviceKey, &src.devKey) ||
            !H5::readAttr(g.id(), L::AttrDeviceType, &src.typeName) ||
            !H5::readAttr(g.id(), L::AttrSerial, &src.serial) ||
            !H5::readAttr(g.id(), L::AttrSampleRate, &src.sampleRate) ||
            !H5::readAttr(g.id(), L::AttrConfiguration, &src.configuration))
            return damaged(QStringLiteral("device %1 incomplete").arg(i));
        // Written as a negation so that NaN is refused too: NaN > 0 is false, whereas a test for
        // <= 0 would let it pass.
        if (!(src.sampleRate > 0))
            return damaged(QStringLiteral("device %1 has no sample rate").arg(i));
        m_run.sources.append(src);
    }

    H5::Handle channels(H5Gopen2(root, L::ChannelsGroup, H5P_DEFAULT));
    if (!channels)
        return damaged(QStringLiteral("no channel list"));
    for (qint64 i = 0; i < channelCount; ++i) {
        // The width 3 is a minimum: channel 7 is ch007, channel 1000 is ch1000.
        const QByteArray name = QStringLiteral("ch%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
        H5::Handle ds(H5Dopen2(channels.id(), name.constData(), H5P_DEFAULT));
        if (!ds)
            return damaged(QStringLiteral("channel %1 missing").arg(i));
        const hid_t id = ds.id();
        H5::Handle type(H5Dget_type(id));
        H5::Handle space(H5Dget_space(id));
        if (!type || H5Tget_class(type.id()) != H5T_FLOAT || !space || H5Sget_simple_extent_ndims(space.id()) != 1)
            return damaged(QStringLiteral("channel %1 is not a sample set").arg(i));
        hsize_t dims[1] = {0};
        H5Sget_simple_extent_dims(space.id(), dims, nullptr);

        RecordChannel ch;
        qint64 device = -1;
        qint64 number = 0;
        qint64 unitCode = 0;
        qint64 mode = 0;
        if (!H5::readAttr(id, L::AttrDevice, &device) || !H5::readAttr(id, L::AttrChannelNumber, &number) ||
            !H5::readAttr(id, L::AttrChannelName, &ch.name) || !H5::readAttr(id, L::AttrRangeMin, &ch.rangeMin) ||
            !H5::readAttr(id, L::AttrRangeMax, &ch.rangeMax) || !H5::readAttr(id, L::AttrUnit, &ch.unit) ||
            !H5::readAttr(id, L::AttrUnitCode, &unitCode) || !H5::readAttr(id, L::AttrMode, &mode) ||
            !H5::readAttr(id, L::AttrModeName, &ch.modeName))
            return damaged(QStringLiteral("channel %1 attributes missing").arg(i));
        for (const char *attr : {L::AttrRunChannel, L::AttrDeviceString, L::AttrDeviceKey, L::AttrSampleRate,
                                 L::AttrStartTime, L::AttrSoftwareVersion}) {
            if (!H5::hasAttr(id, attr))
                return damaged(QStringLiteral("channel %1 has no %2").arg(i).arg(QLatin1String(attr)));
        }
        // The file numbers channels from 1 and physChannel from 0, so 1 to 1024 becomes 0 to 1023.
        // device must index m_run.sources, which holds deviceCount entries by now.
        if (device < 0 || device >= deviceCount || number < 1 || number > 1024)
            return damaged(QStringLiteral("channel %1 attributes out of range").arg(i));
        ch.source = int(device);
        ch.physChannel = int(number - 1);
        ch.unitCode = int(unitCode);
        ch.mode = int(mode);
        m_run.channels.append(ch);
        d->datasets.push_back(std::move(ds));
        d->counts.push_back(dims[0]);
    }

    // Only what the counts vouch for is valid: a writer cut off may have
    // grown a dataset before its samples reached the disk.
    H5::Handle countsDs(H5Lexists(root, L::CountsDataset, H5P_DEFAULT) > 0
                            ? H5Dopen2(root, L::CountsDataset, H5P_DEFAULT)
                            : H5I_INVALID_HID);
    H5::Handle countsSpace(countsDs ? H5Dget_space(countsDs.id()) : H5I_INVALID_HID);
    // One entry per channel plus a last one for the figures rows: 2 channels need exactly 3. The
    // match also ensures that the read below fills valid without running past its end.
    if (!countsSpace || H5Sget_simple_extent_npoints(countsSpace.id()) != channelCount + 1)
        return damaged(QStringLiteral("no sample counts"));
    std::vector<unsigned long long> valid(size_t(channelCount) + 1, 0);
    if (H5Dread(countsDs.id(), H5T_NATIVE_ULLONG, H5S_ALL, H5S_ALL, H5P_DEFAULT, valid.data()) < 0)
        return damaged(QStringLiteral("sample counts unreadable"));
    // The smaller number wins: an extent of 40000 with a stored count of 32768 exposes 32768
    // samples, and a count above the extent cannot lead reads past the dataset.
    for (size_t i = 0; i < d->counts.size(); ++i)
        d->counts[i] = std::min<quint64>(d->counts[i], valid[i]);

    // The table is optional: without it d->figures stays invalid, hasFigures() answers false and
    // figuresRows stays 0.
    if (H5Lexists(root, L::FiguresDataset, H5P_DEFAULT) > 0) {
        d->figures = H5::Handle(H5Dopen2(root, L::FiguresDataset, H5P_DEFAULT));
        H5::Handle type(d->figures ? H5Dget_type(d->figures.id()) : H5I_INVALID_HID);
        H5::Handle space(d->figures ? H5Dget_space(d->figures.id()) : H5I_INVALID_HID);
        hsize_t rows[1] = {0};
        if (!type || H5Tget_class(type.id()) != H5T_COMPOUND || !space ||
            H5Sget_simple_extent_dims(space.id(), rows, nullptr) != 1)
            return damaged(QStringLiteral("bad figures table"));
        // valid.back() is the entry after the last channel's; it caps the rows as the channels
        // were capped above.
        d->figuresRows = std::min<quint64>(rows[0], valid.back());
    }
    return Success();
}

quint64 RecordReader::sampleCount(int channel) const
{
    if (!d || channel < 0 || size_t(channel) >= d->counts.size())
        return 0;
    return d->counts[size_t(channel)];
}

// Selects n samples from offset in the file and a flat block of n in memory; asking for native
// doubles makes the library convert float32 datasets on the way. out must have room for n values.
Error RecordReader::read(int channel, quint64 offset, size_t n, double *out) const
{
    H5::quietErrors();
    if (!isOpen())
        return RecordErrors::notRecording();
    // offset is tested before it is subtracted, so the unsigned difference cannot wrap. With 100
    // samples, offset 90 allows n up to 10, and offset 100 is accepted with n = 0.
    if (channel < 0 || size_t(channel) >= d->datasets.size() || offset > sampleCount(channel) ||
        n > sampleCount(channel) - offset)
        return RecordErrors::readFailed(QStringLiteral("samples %1 to %2 of channel %3 are not in the file")
                                            .arg(offset)
                                            .arg(offset + n)
                                            .arg(channel));
    if (n == 0)
        return Success();
    const hid_t ds = d->datasets[size_t(channel)].id();
    H5::Handle fileSpace(H5Dget_space(ds));
    const hsize_t start[1] = {offset};
    const hsize_t count[1] = {n};
    H5::Handle memSpace(H5Screate_simple(1, count, nullptr));
    if (!fileSpace || !memSpace ||
        H5Sselect_hyperslab(fileSpace.id(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0 ||
        H5Dread(ds, H5T_NATIVE_DOUBLE, memSpace.id(), fileSpace.id(), H5P_DEFAULT, out) < 0)
        return RecordErrors::readFailed(H5::lastMessage());
    return Success();
}

bool RecordReader::hasFigures() const
{
    return d && d->figures.valid();
}

// A file without the table and a table without valid rows both give Success with empty rows;
// hasFigures() tells them apart. rows must not be null.
Error RecordReader::readFigures(QVector<RecordFiguresRow> *rows) const
{
    H5::quietErrors();
    rows->clear();
    if (!hasFigures())
        return Success();
    const hid_t ds = d->figures.id();
    const hsize_t n = d->figuresRows;
    if (n == 0)
        return Success();
    // Members are matched by name, so the order in the file does not matter.
    H5::Handle t = H5::figuresRowType();
    H5::Handle fileSpace(H5Dget_space(ds));
    const hsize_t start[1] = {0};
    const hsize_t count[1] = {n};
    H5::Handle memSpace(H5Screate_simple(1, count, nullptr));
    // The library writes straight into the vector's memory, so it must have its full size first.
    // On failure it is emptied again and no half-read rows reach the caller.
    rows->resize(int(n));
    if (!fileSpace || !memSpace ||
        H5Sselect_hyperslab(fileSpace.id(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0 ||
        H5Dread(ds, t.id(), memSpace.id(), fileSpace.id(), H5P_DEFAULT, rows->data()) < 0) {
        rows->clear();
        return RecordErrors::readFailed(H5::lastMessage());
    }
    return Success();
}

} // namespace Tavrix
