/*
 * Wraps the HDF5 C library for the recording code: owned identifiers, error texts, typed
 * attributes and the compound type of a figures row. Failures come back as false or an empty
 * Handle, and the reason stays on the library's per-thread error stack, where lastMessage() picks
 * it up and errnoOf() extracts the system error. Because later library calls clear that stack, the
 * message has to be fetched directly after the failing call. The attribute writers share
 * writeScalar, and the readers share openAttr, which checks class and element count before
 * anything is read.
 */
#include "record/h5util.h"

#include "record/recordlayout.h"

#include <QFile>
#include <QRegularExpression>

#include <cstddef>

namespace Tavrix {
namespace H5 {

bool Handle::reset()
{
    if (m_id < 0)
        return true;
    // The member is emptied before the close, so even after a failed close neither a second
    // reset() nor the destructor touches the identifier again.
    const hid_t id = std::exchange(m_id, H5I_INVALID_HID);
    herr_t r = -1;
    switch (H5Iget_type(id)) {
    case H5I_FILE:
        r = H5Fclose(id);
        break;
    case H5I_GROUP:
        r = H5Gclose(id);
        break;
    case H5I_DATATYPE:
        r = H5Tclose(id);
        break;
    case H5I_DATASPACE:
        r = H5Sclose(id);
        break;
    case H5I_DATASET:
        r = H5Dclose(id);
        break;
    case H5I_ATTR:
        r = H5Aclose(id);
        break;
    case H5I_GENPROP_LST:
        r = H5Pclose(id);
        break;
    // Any other kind of identifier just gives up one reference.
    default:
        r = H5Idec_ref(id);
        break;
    }
    return r >= 0;
}

// The exit handler is disabled once per process, but printing is switched off on every call
// because that setting belongs to the calling thread. Each thread that uses the library therefore
// needs its own call.
void quietErrors()
{
    // After a failed write the library cannot release the file, and its exit
    // handler would then crash on it; files are always closed explicitly, so
    // the handler is not needed. Only effective before the first other call.
    static const bool noAtExit = [] {
        H5dont_atexit();
        return true;
    }();
    Q_UNUSED(noAtExit)
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

namespace {

struct Innermost
{
    QString desc;
    bool found = false;
};

herr_t takeInnermost(unsigned n, const H5E_error2_t *err, void *data)
{
    auto *out = static_cast<Innermost *>(data);
    // An upward walk starts at the deepest call, so entry 0 is the innermost one. Returning 0 lets
    // the walk go on, and the later entries are ignored.
    if (n == 0 && err && err->desc) {
        out->desc = QString::fromLocal8Bit(err->desc);
        out->found = true;
    }
    return 0;
}

} // namespace

QString lastMessage()
{
    Innermost in;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, takeInnermost, &in);
    return in.desc.simplified();
}

void clearThreadErrors()
{
    H5Eclear2(H5E_DEFAULT);
}

// A message containing "errno = 28" gives 28. Digits that do not fit an int give 0, the same as no
// match.
int errnoOf(const QString &message)
{
    // The file drivers write "errno = N" into the innermost message.
    static const QRegularExpression re(QStringLiteral("errno = (\\d+)"));
    const QRegularExpressionMatch m = re.match(message);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QByteArray filePath(const QString &path)
{
    return QFile::encodeName(path);
}

namespace {

// A variable-length UTF-8 string. With this type the library reads and writes a char pointer, so
// callers pass the address of the pointer and not of the text.
Handle stringType()
{
    Handle type(H5Tcopy(H5T_C_S1));
    if (type) {
        H5Tset_size(type.id(), H5T_VARIABLE);
        H5Tset_cset(type.id(), H5T_CSET_UTF8);
    }
    return type;
}

// The same type describes the value in memory and in the file. Creating an attribute that already
// exists fails, so each name can be written once per object.
bool writeScalar(hid_t obj, const char *name, hid_t type, const void *value)
{
    Handle space(H5Screate(H5S_SCALAR));
    if (!space)
        return false;
    Handle attr(H5Acreate2(obj, name, type, space.id(), H5P_DEFAULT, H5P_DEFAULT));
    return attr && H5Awrite(attr.id(), type, value) >= 0;
}

} // namespace

bool writeAttr(hid_t obj, const char *name, const QString &value)
{
    Handle type = stringType();
    const QByteArray utf8 = value.toUtf8();
    const char *data = utf8.constData();
    // utf8 owns the bytes that data points to and has to outlive this call.
    return type && writeScalar(obj, name, type.id(), &data);
}

bool writeAttr(hid_t obj, const char *name, double value)
{
    return writeScalar(obj, name, H5T_NATIVE_DOUBLE, &value);
}

bool writeAttr(hid_t obj, const char *name, qint64 value)
{
    const long long v = value;
    return writeScalar(obj, name, H5T_NATIVE_LLONG, &v);
}

bool hasAttr(hid_t obj, const char *name)
{
    return H5Aexists(obj, name) > 0;
}

namespace {

// Opens a scalar (or one-element) attribute of the given class.
Handle openAttr(hid_t obj, const char *name, H5T_class_t cls)
{
    if (!hasAttr(obj, name))
        return Handle();
    Handle attr(H5Aopen(obj, name, H5P_DEFAULT));
    if (!attr)
        return Handle();
    Handle type(H5Aget_type(attr.id()));
    Handle space(H5Aget_space(attr.id()));
    // Only the class is compared; width and byte order may differ, since the library converts them
    // during the read.
    if (!type || !space || H5Tget_class(type.id()) != cls || H5Sget_simple_extent_npoints(space.id()) != 1)
        return Handle();
    return attr;
}

} // namespace

// Accepts both variable-length and fixed-length strings, because the two need different buffers.
// *value is changed only on success.
bool readAttr(hid_t obj, const char *name, QString *value)
{
    Handle attr = openAttr(obj, name, H5T_STRING);
    if (!attr)
        return false;
    Handle fileType(H5Aget_type(attr.id()));
    if (H5Tis_variable_str(fileType.id()) > 0) {
        Handle type = stringType();
        char *data = nullptr;
        if (H5Aread(attr.id(), type.id(), &data) < 0)
            return false;
        *value = QString::fromUtf8(data);
        // The library allocated the string; give it back the same way.
        Handle space(H5Aget_space(attr.id()));
        H5Dvlen_reclaim(type.id(), space.id(), H5P_DEFAULT, &data);
        return true;
    }
    const size_t size = H5Tget_size(fileType.id());
    // The limit of 16 MiB (1 << 24 bytes) keeps a corrupt size from causing a huge allocation and
    // keeps the int conversion below in range.
    if (size == 0 || size > (1u << 24))
        return false;
    // The extra byte holds the terminator: a 5-byte stored string without one is read as a 6-byte
    // type, so all five characters survive and fromUtf8 finds an end.
    QByteArray buf(int(size) + 1, '\0');
    Handle type(H5Tcopy(H5T_C_S1));
    H5Tset_size(type.id(), size + 1);
    if (H5Aread(attr.id(), type.id(), buf.data()) < 0)
        return false;
    *value = QString::fromUtf8(buf.constData());
    return true;
}

bool readAttr(hid_t obj, const char *name, double *value)
{
    Handle attr = openAttr(obj, name, H5T_FLOAT);
    // A number stored as an integer is accepted too and converted to double by the library.
    if (!attr)
        attr = openAttr(obj, name, H5T_INTEGER);
    return attr && H5Aread(attr.id(), H5T_NATIVE_DOUBLE, value) >= 0;
}

bool readAttr(hid_t obj, const char *name, qint64 *value)
{
    Handle attr = openAttr(obj, name, H5T_INTEGER);
    long long v = 0;
    if (!attr || H5Aread(attr.id(), H5T_NATIVE_LLONG, &v) < 0)
        return false;
    *value = v;
    return true;
}

namespace {

herr_t collectName(hid_t, const char *name, const H5L_info_t *, void *data)
{
    static_cast<QVector<QString> *>(data)->append(QString::fromUtf8(name));
    return 0;
}

} // namespace

// Names come in byte order, so ch002 precedes ch010, but dev10 precedes dev2: with more than ten
// devices a position in this list is not the device number.
QVector<QString> childNames(hid_t group)
{
    QVector<QString> names;
    hsize_t idx = 0;
    H5Literate(group, H5_INDEX_NAME, H5_ITER_INC, &idx, collectName, &names);
    return names;
}

// Offsets come from the struct itself, so padding between fields does no harm. The type serves
// both to create the table and to describe rows in memory, so a new field of RecordFiguresRow has
// to be inserted here to reach the file.
Handle figuresRowType()
{
    namespace L = RecordLayout;
    Handle t(H5Tcreate(H5T_COMPOUND, sizeof(RecordFiguresRow)));
    if (!t)
        return t;
    const hid_t id = t.id();
    const bool ok = H5Tinsert(id, L::ColChannel, offsetof(RecordFiguresRow, channel), H5T_NATIVE_INT) >= 0 &&
                    H5Tinsert(id, L::ColTime, offsetof(RecordFiguresRow, time), H5T_NATIVE_DOUBLE) >= 0 &&
                    H5Tinsert(id, L::ColFirstSample, offsetof(RecordFiguresRow, firstSample), H5T_NATIVE_ULLONG) >= 0 &&
                    H5Tinsert(id, "DC", offsetof(RecordFiguresRow, dc), H5T_NATIVE_DOUBLE) >= 0 &&
                    H5Tinsert(id, "AC", offsetof(RecordFiguresRow, ac), H5T_NATIVE_DOUBLE) >= 0 &&
                    H5Tinsert(id, "PeakFreq", offsetof(RecordFiguresRow, peakFreq), H5T_NATIVE_DOUBLE) >= 0 &&
                    H5Tinsert(id, "PeakAmp", offsetof(RecordFiguresRow, peakAmp), H5T_NATIVE_DOUBLE) >= 0 &&
                    H5Tinsert(id, "SNR", offsetof(RecordFiguresRow, snr), H5T_NATIVE_DOUBLE) >= 0 &&
                    H5Tinsert(id, "THD", offsetof(RecordFiguresRow, thd), H5T_NATIVE_DOUBLE) >= 0 &&
                    H5Tinsert(id, "SINAD", offsetof(RecordFiguresRow, sinad), H5T_NATIVE_DOUBLE) >= 0 &&
                    H5Tinsert(id, "SFDR", offsetof(RecordFiguresRow, sfdr), H5T_NATIVE_DOUBLE) >= 0 &&
                    H5Tinsert(id, "ENOB", offsetof(RecordFiguresRow, enob), H5T_NATIVE_DOUBLE) >= 0;
    // On failure the partly built type is closed when t goes out of scope.
    return ok ? std::move(t) : Handle();
}

} // namespace H5
} // namespace Tavrix
