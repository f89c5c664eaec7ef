// The field routines of the Megafon readers, form by form, and the private routines of the
// Centre layouts.
#include "platform/rtl/exception.h"
#include "readers/megafon/center_html_var_1.h"
#include "readers/megafon/center_html_var_2.h"
#include "readers/megafon/fieldroutines.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include <functional>

namespace FR = Korimo::Loaders::Megafon::FieldRoutines;
namespace C1 = Korimo::Loaders::Megafon::Center_HTML_var_1;
namespace C2 = Korimo::Loaders::Megafon::Center_HTML_var_2;

namespace {

using Form = std::function<QString(const QStringList &)>;

// Gives number results as decimal text, so that the number routines fit the same signature as the
// text ones and share one column of expected values. The value stays unsigned: 4294967295 prints
// as it is, not as -1.
QString N(quint32 v) {
    return QString::number(v);
}

// Maps the label in a row to an adapter that hands the row's arguments to one routine. An adapter
// takes its arguments by index without looking at how many there are, so a row must give as many
// as its routine needs: one for "date short", two for "zone flag", three for "c1 prep".
const QMap<QString, Form> &Forms() {
    // Built on the first call and then kept, so the returned reference stays valid for the rest of
    // the run.
    static const QMap<QString, Form> forms = {
        {"date two-year", [](const QStringList &a) { return FR::ParseCallDateTimeTwoYear(a[0]); }},
        {"date short", [](const QStringList &a) { return FR::ParseCallDateTimeShort(a[0]); }},
        {"duration", [](const QStringList &a) { return N(FR::ParseDuration(a[0])); }},
        {"prep A", [](const QStringList &a) { return FR::ServiceToServicePrepA(a[0]); }},
        {"prep B", [](const QStringList &a) { return FR::ServiceToServicePrepB(a[0]); }},
        {"prep federal",
         [](const QStringList &a) { return FR::ServiceToServicePrepFederal(a[0], a[1]); }},
        {"zone plain", [](const QStringList &a) { return FR::ServiceToZonePlain(a[0]); }},
        {"zone roaming", [](const QStringList &a) { return FR::ServiceToZoneRoaming(a[0], a[1]); }},
        {"zone flag",
         [](const QStringList &a) { return FR::ServiceToZoneRoamingFlag(a[0], a[1] == "1"); }},
        {"dir prefix", [](const QStringList &a) { return FR::ServiceToDirectionPrefix(a[0]); }},
        {"dir entity",
         [](const QStringList &a) { return FR::ServiceToDirectionEntityPrefix(a[0]); }},
        {"dir anywhere", [](const QStringList &a) { return FR::ServiceToDirectionAnywhere(a[0]); }},
        {"qty minutes", [](const QStringList &a) { return N(FR::ParseQuantityMinutes(a[0])); }},
        {"qty mixed", [](const QStringList &a) { return N(FR::ParseQuantityMixed(a[0])); }},
        {"qty kilobytes", [](const QStringList &a) { return N(FR::ParseQuantityKilobytes(a[0])); }},
        {"integer", [](const QStringList &a) { return N(FR::IntegerDuration(a[0])); }},
        {"c1 date", [](const QStringList &a) { return C1::ParseCallDateTime(a[0]); }},
        {"c1 dir", [](const QStringList &a) { return C1::ServiceToDirection(a[0]); }},
        {"c1 prep",
         [](const QStringList &a) { return C1::ServiceToServicePrep(a[0], a[1], a[2]); }},
        {"c1 duration", [](const QStringList &a) { return N(C1::ParseDuration(a[0], a[1])); }},
        {"c1 traffic", [](const QStringList &a) { return N(C1::ParseTrafficVolume(a[0], a[1])); }},
        {"c2 dir", [](const QStringList &a) { return C2::ServiceToDirection(a[0]); }},
        {"c2 prep", [](const QStringList &a) { return C2::ServiceToServicePrep(a[0]); }},
    };
    return forms;
}

struct FieldroutinesCase {
    // Must be spelled exactly as a key of Forms(); a label not found there ends the test.
    const char *form;
    // In the order in which the routine takes them. A flag is written as text too: for "zone flag"
    // the second argument "1" is true and anything else false.
    QStringList args;
    // The result, or "!" and a part of the error message.
    QString expected;
};

// The common tail of the duration errors. Rows that also check the quoted input put it and " - "
// in front, as in "!ab:cd - "; rows with the bare tail leave the front of the message unchecked.
const QString DurationError = QStringLiteral("неправильное значение \"Продолжительность звонка\"");

} // namespace

TEST(MegafonFieldRoutines, EveryFormGivesItsResultOrItsError) {
    // Numbers worth knowing before a change: two parts are minutes and seconds, so "75:10" is 75 *
    // 60 + 10 = 4510, and the minutes may pass 59 while the seconds may not ("0:60" is an error).
    // A lone "5" counts as hours, 5 * 3600 = 18000. Kilobytes are multiplied by 1024, so 120 gives
    // 122880, and 4194304 gives exactly 2^32, one more than 32 bits hold. In "c1 duration" a
    // decimal comma is read: 1,5 minutes are 90 seconds.
    const QList<FieldroutinesCase> cases = {
        {"date two-year", {"05.03.18 14:07:09"}, "20180305140709"},
        {"date two-year", {"05.03.2018 14:07:09"}, "20180305140709"},
        {"date two-year", {"05.03.018 14:07:09"}, "!05.03.018 14:07:09 неверная дата и время"},
        {"date two-year", {"05.03.18 14:07:0x"}, "!неверная дата и время"},
        {"date short", {"05.03.18 14:07:09"}, "20180305140709"},
        {"date short", {"05.03.2018 14:07:09"}, "!05.03.2018 14:07:09 неверная дата и время"},

        {"duration", {"&nbsp;"}, "0"},
        {"duration", {"   "}, "!   - " + DurationError},
        {"duration", {""}, "!" + DurationError},
        {"duration", {"75:10"}, "4510"},
        {"duration", {"60:15"}, "3615"},
        {"duration", {"60:05"}, "3605"},
        {"duration", {"60:5"}, "3605"},
        {"duration", {"5:07"}, "307"},
        {"duration", {" 02:35 "}, "155"},
        {"duration", {"1:2:3"}, "3723"},
        {"duration", {"5"}, "18000"},
        // Three parts are hours, minutes and seconds.
        {"duration", {"1:02:03"}, "3723"},
        {"duration", {"01:02:03"}, "3723"},
        {"duration", {"23:59:59"}, "86399"},
        {"duration", {"ab:cd"}, "!ab:cd - " + DurationError},
        {"duration", {"24:0:0"}, "!" + DurationError},
        {"duration", {"1:2:3:4"}, "!" + DurationError},
        {"duration", {"5:"}, "!" + DurationError},
        {"duration", {"0:60"}, "!" + DurationError},

        {"prep A", {"Исх. SMS"}, "SMS"},
        {"prep A", {"MMS-сообщение"}, "SMS"},
        {"prep A", {"GPRS-Internet"}, "INTERNET"},
        {"prep A", {"Звонок SMotr"}, "SMS"},
        {"prep A", {"Интернет"}, "CALL"},
        {"prep B", {"2 шт"}, "SMS"},
        {"prep B", {"LTE трафик"}, "INTERNET"},
        {"prep B", {"Мобильный Интернет"}, "INTERNET"},
        {"prep B", {"10 Килобайт"}, "INTERNET"},
        {"prep B", {"Звонок"}, "CALL"},
        {"prep federal", {"9031112233", "SMS исходящее"}, "SMS"},
        {"prep federal", {"9031112233", "ММС"}, "SMS"},
        {"prep federal", {"9031112233", "Передача данных"}, "INTERNET"},
        {"prep federal", {"INTERNET", "SMS"}, "INTERNET"},
        {"prep federal", {"MMS", "GPRS"}, "SMS"},
        {"prep federal", {"9031112233", "Звонок"}, "CALL"},

        {"zone plain", {"Междугородный звонок"}, "MG"},
        {"zone plain", {"Международный"}, "MG"},
        {"zone plain", {"Роуминг"}, "ROUM"},
        {"zone plain", {"Местный"}, "LOCAL"},
        {"zone roaming", {"Междугородный звонок", "Сочи"}, "ROUM"},
        {"zone roaming", {"Междугородный звонок", ""}, "MG"},
        {"zone flag", {"Исходящий", "1"}, "ROUM"},
        {"zone flag", {"Международный", "1"}, "MG"},
        {"zone flag", {"Исходящий", "0"}, "LOCAL"},

        {"dir prefix", {"Входящий"}, "I"},
        {"dir prefix", {"на номер"}, "O"},
        {"dir prefix", {"Исх. звонок"}, "O"},
        {"dir prefix", {"Звонок исходящий"}, "I"},
        {"dir entity", {"на&nbsp;номер"}, "O"},
        {"dir prefix", {"на&nbsp;номер"}, "I"},
        {"dir anywhere", {"Звонок исходящий"}, "O"},
        {"dir anywhere", {"Звонок входящий"}, "I"},
        // Capitals of every kind are lowered, the letters beyond Latin and Cyrillic too.
        {"dir anywhere", {"ЗВОНОК ИСХОДЯЩИЙ"}, "O"},
        {"zone plain", {"ЁЖ РОУМИНГ"}, "ROUM"},
        {"prep B", {"ÄÖ SMS"}, "SMS"},
        {"prep A", {"ΣΑ GPRS"}, "INTERNET"},

        {"qty minutes", {"3 шт"}, "3"},
        {"qty minutes", {"2:05 минут"}, "125"},
        {"qty minutes", {"15 секунд"}, "0"},
        {"qty minutes", {"x шт"}, "!is not a valid integer value"},
        {"qty mixed", {"2:05 минут"}, "125"},
        {"qty mixed", {"3 шт"}, "3"},
        {"qty mixed", {"15 секунд"}, "15"},
        {"qty mixed", {"x секунд"}, "0"},
        {"qty mixed", {"120 килобайт"}, "122880"},
        {"qty mixed", {"ничего"}, "0"},
        {"qty kilobytes", {"120 килобайт"}, "122880"},
        {"qty kilobytes", {"3 шт"}, "3"},
        {"qty kilobytes", {"15 секунд"}, "15"},
        {"qty kilobytes", {"ничего"}, "0"},
        {"qty kilobytes", {"120килобайт"}, "!is not a valid integer value"},
        // Beyond the 32-bit duration: an error, never a wrapped number.
        {"qty kilobytes", {"4194304 килобайт"}, "!4194304 килобайт - " + DurationError},
        {"integer", {"4294967295"}, "4294967295"},
        {"integer", {"4294967296"}, "!4294967296 - " + DurationError},
        {"integer", {"-1"}, "!-1 - " + DurationError},

        {"c1 date", {"01.02.2014 9:05:07"}, "20140201090507"},
        {"c1 date", {"01.02.2014 09:05:07"}, "20140201090507"},
        {"c1 date", {"01.02.2014 9:5:07"}, "!01.02.2014 9:5:07 неверная дата и время"},
        {"c1 dir", {"05"}, "O"},
        {"c1 dir", {"2"}, "I"},
        {"c1 prep", {"4", "S", "Минута"}, "CALL"},
        {"c1 prep", {"1", "V", "Килобайт"}, "INTERNET"},
        {"c1 prep", {"1", "V", "Штуки"}, "SMS"},
        {"c1 prep", {"1", "S", "x"}, "SMS"},
        {"c1 prep", {"1", "D", "x"}, "INTERNET"},
        {"c1 prep", {"4", "V", "x"}, "SMS"},
        {"c1 prep", {"3", "V", "x"}, "CALL"},
        {"c1 duration", {"1,5", "Минута"}, "90"},
        {"c1 duration", {"45", "Секунда"}, "45"},
        {"c1 duration", {"1.5", "Секунда"}, "!1.5 - " + DurationError},
        {"c1 duration", {"abc", "Минута"}, "!abc - " + DurationError},
        {"c1 duration", {"99999999", "Минута"}, "!99999999 - " + DurationError},
        {"c1 traffic", {"0.5", "Мегабайт"}, "524288"},
        {"c1 traffic", {"1.5", "Килобайт"}, "1536"},
        {"c1 traffic",
         {"1", "Гигабайт"},
         "!Неправильное значение \"Мегабайт\" или \"Килобайт\". Получили: 1, Гигабайт "},
        {"c1 traffic", {"5000", "Мегабайт"}, "!Получили: 5000, Мегабайт "},
        {"c2 dir", {"01"}, "O"},
        {"c2 dir", {"5"}, "I"},
        {"c2 prep", {"Байт"}, "INTERNET"},
        {"c2 prep", {"Штука"}, "SMS"},
        {"c2 prep", {"Секунда"}, "CALL"},
        {"c2 prep", {"Штуки"}, "CALL"},
    };
    for (const FieldroutinesCase &c : cases) {
        // The rows share the checks below, so a failure's line number says nothing about the row;
        // the label and the arguments in the trace do.
        SCOPED_TRACE(std::string(c.form) + " " + c.args.join(QStringLiteral(" | ")).toStdString());
        // A label without an entry gives an empty function here and adds nothing to the map.
        const Form form = Forms().value(QString::fromUtf8(c.form));
        // Fatal on purpose: calling an empty function throws std::bad_function_call, which the
        // handlers below would catch and report as a wrong message or an error of the routine
        // instead of a misspelled label.
        ASSERT_TRUE(form) << "unknown form";
        // The mark chooses the branch, so a row cannot expect a result that itself begins with
        // "!".
        if (c.expected.startsWith(QLatin1Char('!'))) {
            try {
                const QString got = form(c.args);
                // Reached when the routine returns although the row wants an error; the value it
                // gave is printed to help find the cause.
                ADD_FAILURE() << "no error; got " << got.toStdString();
            } catch (const std::exception &e) {
                // The mark is cut off and the rest need only occur somewhere in the message. A row
                // of "!" alone would therefore accept whatever error comes.
                EXPECT_TRUE(Rtl::ExceptionMessage(e).contains(c.expected.mid(1)))
                    << Rtl::ExceptionMessage(e).toStdString();
            }
        } else {
            // An error in a row that expects a value becomes a failure of that row, and the loop
            // goes on. Left uncaught, it would end the test and hide the rows after it.
            try {
                // Numbers are compared as text as well, so a result of 0 must read "0" and an
                // empty text does not pass for it.
                EXPECT_EQ(form(c.args), c.expected);
            } catch (const std::exception &e) {
                ADD_FAILURE() << Rtl::ExceptionMessage(e).toStdString();
            }
        }
    }
}

// A number the federal reader passes over must give every service the category it gives
// without a number; the near misses of its words must be looked at.
TEST(MegafonFieldRoutines, FederalNumberPassedOverNeverDecides) {
    // Numbers are written as UTF-16 literals, so that "İ" and the Cyrillic look-alikes reach the
    // routine as they stand. Latin "mms" and "INTERNET" may decide, in either case of letters;
    // Cyrillic "ИНТЕРНЕТ" may not.
    const struct {
        const char16_t *number;
        bool mayDecide;
    } numbers[] = {
        {u"9031112233", false}, {u"+7 (903) 111-22-33", false}, {u"Сервис", false},
        {u"INTERNET", true},    {u"Wap.megafon", true},         {u"mms", true},
        {u"İnternet", true},    {u"ИНТЕРНЕТ", false},           {u"", false},
    };
    // Words of each category the federal form gives in the table above: a call, messages in Latin
    // and in Cyrillic, and data. A number that wrongly swayed the result would change at least one
    // of them.
    const QStringList services = {"Звонок", "SMS", "ММС", "GPRS", "Передача данных"};
    for (const auto &n : numbers) {
        // The length is not given, so the text is read up to its closing zero; the last entry
        // becomes an empty text.
        const QString number = QString::fromUtf16(n.number);
        SCOPED_TRACE(number.toStdString());
        EXPECT_EQ(FR::FederalNumberMayDecide(number), n.mayDecide);
        // A number that may decide is checked for the flag alone. Its category may rightly differ
        // from the one without a number: "INTERNET" with "SMS" gives INTERNET in the table above.
        if (n.mayDecide)
            continue;
        // The category itself is not written here. The same routine called with a null number is
        // the measure, so this stays true if the words for a category change.
        for (const QString &s : services)
            EXPECT_EQ(FR::ServiceToServicePrepFederal(number, s),
                      FR::ServiceToServicePrepFederal(QString(), s))
                << s.toStdString();
    }
}

// The forms that write into a kept text, or read a view, give what their text forms give:
// the same result or the same error, whatever the text held before.
TEST(MegafonFieldRoutines, KeptTextFormsGiveWhatTheTextFormsGive) {
    using Run = std::function<QString(const QString &, QString &)>;
    // Folds a result and an error into one text, the error marked with "!", so that a single
    // comparison covers both: two values, two messages, or one of each, which then differ.
    const auto outcome = [](const std::function<QString()> &f) {
        try {
            return f();
        } catch (const std::exception &e) {
            return QStringLiteral("!") + Rtl::ExceptionMessage(e);
        }
    };
    // Each entry pairs the form that returns a text with the one under test. Both take the input
    // and a text to write into; the "text" side ignores the second, and so do both sides of
    // "integer", which compares the overload for a string with the one for a view.
    const struct {
        const char *form;
        Run text, kept;
        QStringList inputs;
    } forms[] = {
        {"date two-year",
         [](const QString &t, QString &) { return FR::ParseCallDateTimeTwoYear(t); },
         [](const QString &t, QString &out) {
             // Returning the written text lets it be compared like a result. When the routine
             // throws, this return is not reached, so what a failed call leaves in the text is not
             // checked.
             FR::ParseCallDateTimeTwoYear(QStringView(t), out);
             return out;
         },
         {"05.03.18 14:07:09", "05.03.2018 14:07:09", "31.12.99 23:59:59", "05.03.018 14:07:09",
          "05.03.18 14:07:0x", "0x.03.2018 14:07:09", "05.03.18 14:07:0\u0663", "",
          "05.03.2018 14:07:09 "}},
        {"date and time",
         [](const QString &t, QString &) {
             // The bar marks where the input is split for the form with two views; put back as a
             // blank it gives the single text that the other form reads.
             return FR::ParseCallDateTimeTwoYear(QString(t).replace(u'|', u' '));
         },
         [](const QString &t, QString &out) {
             // Each input of this entry must hold a bar. Without one the position would be -1,
             // which is no valid length for the view below.
             const qsizetype bar = t.indexOf(u'|');
             // The bar belongs to neither part. "05.03.20181|4:07:09" splits into 11 and 7
             // characters, which with the blank make 19, the length of a proper date and time; the
             // length of the whole cannot show that the split is wrong.
             FR::ParseCallDateTimeTwoYear(QStringView(t).first(bar), QStringView(t).sliced(bar + 1),
                                          out);
             return out;
         },
         {"05.03.18|14:07:09", "05.03.2018|14:07:09", "05x03y2018|14:07:09", "|14:07:09",
          "05.03.2018|", "05.03.20181|4:07:09", "05.03.2018|14:07:0x", "05.03.2018 14:07:09|"}},
        {"c1 date",
         [](const QString &t, QString &) { return C1::ParseCallDateTime(t); },
         [](const QString &t, QString &out) {
             C1::ParseCallDateTime(t, out);
             return out;
         },
         {"05.03.2018 14:07:09", "05.03.2018 4:07:09", "05.03.2018 14:07", "05.03.2018 14:0x:09",
          "-5.03.2018 14:07:09"}},
        {"integer",
         [](const QString &t, QString &) { return N(FR::IntegerDuration(t)); },
         [](const QString &t, QString &) { return N(FR::IntegerDuration(QStringView(t))); },
         {"0", "007", "123456789", "1234567890", "4294967295", "4294967296", "", " 5", "+5", "-1",
          "5 ", "x", "\u0665"}},
        {"html",
         [](const QString &t, QString &) { return FR::HtmlText(t, false); },
         [](const QString &t, QString &out) {
             // The last argument is the trimming flag: false here keeps the blanks of " a ", and
             // the next entry runs the same routine with true.
             FR::SetHtmlText(out, t, false);
             return out;
         },
         {"a&amp;b", " a ", "&nbsp;x", "", "x"}},
        {"html trimmed",
         [](const QString &t, QString &) { return FR::HtmlText(t, true); },
         [](const QString &t, QString &out) {
             FR::SetHtmlText(out, t, true);
             return out;
         },
         {"a&amp;b", " a ", " &nbsp;x ", "", "\tx\n"}},
    };
    for (const auto &f : forms) {
        // Kept through all inputs of one entry and longer than they are, so characters left over
        // from an earlier text would show in a later result. The order of the inputs thus matters:
        // short ones follow long ones.
        QString kept = QStringLiteral("a text longer than any of the inputs");
        for (const QString &input : f.inputs) {
            SCOPED_TRACE(std::string(f.form) + " " + input.toStdString());
            // The text side needs something to bind its second parameter to; it is apart from the
            // kept text so that the two runs cannot touch each other.
            QString unused;
            EXPECT_EQ(outcome([&] { return f.kept(input, kept); }),
                      outcome([&] { return f.text(input, unused); }));
        }
    }
}
