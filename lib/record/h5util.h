#pragma once

#include "record/recordrun.h"

#include <hdf5.h>

#include <QString>
#include <QVector>

#include <utility>

namespace Tavrix {
namespace H5 {

// Owns one HDF5 identifier and closes it with the matching call.
class Handle
{
public:
    Handle() = default;
    explicit Handle(hid_t id) : m_id(id) {}
    ~Handle() { reset(); }
    Handle(Handle &&other) noexcept : m_id(std::exchange(other.m_id, H5I_INVALID_HID)) {}
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, H5I_INVALID_HID);
        }
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    hid_t id() const { return m_id; }
    bool valid() const { return m_id >= 0; }
    explicit operator bool() const { return valid(); }
    // Closes now; answers false when the library reports a failure.
    bool reset();
    // Forgets the identifier without closing it.
    hid_t release() { return std::exchange(m_id, H5I_INVALID_HID); }

private:
    hid_t m_id = H5I_INVALID_HID;
};

// Turns off the library's printing of error stacks in the calling thread
// (the stacks are per thread): errors are reported through our own values.
void quietErrors();
// The innermost message of the calling thread's error stack, with the
// system's errno text when the library recorded one; "" when there is none.
QString lastMessage();
// Empties the calling thread's error stack. The library keeps one stack per
// thread and, when the thread ends, frees the stack but not the entries on
// it: a thread that met an error calls this before it ends.
void clearThreadErrors();
// errno written into a library message ("errno = N"), 0 when there is none.
int errnoOf(const QString &message);

// Path in the encoding of the file system, as the library expects.
QByteArray filePath(const QString &path);

bool writeAttr(hid_t obj, const char *name, const QString &value);
bool writeAttr(hid_t obj, const char *name, double value);
bool writeAttr(hid_t obj, const char *name, qint64 value);

bool hasAttr(hid_t obj, const char *name);
bool readAttr(hid_t obj, const char *name, QString *value);
bool readAttr(hid_t obj, const char *name, double *value);
bool readAttr(hid_t obj, const char *name, qint64 *value);

// The figures table row: a compound of RecordFiguresRow's fields, with the
// column names of the file.
Handle figuresRowType();

// Names of the links in a group, in name order.
QVector<QString> childNames(hid_t group);

} // namespace H5
} // namespace Tavrix
