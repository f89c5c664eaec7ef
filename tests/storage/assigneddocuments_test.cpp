// The file store of attached documents.

#include "core/globals.h"
#include "core/txexception.h"
#include "platform/rtl/formatsettings.h"
#include "storage/assigneddocuments.h"
#include "storage/tbase.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Korimo::Classes::AssignedDocuments::FormatFileSize;
using Korimo::Classes::AssignedDocuments::TFileBasedAssignedDocumentsModel;

namespace {

// Collects the document in a memory buffer. An error raised by the store passes through to the
// caller, and the tests of missing documents rely on that.
QByteArray Load(TFileBasedAssignedDocumentsModel &store, const QString &name) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    store.LoadDocumentFromStorage(name, out);
    return out.data();
}

// The buffer is opened at position 0, so the whole of data is stored.
void Save(TFileBasedAssignedDocumentsModel &store, const QString &name, const QByteArray &data) {
    QBuffer in;
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    store.SaveDocumentToStorage(name, in);
}

// Each test gets a fresh temporary folder, removed with the fixture, so no documents carry over
// from one test to another.
struct DocumentStore : ::testing::Test {
    QTemporaryDir tmp;
    // Only a path: the fixture does not create this folder, so a test can check when the store
    // does.
    QString Base() const { return tmp.path() + QStringLiteral("/Documents/Phones/"); }
};

} // namespace

TEST_F(DocumentStore, SaveListLoadAndDeleteTheLastRemovesOnlyTheObjectFolder) {
    TFileBasedAssignedDocumentsModel store(Base(), QStringLiteral("9161234567"));
    EXPECT_TRUE(store.DocumentsList().empty());
    EXPECT_FALSE(store.DocumentExists(QStringLiteral("scan.pdf")));
    // Creating a store, listing it and asking for a document leave the disk untouched; the folder
    // appears with the first save.
    EXPECT_FALSE(QFileInfo::exists(Base()));

    // The stream is stored from its position on; the operations chain.
    QBuffer in;
    in.setData(QByteArray("xxHELLO"));
    in.open(QIODevice::ReadOnly);
    // Skips the two "x" of the seven bytes. Five remain, which the Size of 5 and the loaded
    // "HELLO" confirm below.
    in.seek(2);
    store.SaveDocumentToStorage(QStringLiteral("scan.pdf"), in).UpdateDocumentsList();
    ASSERT_EQ(store.DocumentsList().size(), 1u);
    EXPECT_EQ(store.DocumentsList()[0]->DocumentName, QStringLiteral("scan.pdf"));
    EXPECT_EQ(store.DocumentsList()[0]->Size, 5);
    // The name was saved as "scan.pdf", so the lookup disregards letter case.
    EXPECT_TRUE(store.DocumentExists(QStringLiteral("Scan.PDF")));
    EXPECT_EQ(Load(store, QStringLiteral("scan.pdf")), QByteArray("HELLO"));
    EXPECT_EQ(store.GetCustomValue(QStringLiteral("FullPathToDocumentsDirectory")),
              Base() + QStringLiteral("9161234567/"));
    // An unknown value name gives an empty text and raises nothing.
    EXPECT_TRUE(store.GetCustomValue(QStringLiteral("other")).isEmpty());

    Save(store, QStringLiteral("b.txt"), "b");
    // The list was not refreshed after b.txt was saved. This refresh takes in both changes, one
    // file added and one deleted, and so finds a single document.
    store.DeleteDocumentFromStorage(QStringLiteral("scan.pdf")).UpdateDocumentsList();
    EXPECT_EQ(store.DocumentsList().size(), 1u);
    EXPECT_TRUE(QFileInfo(Base() + QStringLiteral("9161234567")).isDir());
    store.DeleteDocumentFromStorage(QStringLiteral("b.txt")).UpdateDocumentsList();
    EXPECT_TRUE(store.DocumentsList().empty());
    // With its last document gone the object's own folder goes too, while the base folder above
    // it, shared by other objects, stays.
    EXPECT_FALSE(QFileInfo::exists(Base() + QStringLiteral("9161234567")));
    EXPECT_TRUE(QFileInfo(Base()).isDir());
}

TEST_F(DocumentStore, FolderWithHiddenFileOrSubFolderStaysAfterTheLastDelete) {
    TFileBasedAssignedDocumentsModel store(Base(), QStringLiteral("101"));
    Save(store, QStringLiteral("a.txt"), "a");
    const QString dir = Base() + QStringLiteral("101/");
    QFile hidden(dir + QStringLiteral(".hidden"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    QDir().mkpath(dir + QStringLiteral("sub"));
    store.UpdateDocumentsList();
    // Hidden files and folders are not documents.
    ASSERT_EQ(store.DocumentsList().size(), 1u);
    store.DeleteDocumentFromStorage(QStringLiteral("a.txt"));
    // The list held one document, but the folder still contains .hidden and sub. An empty list is
    // therefore no reason to remove the folder: the files in it that are not documents would be
    // lost.
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST_F(DocumentStore, MissingAndUndeletableDocumentsRaiseNamedErrors) {
    TFileBasedAssignedDocumentsModel store(Base(), QStringLiteral("101"));
    try {
        Load(store, QStringLiteral("none.pdf"));
        // Reached only if nothing was raised; without it a silent return would pass the test.
        FAIL();
    } catch (const Korimo::Classes::Exceptions::TxException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("не найден")));
        EXPECT_TRUE(e.GUIDs().contains(QStringLiteral("{20FE3BC8-7CC4-480C-A888-32ACA0DC02A4}")));
    }
    try {
        store.DeleteDocumentFromStorage(QStringLiteral("none.pdf"));
        FAIL();
    } catch (const Korimo::Classes::Exceptions::TxException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Не удалось удалось удалить файл")));
    }
}

TEST_F(DocumentStore, ObjectAndDocumentNamesNeverLeaveTheBaseFolder) {
    // A personnel number with separators is one folder, cleaned as the window shows it.
    TFileBasedAssignedDocumentsModel tab(tmp.path() + QStringLiteral("/Documents/TabelNums/"),
                                         QStringLiteral(" 12/34 "));
    // The blanks at the ends are dropped and the slash becomes an underscore, so " 12/34 " gives
    // the folder 12_34 and not a folder 34 inside 12.
    Save(tab, QStringLiteral("order.doc"), "o");
    EXPECT_TRUE(
        QFileInfo(tmp.path() + QStringLiteral("/Documents/TabelNums/12_34/order.doc")).isFile());

    // Names that leave nothing usable as a folder: the store then has an empty directory and an
    // empty list, and a save raises an error instead of writing somewhere else.
    for (const QString &bad : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("  ")}) {
        TFileBasedAssignedDocumentsModel store(Base(), bad);
        EXPECT_TRUE(store.DocumentsDir().isEmpty()) << bad.toStdString();
        EXPECT_TRUE(store.DocumentsList().empty());
        EXPECT_ANY_THROW(Save(store, QStringLiteral("x.txt"), "x"));
    }
    TFileBasedAssignedDocumentsModel traversal(Base(), QStringLiteral("../../etc"));
    // Both slashes are replaced, so "../../etc" becomes the single folder name ".._.._etc", whose
    // dots no longer lead upwards.
    EXPECT_EQ(traversal.DocumentsDir(), Base() + QStringLiteral(".._.._etc/"));

    TFileBasedAssignedDocumentsModel store(Base(), QStringLiteral("101"));
    // Document names are refused, not cleaned as object names are. The backslash form is refused
    // on every platform, also where it is no path separator.
    for (const QString &bad : {QStringLiteral("../escape.txt"), QStringLiteral("..\\escape.txt"),
                               QStringLiteral(".."), QStringLiteral("a\nb"), QString()}) {
        EXPECT_ANY_THROW(Save(store, bad, "x")) << bad.toStdString();
        EXPECT_ANY_THROW(store.DeleteDocumentFromStorage(bad));
    }
    // From the folder 101, "../escape.txt" would land in the base folder; the next check looks one
    // level higher.
    EXPECT_FALSE(QFileInfo::exists(Base() + QStringLiteral("escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/Documents/escape.txt")));
}

TEST(DocumentStoreRoot, IsTheBaseFolderOrInServerModeTheWorkingFolder) {
    // WorkDir is global to the program, so its value is kept here and put back at the end for the
    // tests that follow.
    const QString saved = Korimo::WorkDir;
    Korimo::WorkDir = QStringLiteral("/work/here/");
    Korimo::Classes::TBase base;
    base.SetCurrentBaseDir(QStringLiteral("/base/"));
    EXPECT_EQ(base.PhoneDocumentsDir(), QStringLiteral("/base/Documents/Phones/"));
    // With no base folder set, the documents folder is built from WorkDir instead.
    base.SetCurrentBaseDir(QString());
    EXPECT_EQ(base.TabelNumDocumentsDir(), QStringLiteral("/work/here/Documents/TabelNums/"));
    Korimo::WorkDir = saved;
}

TEST(DocumentSize, FollowsTheUnitsTable) {
    // The expected texts have a point as decimal separator, so it is fixed here and does not
    // depend on the system's locale.
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');
    const struct {
        qint64 size;
        const char *text;
    } cases[] = {{0, "0 байт"},        {1023, "1023 байт"}, {1024, "1.00 Кб"},
                 {10239, "10.00 Кб"},  {10240, "10 Кб"},    {1048575, "1,024 Кб"},
                 {1048576, "1.00 Mб"}, {10485760, "10 Mб"}};
    // The sizes lie on both sides of each change of format. 10239 / 1024 is 9.999, shown with two
    // decimals as 10.00, while 10240 is exactly 10 and loses them. 1048575 is one byte short of
    // the next unit, so it stays in Кб and rounds to 1,024.
    for (const auto &c : cases) {
        QString expected = QString::fromUtf8(c.text);
        // The comma in the table stands for whatever thousand separator is set; the point is left
        // as it is.
        expected.replace(QLatin1Char(','), Rtl::FormatSettings().ThousandSeparator);
        EXPECT_EQ(FormatFileSize(c.size), expected) << c.size;
    }
    // The M of "Mб" is the Latin letter.
    EXPECT_EQ(FormatFileSize(1048576).at(5), QLatin1Char('M'));
}
