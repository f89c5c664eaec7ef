/*
 * Checks the zip wrapper by packing known bytes and comparing what comes back, on disk and in
 * memory. Sample() supplies the payload, WriteFile() puts raw bytes on disk, and ZipSample() packs
 * the payload and returns the archive's bytes for tests that cut or patch them. Bad input is
 * expected to raise EZipError and to leave an existing archive readable. The tests that write
 * files each make their own QTemporaryDir, so they share no archive.
 */
#include "platform/zip/zip.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::EZipError;
using Platform::Zip;

namespace {

// The lines come to 53890 bytes and the tail to 3, so 53893 in all: repetitive enough to deflate
// well, yet larger than the small limits used below.
QByteArray Sample() {
    QByteArray b;
    for (int i = 0; i < 5000; ++i)
        b += "line " + QByteArray::number(i) + "\r\n";
    // The length is given because the first byte is NUL, which would otherwise end the literal.
    // These bytes and the CR LF pairs would show any treatment of the entry as text.
    b += QByteArray("\x00\xff\x98", 3);
    return b;
}

// ASSERT_TRUE needs a void function and returns from this helper only; the calling test runs on.
// The file is flushed and closed when f goes out of scope.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Zips Sample() as "a.txt" into the archive and gives back the archive's bytes.
QByteArray ZipSample(const QString &arc) {
    Zip::ZipBytes(Sample(), QStringLiteral("a.txt"), arc);
    QFile f(arc);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// An archive without entries: only the end-of-central-directory record.
const QByteArray EmptyArchive = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

} // namespace

TEST(Zip, RoundTripsOneEntryThroughFileAndMemory) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("Детализация.txt"));
    const QString arc = dir.filePath(QStringLiteral("d.zip"));
    WriteFile(src, Sample());
    WriteFile(arc, "not an archive yet"); // replaced, not appended to

    Zip::ZipOneFile(src, arc);
    EXPECT_TRUE(Zip::IsZipFile(arc));
    EXPECT_EQ(Zip::ExtractFirstEntry(arc), Sample());
    EXPECT_EQ(Zip::FirstEntryName(arc), QStringLiteral("Детализация.txt"));

    QFile f(arc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_LT(bytes.size(), Sample().size()); // deflated
    EXPECT_EQ(Zip::ExtractFirstEntryFromBytes(bytes), Sample());

    // An entry of zero bytes is valid and reads back as empty, unlike an archive with no entry at
    // all, which raises.
    Zip::ZipBytes(QByteArray(), QStringLiteral("empty.txt"), arc);
    EXPECT_EQ(Zip::ExtractFirstEntry(arc), QByteArray());
}

TEST(Zip, RecognisesArchivesBySignature) {
    struct Case {
        QByteArray bytes;
        bool zip;
    };
    // Three bytes are too few for a four-byte signature, and a central directory header (PK 01 02)
    // does not count as the start of an archive.
    const std::vector<Case> cases = {
        {QByteArray("PK\x03\x04rest", 8), true},
        {EmptyArchive, true},
        {QByteArray("PK\x07\x08", 4), true},
        {QByteArray("PK\x03", 3), false},
        {QByteArray("PK\x01\x02", 4), false},
        {QByteArray("PhoneNum\tCost\r\n"), false},
        {QByteArray(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Zip::IsZipArchive(c.bytes), c.zip) << c.bytes.toHex().constData();
    EXPECT_FALSE(Zip::IsZipFile(QStringLiteral("/nonexistent/a.zip")));
}

TEST(Zip, DamagedEmptyOrOversizedArchivesRaise) {
    QTemporaryDir dir;
    const QString arc = dir.filePath(QStringLiteral("a.zip"));
    const QByteArray good = ZipSample(arc);

    const QString text = dir.filePath(QStringLiteral("t.zip"));
    WriteFile(text, "PhoneNum\tCost\r\n");
    EXPECT_THROW(Zip::ExtractFirstEntry(text), EZipError);
    EXPECT_THROW(Zip::ExtractFirstEntry(dir.filePath(QStringLiteral("missing.zip"))), EZipError);

    const QString empty = dir.filePath(QStringLiteral("e.zip"));
    WriteFile(empty, EmptyArchive);
    EXPECT_THROW(Zip::ExtractFirstEntry(empty), EZipError);
    EXPECT_THROW(Zip::ExtractFirstEntryFromBytes(EmptyArchive), EZipError);

    // The central directory stands at the end of a zip, so the first half has lost it.
    EXPECT_THROW(Zip::ExtractFirstEntryFromBytes(good.left(good.size() / 2)), EZipError);
    EXPECT_THROW(Zip::ExtractFirstEntryFromBytes(QByteArray("garbage")), EZipError);
    EXPECT_THROW(Zip::ExtractFirstEntry(arc, 100), EZipError);

    // The same call is required to throw above; this block looks at the error's class name and at
    // the path in its text.
    try {
        Zip::ExtractFirstEntry(empty);
    } catch (const EZipError &e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EZipError"));
        EXPECT_TRUE(e.Message().contains(empty)) << e.Message().toStdString();
    }

    EXPECT_THROW(Zip::ZipOneFile(dir.filePath(QStringLiteral("none.txt")), arc), EZipError);
    EXPECT_EQ(Zip::ExtractFirstEntry(arc), Sample()); // a failed write keeps the old archive
}

// The sizes an archive declares are outside input: a few hundred bytes can claim an entry of
// almost 2 GB. Only what the entry really holds is allocated for it.
TEST(Zip, DeclaredSizeIsNotTrustedForTheAllocation) {
    QTemporaryDir dir;
    QByteArray bytes = ZipSample(dir.filePath(QStringLiteral("a.zip")));
    // The archive begins with a local header, so a central header is found past 0; a missing one
    // gives -1 and stops the test.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    // Written low byte first at offset 24, the uncompressed size: 00 00 00 78, or 2013265920
    // bytes. The local header keeps the true size.
    const quint32 declared = 0x78000000; // below the 2 GB limit
    for (int i = 0; i < 4; ++i)
        bytes[central + 24 + i] = char((declared >> (8 * i)) & 0xff);
    const QByteArray out = Zip::ExtractFirstEntryFromBytes(bytes);
    EXPECT_EQ(out, Sample());
    EXPECT_LE(out.capacity(), qsizetype(16) * 1024 * 1024);
}

// A named entry is read and replaced by a file's bytes; a missing entry or file raises and
// leaves the archive as it was.
TEST(Zip, NamedEntriesAreReadAndReplaced) {
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    const QString source = dir.filePath(QStringLiteral("new.bin"));
    Zip::ZipBytes(QByteArray("old"), QStringLiteral("xl/part.xml"), archive);
    WriteFile(source, Sample());
    EXPECT_EQ(Zip::ExtractEntry(archive, QStringLiteral("xl/part.xml")), QByteArray("old"));
    EXPECT_THROW(Zip::ExtractEntry(archive, QStringLiteral("nope")), EZipError);
    // The entry holds 3 bytes, one more than the limit of 2.
    EXPECT_THROW(Zip::ExtractEntry(archive, QStringLiteral("xl/part.xml"), 2), EZipError);

    EXPECT_THROW(Zip::ReplaceEntries(archive, {{QStringLiteral("nope"), source}}), EZipError);
    EXPECT_THROW(Zip::ReplaceEntries(archive, {{QStringLiteral("xl/part.xml"),
                                                dir.filePath(QStringLiteral("missing"))}}),
                 EZipError);
    EXPECT_EQ(Zip::ExtractEntry(archive, QStringLiteral("xl/part.xml")), QByteArray("old"));

    Zip::ReplaceEntries(archive, {{QStringLiteral("xl/part.xml"), source}});
    EXPECT_EQ(Zip::ExtractEntry(archive, QStringLiteral("xl/part.xml")), Sample());
    EXPECT_EQ(Zip::FirstEntryName(archive), QStringLiteral("xl/part.xml"));
}
