/*
 * Covers the small shared pieces: the call record with its plugin copy and script declaration, the
 * code constants, the version texts and the debug marker. The record tests go furthest, since
 * records are refilled in place while others may hold copies of their texts. Only the debug test
 * changes shared state, the work folder of CommonDebug, and it ends by setting that to empty.
 */
#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commondebug.h"
#include "core/version.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Korimo;
using Korimo::Types::TCallRec;

TEST(CallRec, ClearEmptiesEveryField) {
    TCallRec r;
    r.PhoneNum = "9161234567";
    r.CallDateTime = "20180907130509";
    r.Abonent = "+7 (495) 123-45-67";
    r.AbonentPrep = "4951234567";
    r.Duration = 65;
    r.Direction = "O";
    r.CallType = "t";
    r.Service = "s";
    r.ServicePrep = "CALL";
    r.SubService = "ss";
    r.ZonePC = "z1";
    r.ZoneVTK = "z2";
    r.local_MG_roum = "MG";
    r.Cost = Rtl::Currency::FromRaw(12345);
    // Taken before Clear, so that the copy can show later that it does not depend on the record it
    // came from.
    const TCallRec::TPluginCallRec p = r.ToPluginCallRec();
    r.Clear();
    // The fields are listed by hand, so a new text field in the record is checked only once it is
    // added here.
    const QStringList texts{r.PhoneNum,   r.CallDateTime, r.Abonent, r.AbonentPrep,
                            r.Direction,  r.CallType,     r.Service, r.ServicePrep,
                            r.SubService, r.ZonePC,       r.ZoneVTK, r.local_MG_roum};
    for (const QString &t : texts)
        EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(r.Duration, 0u);
    EXPECT_EQ(r.Cost, Rtl::Currency());

    // Assigning the copy to the emptied record brings the values back, the cost as the same raw
    // number.
    r.AssignPluginCallRec(p);
    EXPECT_EQ(r.Abonent, "+7 (495) 123-45-67");
    EXPECT_EQ(r.local_MG_roum, "MG");
    EXPECT_EQ(r.Duration, 65u);
    EXPECT_EQ(r.Cost.Raw(), 12345);
}

// A record refilled in place: the kept texts keep their room unless a copy shares it (a
// receiver's copy never changes), the rest is cleared, and null and empty stay apart.
TEST(CallRec, TextsSetInPlaceLeaveCopiesAsTheyWere) {
    TCallRec r;
    r.Abonent = QString("4951234567"); // a text of its own room
    r.Service = "s";
    r.Duration = 5;
    r.Cost = Rtl::Currency::FromRaw(7);
    // constData does not detach, so this is the address of the buffer the field really uses.
    const QChar *room = r.Abonent.constData();
    // The fields named as template arguments keep their values; the others are reset, texts to
    // null.
    r.ClearBut<&TCallRec::Abonent>();
    EXPECT_TRUE(r.Service.isNull());
    EXPECT_EQ(r.Duration, 0u);
    EXPECT_EQ(r.Cost, Rtl::Currency());
    EXPECT_EQ(r.Abonent, "4951234567");

    // Four characters fit into the room of the ten-character text, so the same buffer is written
    // again.
    Types::SetText(r.Abonent, u"8123");
    EXPECT_EQ(r.Abonent, "8123");
    EXPECT_EQ(r.Abonent.constData(), room); // no new text for a shorter one
    const QString kept = r.Abonent;         // what a receiver keeps
    // The buffer is now shared with kept, so the new text has to go into another one; writing in
    // place would change the receiver's copy.
    Types::SetText(r.Abonent, u"9161112233");
    EXPECT_EQ(kept, "8123");
    EXPECT_EQ(r.Abonent, "9161112233");

    struct Case {
        QStringView text;
        bool null;
    } cases[] = {{QStringView(), true}, {QStringView(u""), false}, {u"x", false}};
    // Each text is set over a null field and over one with its own buffer, because null and empty
    // must come out right on both ways.
    for (const Case &c : cases)
        for (const bool owned : {false, true}) {
            QString field = owned ? QString("longer text") : QString();
            Types::SetText(field, c.text);
            EXPECT_EQ(field.isNull(), c.null) << c.text.toString().toStdString() << owned;
            EXPECT_EQ(field, c.text.toString());
        }

    const QString phone("4950000000");
    Types::SetText(r.PhoneNum, phone);
    // Given a QString, the field shares its buffer instead of copying the characters.
    EXPECT_TRUE(r.PhoneNum.isSharedWith(phone));
    Types::SetText(r.PhoneNum, QString("x"));
    EXPECT_EQ(r.PhoneNum, "x");
    // An empty text and a null one may hold the same place, but stay what they are.
    QString none;
    Types::SetText(none, QString(""));
    EXPECT_FALSE(none.isNull());
    Types::SetText(none, QString());
    EXPECT_TRUE(none.isNull());
}

TEST(CallRec, ScriptDeclarationListsTheFieldsInOrder) {
    const QString &d = Types::TCallRecScriptDeclaration;
    EXPECT_TRUE(d.startsWith("  record     PhoneNum: string;"));
    EXPECT_TRUE(d.endsWith("     Cost: currency;   end; "));
    QStringList names;
    // Collects each "name: type;" pair in the order of the text, so a field that is missing,
    // renamed or moved changes the list.
    for (const auto &m : QRegularExpression("(\\w+): (\\w+);").globalMatch(d))
        names << m.captured(1) + ":" + m.captured(2);
    EXPECT_EQ(names, QStringList({"PhoneNum:string", "CallDateTime:string", "Abonent:string",
                                  "AbonentPrep:string", "Duration:cardinal", "Direction:string",
                                  "CallType:string", "Service:string", "ServicePrep:string",
                                  "SubService:string", "ZonePC:string", "ZoneVTK:string",
                                  "local_MG_roum:string", "Cost:currency"}));
    EXPECT_FALSE(d.contains('\n'));
}

TEST(Vocabulary, CodesAndVersion) {
    using namespace Korimo::CommonConst;
    EXPECT_EQ(PHONE_TYPES, "-SPK1234567");
    EXPECT_EQ(DIRECTIONS, "IO");
    // A lower-case charge code is a charge by the "_PLATA" test but equals no constant.
    const QString lower = "abon_plata";
    EXPECT_TRUE(lower.contains(PLATA_MARK, Qt::CaseInsensitive));
    EXPECT_NE(lower, SP_ABON_PLATA);
    EXPECT_FALSE(SP_PLATA.contains(PLATA_MARK, Qt::CaseInsensitive));
    for (const QString &c : {SP_ABON_PLATA, SP_OTHER_PLATA, SP_TOTAL_PLATA, SP_CALLS_PLATA,
                             SP_NDS_PLATA, SP_DETAIL_PLATA})
        EXPECT_TRUE(c.contains(PLATA_MARK));
    EXPECT_EQ(ZONE_OTHER, SP_OTHER);
    // The constant is cut to 32 bits and read as signed: 4189845947 less 4294967296 gives
    // -105121349.
    EXPECT_EQ(qint32(quint32(DUPLICATE_KEY_ERROR)), -105121349);

    EXPECT_EQ(Version::GetVersion(), "18.05");
    EXPECT_EQ(Version::GetVersionDate(), "07.09.2018");
    EXPECT_EQ(Version::GetFullVersion(), " v.18.05 [07.09.2018]");
}

TEST(CommonDebug, MarkerFileInTheWorkingFolder) {
    using Korimo::Classes::Common::CommonDebug;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CommonDebug::SetWorkFolder(dir.path() + "/");
    EXPECT_FALSE(CommonDebug::CanDebug());
    QFile marker(dir.filePath("debug.flg"));
    // Opening for writing creates an empty file, and its presence alone turns debugging on; the
    // contents do not matter.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // The folder was set before the file existed, so the marker is looked up again on each of
    // these calls and not remembered from the first.
    EXPECT_TRUE(CommonDebug::CanDebug());
    // The folder may also be passed in directly, here without the closing slash.
    EXPECT_TRUE(CommonDebug::CanDebug(dir.path()));
    CommonDebug::SetWorkFolder(QString());
    // The marker still exists in the temporary folder, but without a work folder it is no longer
    // found.
    EXPECT_FALSE(CommonDebug::CanDebug());

    // Letter case is ignored for Cyrillic too, while е and ё remain different letters.
    EXPECT_TRUE(CommonDebug::IsEq("ПРИВЕТ, Мир", "привет, мИР"));
    EXPECT_FALSE(CommonDebug::IsEq("привет", "привёт"));
    CommonDebug::noop();
}
