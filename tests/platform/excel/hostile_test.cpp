// Workbooks made to harm the reader: a crafted .xls that makes the .xls library read past its
// buffers, and an .xlsx whose small archive inflates to a gigabyte.
#include "platform/excel/excelreader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <cstring>
#include <fstream>

using Platform::TExcelReader;

namespace {

const QString Hostile = QStringLiteral(TARVEXA_FIXTURES "/hostile/");

QString Damaged(const QString &fileName) {
    return QStringLiteral("Книга Excel повреждена или не полностью записана: ") + fileName;
}

QString OpenError(const QString &path) {
    try {
        TExcelReader reader(path);
        for (int i = 1; i <= reader.SheetCount(); ++i)
            reader.ReadSheet(i);
    } catch (const Platform::EExcelError &e) {
        return e.Message();
    }
    return QString();
}

qint64 StatusKb(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// An entry of `size` blanks that libzip deflates as it reads them, never held whole.
struct TBlanks {
    zip_uint64_t size;
    zip_uint64_t pos = 0;
};

zip_int64_t BlankSource(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto *s = static_cast<TBlanks *>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s->pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(len, s->size - s->pos);
        std::memset(data, ' ', size_t(n));
        s->pos += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->size = s->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

// An .xlsx whose workbook part is `size` blanks.
bool WriteBomb(const QString &path, zip_uint64_t size) {
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    static const char types[] = "<?xml version=\"1.0\"?><Types/>";
    zip_source_t *small = zip_source_buffer(za, types, sizeof types - 1, 0);
    static TBlanks blanks{0};
    blanks = TBlanks{size};
    zip_source_t *big = zip_source_function(za, BlankSource, &blanks);
    const zip_int64_t t = zip_file_add(za, "[Content_Types].xml", small, 0);
    const zip_int64_t b = zip_file_add(za, "xl/workbook.xml", big, 0);
    if (t < 0 || b < 0 || zip_set_file_compression(za, zip_uint64_t(b), ZIP_CM_DEFLATE, 9) != 0) {
        zip_discard(za);
        return false;
    }
    return zip_close(za) == 0;
}

} // namespace

// The library's overread stays in the helper process that reads the .xls; the reader reports
// the workbook as damaged.
TEST(ExcelHostile, CraftedXlsIsADamagedWorkbook) {
    for (const char *name : {"freexl_stack_overread.xls", "freexl_leak.xls"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenError(Hostile + QLatin1String(name)), Damaged(QLatin1String(name)));
    }
}

// One part inflating to 1 GiB out of an archive of about a megabyte is refused after a small
// buffer's worth of memory, not after the gigabyte.
TEST(ExcelHostile, ZipBombPartIsRefusedWhileInflating) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.xlsx"));
    ASSERT_TRUE(WriteBomb(path, zip_uint64_t(1) << 30));
    EXPECT_LT(QFile(path).size(), 2 << 20);
    std::ofstream("/proc/self/clear_refs") << "5";
    const qint64 before = StatusKb("VmRSS:");
    EXPECT_EQ(OpenError(path), Damaged(QStringLiteral("bomb.xlsx")));
    const qint64 grown = StatusKb("VmHWM:") - before;
    if (before > 0) {
        EXPECT_LT(grown, 32 * 1024) << grown << " KB";
    }
}
