/*
 * Tests what TCustomLoader gives its descendants: delivery of records and progress to the
 * receiver, the information texts, the separators set on construction, the reading of lines and
 * the error box. Most tests drive a BareLoader directly, and a RecordingReceiver attached to it
 * keeps what LoadCallBack hands over. A receiver has to be attached before the first delivery,
 * since its absence is an error. The line and error box tests call static methods and need no
 * loader.
 */
#include "core/txexception.h"
#include "import/customloader.h"
#include "import/textlines.h"
#include "platform/rtl/formatsettings.h"
#include "platform/zip/zip.h"
#include "testkit/dialoganswerer.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <functional>

using Korimo::Classes::Exceptions::TxException;
using Korimo::Loaders::TCustomLoader;
using Korimo::Types::TCallRec;
using Platform::TextEncoding;

namespace {

// A reader that sets none of its texts and reads nothing.
class BareLoader : public TCustomLoader {
public:
    using TCustomLoader::CallRec;
    void LoadDetail(const QString &) override {}
};

// Runs f and returns the TxException it raises (fails the test when it raises none).
TxException Raised(const std::function<void()> &f) {
    // Only TxException is caught; an exception of another type leaves this function and fails the
    // test through the test framework.
    try {
        f();
    } catch (const TxException &e) {
        return e;
    }
    // ADD_FAILURE records the failure without leaving the function, so a TxException still has to
    // be returned and the caller goes on with it.
    ADD_FAILURE() << "no TxException raised";
    return TxException(QString(), {QStringLiteral("{00000000-0000-0000-0000-000000000000}")});
}

} // namespace

TEST(CustomLoader, PercentIsClampedWhileTheReceiverGetsTheRawValue) {
    BareLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    TCallRec rec;
    rec.PhoneNum = QStringLiteral("9160000001");

    // The stored percentage is held to 0..100, while the receiver sees the number as given: 150 is
    // stored as 100 but delivered as 150, and -5 is stored as 0 but delivered as -5.
    const struct {
        int given, stored;
    } cases[] = {{150, 100}, {-5, 0}, {0, 0}, {100, 100}, {42, 42}};
    for (const auto &c : cases) {
        loader.LoadCallBack(&rec, c.given);
        EXPECT_EQ(loader.LoadPercent(), c.stored) << c.given;
        EXPECT_EQ(rx.Deliveries().last().percent, c.given);
    }
    // The setter clamps by the same rule, without a delivery.
    loader.SetLoadPercent(250);
    EXPECT_EQ(loader.LoadPercent(), 100);

    // A null record reports progress only. It counts as a delivery but not as a record, so
    // Records() stays at the five from the loop above.
    loader.LoadCallBack(nullptr, 7);
    EXPECT_FALSE(rx.Deliveries().last().record.has_value());
    EXPECT_EQ(rx.ProgressOnlyCount(), 1);
    EXPECT_EQ(rx.Records().size(), 5);
}

TEST(CustomLoader, MissingReceiverOrFlagRaiseTheirErrors) {
    BareLoader loader;
    TCallRec rec;
    // No receiver was attached, so LoadCallBack has to raise an error instead of calling an empty
    // function.
    TxException e = Raised([&] { loader.LoadCallBack(&rec, 1); });
    EXPECT_EQ(e.GUIDs(), QStringList{QStringLiteral("{828268B7-14EC-4902-AE41-508845E6036A}")});
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Не установлен загрузчик вызовов")));

    e = Raised([&] { loader.GetProcessing(); });
    EXPECT_EQ(e.GUIDs(), QStringList{QStringLiteral("{D701032A-5F3B-4420-8852-6EC9EB174141}")});
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Не установлен флаг Processing")));

    // The flag alone is enough for GetProcessing, even with a null receiver. The getter returns
    // the caller's own pointer, not a copy, so a change the caller makes to the flag is visible to
    // the loader.
    bool flag = true;
    loader.SetInitProperies(&flag, nullptr);
    EXPECT_EQ(loader.GetProcessing(), &flag);
}

TEST(CustomLoader, PlataRecordCarriesOnlyItsFourFields) {
    BareLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);

    // A charge without a phone number is dropped silently: no record, no progress and no error.
    loader.LoadPlataRecord(QString(), QStringLiteral("ABON_PLATA"), QStringLiteral("x"),
                           Rtl::Currency(5), 10);
    EXPECT_TRUE(rx.Deliveries().isEmpty());

    // The reused record still holds a full call from before.
    TCallRec &rec = loader.CallRec();
    // Each field filled here would show up in the text compared below if LoadPlataRecord did not
    // clear the record first. The duration of 61, for instance, has to come out as 0.
    rec.CallDateTime = QStringLiteral("20140201090507");
    rec.Abonent = rec.AbonentPrep = QStringLiteral("4950000000");
    rec.Duration = 61;
    rec.Direction = QStringLiteral("I");
    rec.local_MG_roum = QStringLiteral("MG");
    rec.CallType = rec.SubService = rec.ZonePC = rec.ZoneVTK = QStringLiteral("z");

    // Currency counts in ten-thousandths, so the raw value 1234567 is 123.4567.
    loader.LoadPlataRecord(QStringLiteral("9160000001"), QStringLiteral("ABON_PLATA"),
                           QStringLiteral("Абонентская плата"), Rtl::Currency::FromRaw(1234567),
                           55);
    ASSERT_EQ(rx.Records().size(), 1);
    EXPECT_EQ(TestKit::RecordText(rx.Records().first()),
              QStringLiteral("9160000001||||0|||Абонентская плата|ABON_PLATA|||||123.4567"));
    EXPECT_EQ(rx.Percents(), QList<int>{55});
}

TEST(CustomLoader, UnsetInformationTextsRaiseFromEveryGetter) {
    BareLoader loader;
    // The getters capture the loader by reference, so the same table serves twice: first while no
    // text is set, then after SetLoaderInfo.
    const struct {
        std::function<QString()> get;
        const char *guid;
        const char *message;
    } cases[] = {
        {[&] { return loader.GetLoaderName(); }, "{672E87C4-73F0-4FF4-8D18-7893818A37AB}",
         "Потомок не установил cLoaderName"},
        {[&] { return loader.GetReleaseDate(); }, "{AB99956B-28A0-435B-AFDE-A617CC39CCE7}",
         "Потомок не установил ReleaseDate"},
        {[&] { return loader.GetLoaderRemarks(); }, "{5C450112-B9D9-4D2D-A3DB-FAE935E53A5B}",
         "Потомок не установил LoaderRemarks"},
        {[&] { return loader.GetFileExt(); }, "{8898DAC6-FDDA-4A79-A5C9-EF091361AC84}",
         "Потомок не установил FileExt"},
        {[&] { return loader.GetFileExtFilter(); }, "{A3E98F73-BECE-43F8-955E-6239C9B980E9}",
         "Потомок не установил FileExtFilter"},
    };
    for (const auto &c : cases) {
        const TxException e = Raised([&] { (void)c.get(); });
        EXPECT_EQ(e.GUIDs(), QStringList{QString::fromLatin1(c.guid)});
        // The message is the GUID, a CR LF and the text, so the GUID is part of what the user
        // reads.
        EXPECT_EQ(e.Message(), QString::fromLatin1(c.guid) + QStringLiteral("\r\n") +
                                   QString::fromUtf8(c.message));
    }

    // The remarks are given as an empty string, which counts as set: their getter must return it
    // and no longer raise.
    loader.SetLoaderInfo(QStringLiteral("Имя"), QStringLiteral("01.02.2014"), QString(),
                         QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt"));
    const QStringList expected = {QStringLiteral("Имя"), QStringLiteral("01.02.2014"), QString(),
                                  QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt")};
    // The order of the table is the order of SetLoaderInfo's arguments, so two texts swapped
    // inside the loader would show here.
    QStringList got;
    for (const auto &c : cases)
        got.append(c.get());
    EXPECT_EQ(got, expected);
}

TEST(CustomLoader, ConstructionResetsTheSeparators) {
    // The settings are one object shared by the program. They are spoiled before the loader is
    // built, because the constructor is what must put them back.
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    fs.DecimalSeparator = QLatin1Char(',');
    BareLoader loader;
    EXPECT_EQ(fs.DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(fs.TimeSeparator, QLatin1Char(':'));
    EXPECT_EQ(fs.DecimalSeparator, QLatin1Char('.'));
}

TEST(CustomLoader, LinesComeFromTheFileOrTheFirstEntryOfAZip) {
    // The text mixes CR LF, a lone CR and LF, and the doubled LF gives the empty fourth line, so
    // five lines are expected.
    const QString text = QStringLiteral("Номер\tСумма\r\nабв\rёЁ\n\nlast");
    const QStringList lines = {QStringLiteral("Номер\tСумма"), QStringLiteral("абв"),
                               QStringLiteral("ёЁ"), QString(), QStringLiteral("last")};
    TestKit::FixtureDir dir;
    struct Case {
        const char *name;
        QString path;
        QStringList expected;
    };
    // Without a byte order mark the bytes are read as Windows-1251, so the UTF-8 pair D1 91 of "ё"
    // comes out as two characters. The extension decides about unpacking, whatever its case:
    // "Detail.ZIP" is opened as an archive, "detail.zip.txt" is not.
    const std::vector<Case> cases = {
        {"ansi", dir.WriteText(QStringLiteral("a.txt"), text), lines},
        {"utf8 bom", dir.WriteText(QStringLiteral("b.txt"), text, TextEncoding::Utf8, true), lines},
        {"utf16le bom", dir.WriteText(QStringLiteral("c.txt"), text, TextEncoding::Utf16LE, true),
         lines},
        {"utf16be bom", dir.WriteText(QStringLiteral("d.txt"), text, TextEncoding::Utf16BE, true),
         lines},
        {"utf8 without bom is ansi",
         dir.WriteText(QStringLiteral("e.txt"), QStringLiteral("ё"), TextEncoding::Utf8),
         {QStringLiteral("С‘")}},
        {"final break adds no line",
         dir.WriteText(QStringLiteral("f.txt"), "x\r\n\r\n"),
         {QStringLiteral("x"), QString()}},
        {"lone cr at end",
         dir.WriteText(QStringLiteral("g.txt"), "x\ry\r"),
         {QStringLiteral("x"), QStringLiteral("y")}},
        {"lf cr is two breaks",
         dir.WriteText(QStringLiteral("h.txt"), "x\n\ry"),
         {QStringLiteral("x"), QString(), QStringLiteral("y")}},
        {"empty", dir.WriteText(QStringLiteral("i.txt"), QString()), {}},
        {"bom only",
         dir.WriteText(QStringLiteral("j.txt"), QString(), TextEncoding::Utf8, true),
         {}},
        {"Detail.ZIP", dir.ZipText(QStringLiteral("Detail.ZIP"), QStringLiteral("d.txt"), text),
         lines},
        {"zip with a bom inside",
         dir.ZipText(QStringLiteral("u.zip"), QStringLiteral("d.txt"), text, TextEncoding::Utf8,
                     true),
         lines},
        {"detail.zip.txt is plain text", dir.WriteText(QStringLiteral("detail.zip.txt"), text),
         lines},
    };
    for (const Case &c : cases) {
        // The list starts with an entry so that a load which appends instead of replacing is
        // caught, also for the empty files.
        QStringList got = {QStringLiteral("left over")};
        TCustomLoader::LoadLinesFromFileOrZip(c.path, got);
        EXPECT_EQ(got, c.expected) << c.name;
        Korimo::Loaders::TTextLines text; // the count behind the percentages agrees
        // The flag allows an archive but does not demand one, since plain files pass here with
        // true as well.
        text.LoadFromFile(c.path, true);
        EXPECT_EQ(text.Count(), c.expected.size()) << c.name;
    }

    QStringList got;
    EXPECT_THROW(TCustomLoader::LoadLinesFromFileOrZip(dir.Path(QStringLiteral("none.txt")), got),
                 Rtl::EFOpenError);
    EXPECT_THROW(TCustomLoader::LoadLinesFromFileOrZip(dir.Path(QString()), got),
                 Rtl::EFOpenError); // a folder
    // The name ends in .zip, so the content is not tried as plain text and the archive error
    // reaches the caller.
    const QString bad = dir.WriteText(QStringLiteral("bad.zip"), QStringLiteral("not a zip"));
    EXPECT_THROW(TCustomLoader::LoadLinesFromFileOrZip(bad, got), Platform::EZipError);
}

TEST(CustomLoader, ErrorBoxNamesFileAndLineFollowedByTheCause) {
    // Must exist before the call, so that the box is recorded here.
    TestKit::ScriptedDialogs dialogs;
    const TxException cause(QStringLiteral("Пустая детализация!"),
                            {QStringLiteral("{D12F723A-9FA6-4DB4-AE93-8427A7051C20}")});
    TCustomLoader::ShowLoadError(QStringLiteral("/tmp/a.txt"), 3, cause);
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log()[0].icon, Platform::MsgIcon::Error);
    EXPECT_EQ(dialogs.Log()[0].buttons, Platform::MsgButtons::Ok);
    EXPECT_EQ(dialogs.Log()[0].text,
              QStringLiteral("Ошибка во время загрузки файла \"/tmp/a.txt\", строка 3:\r\n"
                             "{D12F723A-9FA6-4DB4-AE93-8427A7051C20}\r\nПустая детализация!"));
}
