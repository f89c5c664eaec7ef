/*
 * Checks an INI store that keeps its text in memory and touches the disk only on loading and
 * saving. The tests without a fixture feed text through SetText and compare ToText and the typed
 * reads, so they need no file. Those on the fixture put exact bytes in a temporary folder, let the
 * constructor load them, change values, call UpdateFile and then examine bytes, inode and mode.
 * Writes are visible to reads at once but reach the file only through UpdateFile. Many checks
 * parse the result with a second object, because the first would answer from its own memory.
 */
#include "platform/codepage/codepage.h"
#include "platform/ini/memini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using Platform::TMemIniFile;

namespace {

// The sample mixes what a rewrite could lose: comments outside and inside a section, blank lines,
// spaces round an equals sign, a key with spaces and Cyrillic names.
const QString Sample = QStringLiteral("; settings of the program\n"
                                      "\n"
                                      "[Setup]\n"
                                      "MDI=1\n"
                                      "CompareDigits = 10\n"
                                      "; working calendar\n"
                                      "Work Day 01=1\n"
                                      "\n"
                                      "[Colors]\n"
                                      "Sotrud=15400938\n"
                                      "\n"
                                      "[Настройки окна]\n"
                                      "Ширина=640\n");

// WriteOnly alone truncates an existing file, so this also serves to replace content. A short
// write fails the check on the size, and the file is closed on return, before the code under test
// opens it.
void WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives empty bytes when the file cannot be opened, the same as for an empty file.
QByteArray ReadBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tells whether a file was replaced: renaming a new file over the old one changes the number,
// while writing into the same file keeps it. 0 means stat failed.
ino_t Inode(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky, so
// the result compares directly with values such as 0644. 0 means stat failed.
mode_t FileMode(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// GoogleTest builds a new fixture object for each test, so each gets its own folder, which
// QTemporaryDir removes with its content afterwards.
class MemIniFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST(MemIni, RoundTripKeepsOrderCommentsAndLayout) {
    TMemIniFile ini;
    ini.SetText(Sample);
    EXPECT_EQ(ini.ToText(), Sample);
    EXPECT_EQ(ini.ReadSections(), QStringList({QStringLiteral("Setup"), QStringLiteral("Colors"),
                                               QStringLiteral("Настройки окна")}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Setup")),
              QStringList({QStringLiteral("MDI"), QStringLiteral("CompareDigits"),
                           QStringLiteral("Work Day 01")}));
    // The line is stored as "CompareDigits = 10"; the spaces round the equals sign belong to
    // neither name nor value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Setup"), QStringLiteral("CompareDigits"), {}),
              QStringLiteral("10"));

    // A changed key is rewritten in place; a new key follows the section's last key, before
    // its trailing blank line; a new section comes last, after a blank line.
    ini.WriteInteger(QStringLiteral("Setup"), QStringLiteral("comparedigits"), 7);
    ini.WriteString(QStringLiteral("Colors"), QStringLiteral("Partner"), QStringLiteral("5"));
    // This write creates the section and the next one finds it, so the text gains one header with
    // UseSSL before Hide, in the order of writing.
    ini.WriteBool(QStringLiteral("Mail Deails"), QStringLiteral("UseSSL"), true);
    ini.WriteBool(QStringLiteral("Mail Deails"), QStringLiteral("Hide"), false);
    // The key written as comparedigits keeps its stored spelling, but its line is built anew:
    // "CompareDigits = 10" becomes "CompareDigits=7" without the spaces. Lines not written to stay
    // exactly as they were.
    EXPECT_EQ(ini.ToText(), QStringLiteral("; settings of the program\n"
                                           "\n"
                                           "[Setup]\n"
                                           "MDI=1\n"
                                           "CompareDigits=7\n"
                                           "; working calendar\n"
                                           "Work Day 01=1\n"
                                           "\n"
                                           "[Colors]\n"
                                           "Sotrud=15400938\n"
                                           "Partner=5\n"
                                           "\n"
                                           "[Настройки окна]\n"
                                           "Ширина=640\n"
                                           "\n"
                                           "[Mail Deails]\n"
                                           "UseSSL=1\n"
                                           "Hide=0\n"));
}

TEST(MemIni, NamesCompareWithoutCase) {
    TMemIniFile ini;
    ini.SetText(Sample);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SETUP"), QStringLiteral("mdi"), 0), 1);
    // Cyrillic names must match without case too, so a comparison that folds only ASCII letters
    // would fail here.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("настройки ОКНА"), QStringLiteral("ШИРИНА"), 0), 640);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("colors")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("colors"), QStringLiteral("SOTRUD")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("colors"), QStringLiteral("Known")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Colour")));

    // Writing through another case keeps the stored spelling and adds nothing.
    ini.WriteString(QStringLiteral("SETUP"), QStringLiteral("mdi"), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Setup")).first(), QStringLiteral("MDI"));
    // A lookup that missed because of case would have added a fourth section, SETUP.
    EXPECT_EQ(ini.ReadSections().size(), 3);
    // The line breaks on both sides make this match a whole line, not part of a longer key or
    // value.
    EXPECT_TRUE(ini.ToText().contains(QStringLiteral("\nMDI=0\n")));
}

TEST(MemIni, TypedReads) {
    TMemIniFile ini;
    ini.SetText(QStringLiteral("[S]\n"
                               "dec=42\nneg=-5\nhex=$FF\nhex2=0x10\ncolour=$FF000005\n"
                               "big=2147483648\nmin=-2147483648\nfrac=1.5\ntext=abc\nempty=\n"
                               "one=1\nzero=0\ntwo=2\nminus=-1\nyes=yes\n"
                               "float=1.18\nfloatExp=2.5E-5\ncomma=1,5\ninf=inf\n"));
    // Where the default is expected back it is 3, a value that no entry in the text holds, so a
    // fallback cannot be mistaken for a parsed number.
    struct IntCase {
        const char *key;
        int def;
        int expected;
    };
    // Hexadecimal values may use all 32 bits and wrap to negative: $FF000005 is 4278190085, less
    // 4294967296 gives -16777211. Decimal values must fit the signed range, so 2147483648, one
    // above the maximum, gives the default 3, while -2147483648 is still read. A fraction, plain
    // text or an empty value also gives the default.
    const std::vector<IntCase> ints = {
        {"dec", 0, 42},           {"neg", 0, -5},  {"hex", 0, 255},       {"hex2", 0, 16},
        {"colour", 0, -16777211}, {"big", 3, 3},   {"min", 0, INT32_MIN}, {"frac", 3, 3},
        {"text", 3, 3},           {"empty", 3, 3}, {"missing", 3, 3},
    };
    for (const IntCase &c : ints)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QLatin1String(c.key), c.def), c.expected)
            << c.key;

    struct BoolCase {
        const char *key;
        bool def;
        bool expected;
    };
    // A value counts as a number first: any non-zero one is true, including 2 and -1. The word yes
    // is not a number, so it yields the default; it is tried with both defaults to show that the
    // answer comes from there.
    const std::vector<BoolCase> bools = {
        {"one", false, true},    {"zero", true, false},     {"two", false, true},
        {"minus", false, true},  {"yes", false, false},     {"yes", true, true},
        {"missing", true, true}, {"missing", false, false}, {"empty", true, true},
    };
    for (const BoolCase &c : bools)
        EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), QLatin1String(c.key), c.def), c.expected)
            << c.key << " default " << c.def;

    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("float"), 0), 1.18);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("floatExp"), 0), 2.5e-5);
    // Only a point separates decimals, whatever the locale would use, so "1,5" gives the default
    // and not 1.5 or 1.
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("comma"), 7), 7);
    // Qt's own text conversion accepts inf as a number; here it has to be refused like any other
    // text.
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("inf"), 7), 7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("text"), 7), 7);

    struct FloatCase {
        double value;
        const char *text;
    };
    // The expected text is the short form: no trailing zeros, a capital E, no plus sign and no
    // padded exponent. So 1 is stored as "1" and 1e20 as "1E20".
    const std::vector<FloatCase> floats = {
        {1.18, "1.18"}, {1, "1"}, {-0.5, "-0.5"}, {1e20, "1E20"}, {2.5e-5, "2.5E-5"},
    };
    for (const FloatCase &c : floats) {
        ini.WriteFloat(QStringLiteral("F"), QStringLiteral("v"), c.value);
        EXPECT_EQ(ini.ReadString(QStringLiteral("F"), QStringLiteral("v"), {}),
                  QLatin1String(c.text));
        // None of the values is 0, so the default cannot pass for a successful read.
        EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("F"), QStringLiteral("v"), 0), c.value);
    }
}

TEST(MemIni, MalformedLinesAreSkippedAndKept) {
    // The lines mix LF with CR LF and include a key before any header, an unclosed header,
    // repeated names that differ in case, and text after a closing bracket.
    const QString text = QStringLiteral("orphan=1\n"
                                        "[A]\n"
                                        "no equals sign\n"
                                        "=value without key\n"
                                        "  key = spaced value  \n"
                                        "# hash comment=1\n"
                                        "[broken\n"
                                        "after=2\n"
                                        "[B]\r\n"
                                        "x=1\r\n"
                                        "x=2\n"
                                        "[a]\n"
                                        "dup=3\n"
                                        "[C] ; trailing comment\n"
                                        "conn=Provider=X;Data Source=y.mdb ; kept\n"
                                        "[D] junk\n"
                                        "d=1\n");
    TMemIniFile ini;
    ini.SetText(text);
    // The later [a] is the same name as A and is not listed twice. "[C] ; trailing comment" is a
    // header, since only a comment follows the bracket, but "[D] junk" is not.
    EXPECT_EQ(ini.ReadSections(),
              QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // Everything after the first "=" is the value, semicolons included.
    EXPECT_EQ(ini.ReadString(QStringLiteral("C"), QStringLiteral("conn"), {}),
              QStringLiteral("Provider=X;Data Source=y.mdb ; kept"));
    // As "[D] junk" opens no section, the line d=1 below it still belongs to C.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("C")),
              QStringList({QStringLiteral("conn"), QStringLiteral("d")}));
    // "[broken" opens no section either, so after=2 stays in A. The lines without an equals sign
    // or without a name before it give no key.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("A")),
              QStringList({QStringLiteral("key"), QStringLiteral("after")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("key"), {}),
              QStringLiteral("spaced value"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("broken")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("# hash comment")));
    // The first of repeated keys and sections is the one read, as on Windows.
    EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("x"), {}), QStringLiteral("1"));
    // Reads by name stop at the first section A, so a key found only in the later [a] block is not
    // seen.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("dup")));
    // The listing of values follows the same rule as single reads: x=2 is left out because x=1
    // came first.
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("B")), QStringList(QStringLiteral("x=1")));
    // Everything comes back as it stood, line ends made LF.
    QString lf = text;
    lf.remove(QLatin1Char('\r'));
    EXPECT_EQ(ini.ToText(), lf);
}

TEST(MemIni, EraseAndDelete) {
    TMemIniFile ini;
    ini.SetText(QStringLiteral("[A]\nk=1\nK=2\nm=3\n[B]\nz=1\n[a]\nq=4\n"));
    // K=2 repeats k without regard to case, so only k=1 is listed, and q=4 from the second block
    // is missing.
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("a")),
              QStringList({QStringLiteral("k=1"), QStringLiteral("m=3")}));
    // This has to remove K=2 along with k=1. If only the first went, the hidden duplicate would
    // become the value read, and the key would seem to come back with 2.
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("k"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("k")));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("A")), QStringList(QStringLiteral("m")));
    ini.DeleteKey(QStringLiteral("missing"), QStringLiteral("k"));
    // Both [A] and the later [a] block go, for the same reason: a block left behind would become
    // the section that is read. The text below therefore holds only B.
    ini.EraseSection(QStringLiteral("A"));
    EXPECT_EQ(ini.ReadSections(), QStringList(QStringLiteral("B")));
    EXPECT_EQ(ini.ToText(), QStringLiteral("[B]\nz=1\n"));
    // Erasing or reading a section that is not there does nothing and gives an empty list, with no
    // error.
    ini.EraseSection(QStringLiteral("missing"));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("missing")).isEmpty());
}

TEST(MemIni, LineBreaksInValuesCannotMakeKeys) {
    TMemIniFile ini;
    // Written raw, this value would end its line early and add a section and a key to the file.
    // Each line break becomes one space, CR LF counting as a single break.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("name"),
                    QStringLiteral("first\r\n[Evil]\nInjected=1"));
    // The text has to be parsed again, because the harm would appear only when the saved lines are
    // read back.
    TMemIniFile reread;
    reread.SetText(ini.ToText());
    EXPECT_EQ(reread.ReadSections(), QStringList(QStringLiteral("S")));
    EXPECT_FALSE(reread.ValueExists(QStringLiteral("S"), QStringLiteral("Injected")));
    EXPECT_EQ(reread.ReadString(QStringLiteral("S"), QStringLiteral("name"), {}),
              QStringLiteral("first [Evil] Injected=1"));
}

TEST_F(MemIniFile, ReadsUtf8WithOrWithoutMarkElseWindows1251) {
    const QString content = QStringLiteral("[Раздел]\r\nКлюч=Значение №1\r\n");
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The same content is stored in four encodings. Cyrillic text in Windows-1251 is not valid
    // UTF-8, which is what lets a file without a mark be told apart.
    const std::vector<Case> cases = {
        {"utf8.ini", content.toUtf8()},
        {"bom.ini", QByteArray("\xEF\xBB\xBF") + content.toUtf8()},
        {"ansi.ini", Platform::CodePage::EncodeAnsi(content)},
        {"utf16.ini", Platform::CodePage::Bom(Platform::TextEncoding::Utf16LE) +
                          Platform::CodePage::Encode(content, Platform::TextEncoding::Utf16LE)},
    };
    for (const Case &c : cases) {
        WriteBytes(Path(QLatin1String(c.name)), c.bytes);
        TMemIniFile ini(Path(QLatin1String(c.name)));
        EXPECT_TRUE(ini.LoadError().isEmpty()) << c.name;
        // The lookup uses lower-case names, so the text must be decoded to proper letters before
        // case is folded; misread bytes would give the empty default.
        EXPECT_EQ(ini.ReadString(QStringLiteral("раздел"), QStringLiteral("ключ"), {}),
                  QStringLiteral("Значение №1"))
            << c.name;
    }
    // The 1251 file is written back in its code page with its CR LF.
    TMemIniFile ini(Path(QStringLiteral("ansi.ini")));
    // Every letter of the new value exists in Windows-1251, so the file can keep its encoding.
    ini.WriteString(QStringLiteral("Раздел"), QStringLiteral("Ключ"), QStringLiteral("Другое"));
    ASSERT_TRUE(ini.UpdateFile()) << ini.LastError().toStdString();
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("ansi.ini"))),
              Platform::CodePage::EncodeAnsi(QStringLiteral("[Раздел]\r\nКлюч=Другое\r\n")));
}

TEST_F(MemIniFile, UpdateFileWritesPrivatelyAndWhole) {
    const QString path = Path(QStringLiteral("tarvexa.ini"));
    WriteBytes(path, "[Old]\nkey=1\n");
    // 0644 differs from the 0600 that a newly created file gets, so the check below can tell a
    // kept mode from a fresh one.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // With no umask, the permission bits found later are exactly those the saving code asked for.
    // The mask belongs to the whole process, so it has to be put back for the other tests.
    const mode_t oldMask = ::umask(0);

    TMemIniFile ini(path);
    ini.WriteString(QStringLiteral("Mail Deails"), QStringLiteral("Password"),
                    QStringLiteral("c2NyYW1ibGVk"));
    // The result is held until the mask is restored, since a failing ASSERT placed here would
    // leave the test with the mask still 0.
    const bool written = ini.UpdateFile();
    ::umask(oldMask);
    ASSERT_TRUE(written) << ini.LastError().toStdString();
    EXPECT_TRUE(ini.LastError().isEmpty());
    EXPECT_EQ(FileMode(path), mode_t(0644)); // the file's own mode is kept
    EXPECT_EQ(QString::fromUtf8(ReadBytes(path)), ini.ToText());
    // Only the file itself is left in the folder: the temporary one was renamed over it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList(QStringLiteral("tarvexa.ini")));

    TMemIniFile reread(path);
    // The key that was in the file before must survive a save that only added a new section.
    EXPECT_EQ(reread.ReadInteger(QStringLiteral("old"), QStringLiteral("KEY"), 0), 1);
    EXPECT_EQ(reread.ReadString(QStringLiteral("Mail Deails"), QStringLiteral("Password"), {}),
              QStringLiteral("c2NyYW1ibGVk"));
}

TEST_F(MemIniFile, UnchangedFileIsNotRewrittenButAnOutsideEditIs) {
    const QString path = Path(QStringLiteral("flush.ini"));
    TMemIniFile ini(path);
    // flush.ini does not exist yet, so this first save creates it and gives the inode to compare
    // with.
    ini.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 1);
    ASSERT_TRUE(ini.UpdateFile());
    const ino_t first = Inode(path);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Inode(path), first) << "rewritten without a change";

    // Another program changed the file: with no change of ours it is left as that program
    // wrote it.
    WriteBytes(path, "[A]\nk=2\n");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\nk=2\n"));
    // The comparison is with the 1 held in memory, not with the 2 now on disk, so this is no
    // change and the other program's edit stays.
    ini.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 1); // the same value again
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\nk=2\n"));

    // 3 differs from the value in memory, so this time the file is written and the other program's
    // k=2 is replaced.
    ini.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 3);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\nk=3\n"));
}

TEST_F(MemIniFile, UpdateFileThroughALinkReplacesItsTarget) {
    const QString target = Path(QStringLiteral("real.ini"));
    const QString link = Path(QStringLiteral("link.ini"));
    WriteBytes(target, "[A]\nk=1\n");
    // Renaming a new file over the link's own path would turn the link into a plain file and leave
    // real.ini with the old value. The save has to resolve the link first, which the two checks at
    // the end confirm.
    ASSERT_TRUE(QFile::link(target, link));
    TMemIniFile ini(link);
    ini.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 2);
    ASSERT_TRUE(ini.UpdateFile()) << ini.LastError().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(target), QByteArray("[A]\nk=2\n"));
}

TEST_F(MemIniFile, MissingFileGivesDefaultsAndIsCreated) {
    const QString path = Path(QStringLiteral("new.ini"));
    TMemIniFile ini(path);
    // A file that does not exist yet is a normal first start, not an error: the store is empty and
    // reads give their defaults.
    EXPECT_TRUE(ini.LoadError().isEmpty());
    EXPECT_EQ(ini.FileName(), path);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Setup"), QStringLiteral("MDI"), true));
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("Base"), QStringLiteral("Type"), QStringLiteral("LOCAL")),
        QStringLiteral("LOCAL"));
    // Saving with nothing changed succeeds without creating an empty file.
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing to write";
    ini.WriteBool(QStringLiteral("Setup"), QStringLiteral("MDI"), false);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadBytes(path), QByteArray("[Setup]\nMDI=0\n"));
    // With no earlier file there is no mode to keep, so the new one is open to its owner only.
    EXPECT_EQ(FileMode(path), mode_t(0600));
}

TEST_F(MemIniFile, UnreadableOrUnwritableFileIsReportedNotFatal) {
    // A folder where the file should be: reading and writing both fail with a reason.
    const QString folder = Path(QStringLiteral("settings.ini"));
    // A folder under the file's name makes opening fail even for root, which removing permissions
    // would not do.
    ASSERT_TRUE(QDir().mkpath(folder));
    TMemIniFile ini(folder);
    EXPECT_TRUE(ini.LoadError().contains(QStringLiteral("settings.ini")))
        << ini.LoadError().toStdString();
    // After a failed load the object still works as an empty store and gives the default.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Setup"), QStringLiteral("CompareDigits"), 10), 10);
    ini.WriteInteger(QStringLiteral("Setup"), QStringLiteral("CompareDigits"), 9);
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_FALSE(ini.LastError().isEmpty());
    // A failed save keeps the written value in memory: 9 is read, not the default 10.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Setup"), QStringLiteral("CompareDigits"), 10), 9);

    // Loading treats a missing folder like a missing file, without an error. Saving does not
    // create the folders, so it fails, and the message names the file.
    TMemIniFile nowhere(Path(QStringLiteral("no/such/folder/x.ini")));
    EXPECT_TRUE(nowhere.LoadError().isEmpty());
    nowhere.WriteString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c"));
    EXPECT_FALSE(nowhere.UpdateFile());
    EXPECT_TRUE(nowhere.LastError().contains(QStringLiteral("x.ini")));

    // An object built without a path can hold values, but UpdateFile has nowhere to write and says
    // so.
    TMemIniFile unnamed;
    EXPECT_FALSE(unnamed.UpdateFile());
    EXPECT_FALSE(unnamed.LastError().isEmpty());
}

TEST_F(MemIniFile, RenameWithAndWithoutReload) {
    const QString first = Path(QStringLiteral("first.ini"));
    const QString second = Path(QStringLiteral("second.ini"));
    WriteBytes(first, "[A]\nk=1\n");
    WriteBytes(second, "[B]\nk=2\n");

    TMemIniFile ini(first);
    // Without a reload only the name changes: the object now points at second.ini but still holds
    // section A from first.ini.
    ini.Rename(second, false);
    EXPECT_EQ(ini.FileName(), second);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("A")));
    // The name is already second.ini, yet asking for a reload still drops the content in memory
    // and reads that file.
    ini.Rename(second, true);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("A")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("B"), QStringLiteral("k"), 0), 2);

    // No value was written since the reload, but the content belongs to another file, so the save
    // must still write it. The file first.ini then holds section B, and its own section A is gone.
    ini.Rename(first, false);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadBytes(first), QByteArray("[B]\nk=2\n"));
}
