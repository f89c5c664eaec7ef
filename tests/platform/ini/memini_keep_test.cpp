// The settings file is written only when a value changed, and then as it was: its encoding,
// byte-order mark, line ends and mode.
#include "platform/codepage/codepage.h"
#include "platform/ini/memini.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using Platform::CodePage;
using Platform::TextEncoding;
using Platform::TMemIniFile;

namespace {

// A failed ASSERT here returns from this helper only, so the calling test runs on with the failure
// recorded. The destructor of f closes and flushes the file before the caller changes its mode or
// reads it.
void Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An unopenable file gives empty bytes. The contents expected by these tests are not empty, so a
// failed read shows up as a mismatch.
QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// If stat fails, the zeroed structure comes back, with inode 0 and mode 0.
struct stat Stat(const QString &path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

TEST(MemIniKeep, UnchangedValuesLeaveTheFileUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarvexa.ini"));
    // The Cyrillic letters become single bytes above 0x7F and the lines end in CR LF, so a save in
    // another encoding or with other line ends would alter the bytes.
    const QByteArray bytes = CodePage::EncodeAnsi(
        QStringLiteral("; настройки\r\n[Setup]\r\nMDI=1\r\nПуть=C:\\Детализации\r\n"));
    Write(path, bytes);
    // The mode is set explicitly because the one given at creation depends on the umask of the
    // process.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    const struct stat before = Stat(path);

    TMemIniFile ini(path);
    // What start-up does: every setting written back with the value it has.
    for (const QString &key : ini.ReadSection(QStringLiteral("Setup")))
        ini.WriteString(QStringLiteral("Setup"), key,
                        ini.ReadString(QStringLiteral("Setup"), key, QString()));
    // The names differ from the stored ones in case, and true is stored as 1, which MDI already
    // holds, so this write is no change either.
    ini.WriteBool(QStringLiteral("setup"), QStringLiteral("mdi"), true);
    ASSERT_TRUE(ini.UpdateFile()) << ini.LastError().toStdString();
    const struct stat after = Stat(path);
    // Equal bytes would not reveal a rewrite with the same content. A save that renames a new file
    // into place gives a new inode, so the same inode shows the file was not replaced.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, mode_t(0664));
    EXPECT_EQ(Read(path), bytes);
}

TEST(MemIniKeep, ChangedFileKeepsEncodingLineEndsAndMode) {
    const QString text = QStringLiteral("[Setup]\r\nMDI=1\r\nИмя=Тест\r\n");
    struct Case {
        const char *name;
        QByteArray bytes;
        QString value;   // written to [Setup] Имя
        QByteArray want; // the file after UpdateFile
    };
    const QString changed = QStringLiteral("[Setup]\r\nMDI=1\r\nИмя=Лето\r\n");
    // Windows-1251 has no Ł or ź, so this value cannot be stored in the file's first encoding.
    const QString foreign = QStringLiteral("[Setup]\r\nMDI=1\r\nИмя=Łódź\r\n");
    const QByteArray utf16 = CodePage::Bom(TextEncoding::Utf16LE);
    const std::vector<Case> cases = {
        {"Windows-1251, CR LF", CodePage::EncodeAnsi(text), QStringLiteral("Лето"),
         CodePage::EncodeAnsi(changed)},
        {"Windows-1251 lacking a letter becomes UTF-8", CodePage::EncodeAnsi(text),
         QStringLiteral("Łódź"), foreign.toUtf8()},
        {"UTF-8 with a mark, CR LF", "\xEF\xBB\xBF" + text.toUtf8(), QStringLiteral("Лето"),
         "\xEF\xBB\xBF" + changed.toUtf8()},
        {"UTF-8, LF", QString(text).remove(QLatin1Char('\r')).toUtf8(), QStringLiteral("Лето"),
         QString(changed).remove(QLatin1Char('\r')).toUtf8()},
        {"UTF-16", utf16 + CodePage::Encode(text, TextEncoding::Utf16LE), QStringLiteral("Лето"),
         utf16 + CodePage::Encode(changed, TextEncoding::Utf16LE)},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The files are named s1.ini, s2.ini and so on, so no case sees the file or mode left by
        // another.
        const QString path = dir.filePath(QStringLiteral("s%1.ini").arg(++n));
        Write(path, c.bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        TMemIniFile ini(path);
        ini.WriteString(QStringLiteral("Setup"), QStringLiteral("Имя"), c.value);
        ASSERT_TRUE(ini.UpdateFile()) << ini.LastError().toStdString();
        EXPECT_EQ(Read(path), c.want);
        EXPECT_EQ(Stat(path).st_mode & 07777, mode_t(0640));
        // A second object parses the saved bytes, which shows that the new encoding, UTF-8 without
        // a mark in the second case, is also recognised on loading.
        TMemIniFile reread(path);
        EXPECT_EQ(reread.ReadString(QStringLiteral("Setup"), QStringLiteral("Имя"), QString()),
                  c.value);
    }
}

TEST(MemIniKeep, RemovalsCountAsChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.ini"));
    Write(path, "[A]\nk=1\n[B]\nj=2\n");
    TMemIniFile ini(path);
    // Deleting a key or section that does not exist removes nothing and must not count as a
    // change.
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("none"));
    ini.EraseSection(QStringLiteral("none"));
    ASSERT_TRUE(ini.UpdateFile());
    // The old file still exists while its replacement is made, so a real save must show an inode
    // other than this one.
    const ino_t untouched = Stat(path).st_ino;
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("k"));
    ASSERT_TRUE(ini.UpdateFile());
    // Deleting the last key leaves its section header; EraseSection below removes the header too.
    EXPECT_EQ(Read(path), QByteArray("[A]\n[B]\nj=2\n"));
    EXPECT_NE(Stat(path).st_ino, untouched);
    ini.EraseSection(QStringLiteral("B"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Read(path), QByteArray("[A]\n"));
}
