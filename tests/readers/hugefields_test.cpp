// A field of a megabyte where each reader family refuses a value: the box (or the raised
// message) names the field by its first characters only, so that it stays quick to show.

#include "import/customloader.h"
#include "import/loaderscollection.h"
#include "readers/loaderregistry.h"
#include "testkit/readercase.h"
#include "testkit/readerkit.h"

#include <QFile>

#include <gtest/gtest.h>

using Korimo::Loaders::TCustomLoader;
using Korimo::Loaders::TLoadersCollection;

namespace {

const QString HugefieldsReaders = QStringLiteral(TARVEXA_FIXTURES "/readers/");
// One MiB of a single letter (1 << 20 is 1048576 bytes), so that a field cut inside it can be
// recognised below by a run of "x".
const QByteArray Filler(1 << 20, 'x');

// A file that can't be opened reads as an empty array, the same as an empty file. For an input
// fixture the token count in the test is then 0, which stops the test there.
QByteArray Bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The name under which the reader is looked up is kept beside its fixtures. It is trimmed so that
// a line end in reader.txt doesn't become part of the name.
QString ReaderName(const QString &folder) {
    return QString::fromUtf8(Bytes(HugefieldsReaders + folder + QStringLiteral("/reader.txt")))
        .trimmed();
}

// A workbook in the XML form of Excel with the rows given, every cell a string.
QByteArray SpreadsheetXml(const QList<QList<QByteArray>> &rows) {
    // The XML declaration names no encoding, so the bytes must be UTF-8, the sheet name and the
    // cells alike.
    QByteArray x = "<?xml version=\"1.0\"?>\r\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:"
                   "spreadsheet\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                   "<Worksheet ss:Name=\"Лист1\"><Table>";
    for (const QList<QByteArray> &row : rows) {
        x += "<Row>";
        // Cells go in unescaped, so their text must not hold "<" or "&". An empty value still
        // writes its Cell element, which keeps the later columns in their places.
        for (const QByteArray &cell : row)
            x += "<Cell><Data ss:Type=\"String\">" + cell + "</Data></Cell>";
        x += "</Row>";
    }
    return x + "</Table></Worksheet></Workbook>\r\n";
}

// A case is filled in one of two ways: input with token and inflated, or bytes with ext. An empty
// input selects the second.
struct Case {
    const char *name;
    QString folder; // <group>/<reader> of the fixtures
    QString input;  // a fixture whose token gets the filler in place of "%"
    // The token must occur exactly once in the fixture. Every "%" in inflated is replaced, so it
    // can't stand there as an ordinary character.
    QByteArray token, inflated;
    QByteArray bytes; // the whole input when no fixture is named
    // Used only together with bytes; a case with a fixture takes the extension from the fixture's
    // name.
    QString ext;
    QByteArray script;      // a plug-in script handed to the reader's open-file dialog
    bool showsField = true; // false: the reader cuts its fields to fixed columns itself
};

Case Inflated(const char *name, const QString &folder, const QString &input,
              const QByteArray &token, const QByteArray &inflated, bool showsField = true) {
    // The values are matched to the fields by position, so a field added to or moved within Case
    // has to be followed here and in Whole.
    Case c{name, folder, input, token, inflated, {}, {}, {}, showsField};
    return c;
}

Case Whole(const char *name, const QString &folder, const QByteArray &bytes, const QString &ext,
           const QByteArray &script = {}) {
    // The empty input makes the test take bytes as they are, with no token to replace.
    Case c{name, folder, {}, {}, {}, bytes, ext, script, true};
    return c;
}

} // namespace

TEST(HugeFields, BoxesAndRaisedMessagesStayShort) {
    // Each token keeps enough of its surroundings to be unique and to put the filler inside the
    // field: du="1:75:00" becomes du="1:75:00xxx...x", with the closing quote still after the
    // filler.
    const QList<Case> cases = {
        Inflated("mts_xml", "mts/xml_sax", "bad_duration.xml", "du=\"1:75:00\"", "du=\"1:75:00%\""),
        Inflated("mts_html_raising", "mts/html_var_1", "error_bad_date.html", "10:15<", "10:15%<"),
        Inflated("mts_html_box", "mts/html_var_2", "error_bad_date.html", "10:15<", "10:15%<"),
        Inflated("mts_excel_xml", "mts/xls", "bad_time.xls", ">9:5<", ">9:5%<"),
        Inflated("beeline_csv_time", "beeline/csv_main", "var1_bad_time.csv", ";9.05;", ";9.05%;"),
        Inflated("beeline_csv_date", "beeline/csv_main", "var2_bad_date.csv", "\"3.07.2014\"",
                 "\"3.07.2014%\""),
        // "руб Москва      4957654321   A1" in code page 866: the line's last column grows
        Inflated("beeline_landline", "beeline/landline_txt", "bad_cost_stops_the_load.txt",
                 "\xE0\xE3\xA1 \x8C\xAE\xE1\xAA\xA2\xA0      4957654321   A1",
                 "\xE0\xE3\xA1 \x8C\xAE\xE1\xAA\xA2\xA0      4957654321   A1%", false),
        Whole("beeline_excel", "beeline/xls_var_4",
              SpreadsheetXml({{"Дата", "Время", "Кто", "Кому", "Описание", "Услуга", "Сумма",
                               "Длит.", "Объем", "-"},
                              {"2.07.2014" + Filler, "10:00:00", "9161234567", "9031112233",
                               "Исходящие", "звонки", "1", "00:00:01", "", "-"}}),
              ".xls"),
        Inflated("skype", "other/skype_csv", "cost_without_blank.csv", "USD0.0350", "USD0.0350%"),
        Inflated("skylink_ural_txt", "skylink/ural_txt", "direction_in_lower_case.txt", "\ti\t",
                 "\ti%\t"),
        // "<td>сто</td>" in Windows-1251
        Inflated("skylink_ural_html", "skylink/ural_html", "amount_no_number.html",
                 "<td>\xF1\xF2\xEE</td>", "<td>\xF1\xF2\xEE%</td>"),
        Whole("goodline", "other/goodline_xls",
              SpreadsheetXml({{"1", "2014-01-02 10:15:30", "73842123456", "Кемерово", "Исходящий",
                               "Кузбасс", "89131234567", "", "1" + Filler, "1.50"}}),
              ".xls"),
        Whole("istline", "other/istline_xls",
              SpreadsheetXml({{"1234567", "", "", "1.20", "02.01.2014", "10:15:30", "4957654321",
                               "Москва", "0.0" + Filler}}),
              ".xls"),
        Whole("plugin_script", "universal/pascalplugin", "9161234567;" + Filler + "\r\n", ".txt",
              "var L: TStringList; R: TCallRec;\r\nbegin\r\n  L := TStringList.Create;\r\n"
              "  L.LoadFromFile(DetailFileName);\r\n  EmptyCallRec(R);\r\n"
              "  R.Duration := StrToInt(L[0]);\r\n  L.Free;\r\nend.\r\n"),
    };
    TestKit::FixtureDir dir;
    // Built once for all cases, so the two cases of beeline/csv_main look up their reader in the
    // same collection.
    TLoadersCollection collection(Korimo::Loaders::RegisteredLoaders());
    for (const Case &c : cases) {
        // Adds the case name to each failure below. A failed ASSERT ends the whole test, so the
        // cases after it don't run.
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QString ext = c.ext;
        if (!c.input.isEmpty()) {
            bytes = Bytes(HugefieldsReaders + c.folder + QLatin1Char('/') + c.input);
            // With no match nothing would be inflated, and with two matches two fields would grow,
            // so the case would no longer test the one field it is meant for.
            ASSERT_EQ(bytes.count(c.token), 1) << "the token names one place of the fixture";
            // QByteArray::replace changes its object in place and the case is const, hence the
            // copy.
            QByteArray inflated = c.inflated;
            bytes.replace(c.token, inflated.replace("%", Filler));
            // The dot is kept: "bad_duration.xml" gives ".xml", and the file written below is then
            // "mts_xml.xml".
            ext = c.input.mid(c.input.lastIndexOf(QLatin1Char('.')));
        }
        const QString file = dir.WriteBytes(QString::fromLatin1(c.name) + ext, bytes);
        QStringList openFiles;
        if (!c.script.isEmpty())
            openFiles << dir.WriteBytes(QStringLiteral("script.txlp"), c.script);
        const auto *info = collection.FindLoader(ReaderName(c.folder));
        ASSERT_NE(info, nullptr) << c.folder.toStdString();
        const TestKit::ReaderRun run = TestKit::RunReader(*info->Loader, file, openFiles);
        // A reader may refuse the value in a box or by raising, so both kinds of text go into one
        // list and meet the same checks.
        QStringList texts = run.boxes;
        if (run.raised)
            texts << *run.raised;
        // With no texts the loop below would check nothing, and a case with showsField false would
        // pass although the value had been accepted.
        ASSERT_FALSE(texts.isEmpty()) << "the field is refused";
        bool cut = false;
        for (const QString &t : texts) {
            // Holds for each text, not only the one with the field; a field shown whole would add
            // over a million characters. The failure output is itself shortened to 300.
            EXPECT_LE(t.size(), TCustomLoader::BoxTextLimit + 200) << t.left(300).toStdString();
            // The filler followed directly by an ellipsis (U+2026) shows that the field was cut
            // within the filler, not left out. One such text among them is enough.
            cut = cut || t.contains(QStringLiteral("xxx") + QChar(0x2026));
        }
        EXPECT_TRUE(cut || !c.showsField) << "the field shows its first characters: "
                                          << texts.join('\n').left(2000).toStdString();
    }
}
