// .xls (BIFF) through freexl, run in a child process: the library trusts the lengths inside
// the file, so a crafted workbook can make it read or write past its buffers. Whatever it does
// then stays in the child, whose failure the reader reports as a damaged workbook.
#include "platform/excel/excelsources_p.h"

#include <QFile>

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Present in sanitizer builds only: where the child's reports go.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace Platform {

namespace {

// The child's report, a stream of tagged items in host byte order.
enum Tag : char {
    tagSheetName = 'N',   // u32 length, UTF-8 bytes
    tagSheet = 'S',       // u32 index: the cells that follow belong to it
    tagCell = 'C',        // u32 row, u16 col, u8 type, then i64, f64 or u32 length + UTF-8
    tagSheetFailed = 'F', // the sheet started last could not be read
    tagProtected = 'P',
    tagCorrupt = 'X',
    tagEnd = 'E', // everything was read
};

// ---- child side: plain calls only (no Qt, no exceptions) between fork and _exit.

struct TPipeWriter {
    int fd;
    char buffer[1 << 16];
    size_t used = 0;

    bool Flush() {
        const char *p = buffer;
        while (used > 0) {
            const ssize_t n = ::write(fd, p, used);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            p += n;
            used -= size_t(n);
        }
        return true;
    }
    bool Put(const void *data, size_t size) {
        const char *p = static_cast<const char *>(data);
        while (size > 0) {
            if (used == sizeof buffer && !Flush())
                return false;
            const size_t n = std::min(size, sizeof buffer - used);
            std::memcpy(buffer + used, p, n);
            used += n;
            p += n;
            size -= n;
        }
        return true;
    }
    template <typename T> bool Value(T v) { return Put(&v, sizeof v); }
    bool Text(const char *s) {
        const unsigned int n = s ? unsigned(std::strlen(s)) : 0;
        return Value(n) && Put(s, n);
    }
};

bool IsText(unsigned char type) {
    return type == FREEXL_CELL_TEXT || type == FREEXL_CELL_SST_TEXT || type == FREEXL_CELL_DATE ||
           type == FREEXL_CELL_DATETIME || type == FREEXL_CELL_TIME;
}

// Everything in the workbook, written to fd; the exit status of the child.
int ReadInChild(const char *fileName, int fd) {
    TPipeWriter out{fd, {}};
    const void *handle = nullptr;
    const int rc = freexl_open(fileName, &handle);
    unsigned int password = 0;
    const bool crypted = handle &&
                         freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
                         password == FREEXL_BIFF_OBFUSCATED;
    // freexl stops at the FILEPASS record of a protected workbook and hands back no handle.
    if ((rc == FREEXL_OK && !handle) || crypted) {
        out.Value(char(tagProtected));
        return out.Flush() ? 0 : 1;
    }
    unsigned int count = 0;
    if (rc != FREEXL_OK || freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        out.Value(char(tagCorrupt));
        return out.Flush() ? 0 : 1;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK) {
            out.Value(char(tagCorrupt));
            return out.Flush() ? 0 : 1;
        }
        if (!out.Value(char(tagSheetName)) || !out.Text(name))
            return 1;
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (!out.Value(char(tagSheet)) || !out.Value(i))
            return 1;
        unsigned int rows = 0;
        unsigned short cols = 0;
        bool failed =
            freexl_select_active_worksheet(handle, static_cast<unsigned short>(i)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK;
        for (unsigned int r = 0; r < rows && !failed; ++r) {
            for (unsigned short c = 0; c < cols && !failed; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                    failed = true;
                    break;
                }
                if (v.type == FREEXL_CELL_NULL)
                    continue;
                bool ok =
                    out.Value(char(tagCell)) && out.Value(r) && out.Value(c) && out.Value(v.type);
                if (v.type == FREEXL_CELL_INT)
                    ok = ok && out.Value(qint64(v.value.int_value));
                else if (v.type == FREEXL_CELL_DOUBLE)
                    ok = ok && out.Value(v.value.double_value);
                else if (IsText(v.type))
                    ok = ok && out.Text(v.value.text_value);
                if (!ok)
                    return 1;
            }
        }
        if (failed && !out.Value(char(tagSheetFailed)))
            return 1;
    }
    freexl_close(handle);
    out.Value(char(tagEnd));
    return out.Flush() ? 0 : 1;
}

// ---- parent side.

struct TReport {
    QByteArray bytes;
    qsizetype pos = 0;

    bool Has(qsizetype n) const { return bytes.size() - pos >= n; }
    template <typename T> bool Value(T &v) {
        if (!Has(qsizetype(sizeof v)))
            return false;
        std::memcpy(&v, bytes.constData() + pos, sizeof v);
        pos += qsizetype(sizeof v);
        return true;
    }
    bool Text(QString &s) {
        unsigned int n = 0;
        if (!Value(n) || !Has(qsizetype(n)))
            return false;
        s = QString::fromUtf8(bytes.constData() + pos, qsizetype(n));
        pos += qsizetype(n);
        return true;
    }
};

TExcelValue Convert(unsigned char type, qint64 whole, double number, const QString &text) {
    switch (type) {
    case FREEXL_CELL_INT:
        return TExcelValue::FromNumber(double(whole));
    case FREEXL_CELL_DOUBLE:
        return TExcelValue::FromNumber(number);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return TExcelValue::FromText(text);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        double serial = 0;
        if (IsoToSerial(text, serial))
            return TExcelValue::FromDateTime(serial);
        return TExcelValue::FromText(text);
    }
    default:
        return TExcelValue();
    }
}

// Runs the child on the file and gathers its report; false when the child did not end well.
bool RunChild(const QString &fileName, QByteArray &report) {
    const QByteArray path = QFile::encodeName(fileName);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // A fault of the library ends the child, which is reported as a damaged workbook: no
        // handler of the parent's (a fuzzer's crash report) runs for it, and a sanitizer's
        // report would only repeat it.
        for (const int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE})
            ::signal(sig, SIG_DFL);
        if (__sanitizer_set_death_callback)
            __sanitizer_set_death_callback(nullptr);
        if (__sanitizer_set_report_fd) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0)
                __sanitizer_set_report_fd(reinterpret_cast<void *>(intptr_t(null)));
        }
        ::signal(SIGPIPE, SIG_DFL);
        ::_exit(ReadInChild(path.constData(), fds[1]));
    }
    ::close(fds[1]);
    char buffer[1 << 16];
    bool readOk = true;
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readOk = false;
        if (n <= 0)
            break;
        report.append(buffer, qsizetype(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return readOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TXlsSource : public TWorkbookSource {
public:
    TXlsSource(const QString &fileName) : FFileName(fileName) {
        QByteArray bytes;
        const bool ended = RunChild(fileName, bytes);
        TReport report{bytes};
        int sheet = -1;
        char tag = 0;
        bool complete = false;
        while (!complete && report.Value(tag)) {
            if (tag == tagProtected)
                ThrowProtected(fileName);
            if (tag == tagEnd) {
                complete = true;
            } else if (tag == tagSheetName) {
                QString name;
                if (!report.Text(name))
                    break;
                FNames.append(name);
                FSheets.append(TSheetData());
                FSheets.last().Name = name;
                FFailed.append(false);
            } else if (tag == tagSheet) {
                unsigned int index = 0;
                if (!report.Value(index) || index >= unsigned(FNames.size()))
                    break;
                sheet = int(index);
            } else if (tag == tagSheetFailed && sheet >= 0) {
                FFailed[sheet] = true;
            } else if (tag == tagCell && sheet >= 0) {
                unsigned int row = 0;
                unsigned short col = 0;
                unsigned char type = 0;
                qint64 whole = 0;
                double number = 0;
                QString text;
                if (!report.Value(row) || !report.Value(col) || !report.Value(type))
                    break;
                const bool ok = type == FREEXL_CELL_INT      ? report.Value(whole)
                                : type == FREEXL_CELL_DOUBLE ? report.Value(number)
                                : IsText(type)               ? report.Text(text)
                                                             : true;
                if (!ok)
                    break;
                AddCell(FSheets[sheet], int(row) + 1, int(col) + 1,
                        Convert(type, whole, number, text));
            } else {
                break; // tagCorrupt, or a report cut short
            }
        }
        // A child that crashed or reported less than everything: the workbook is damaged.
        if (!complete || !ended)
            ThrowCorrupt(fileName);
    }

    QStringList SheetNames() const override { return FNames; }

    TSheetData ReadSheet(int index) const override {
        if (FFailed.value(index))
            ThrowCorrupt(FFileName);
        return FSheets.value(index);
    }

private:
    QString FFileName;
    QStringList FNames;
    QVector<TSheetData> FSheets;
    QVector<bool> FFailed; // freexl refused the sheet
};

} // namespace

std::unique_ptr<TWorkbookSource> OpenXlsSource(const QString &fileName) {
    return std::make_unique<TXlsSource>(fileName);
}

} // namespace Platform
