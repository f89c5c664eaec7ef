/*
 * Checks the settings dialog against an INI file, the settings object and the program's global
 * values. Creating the dialog loads the file into its controls and hands the values to the globals
 * and common routines. Edits then stay in the controls until they are saved, and cancelling puts
 * the controls back. The tests reach the controls by name, answer dialogs by script and compare
 * what ends up in the file or the globals. Since the dialog writes globals, each test first takes
 * a guard that restores four of them at its end.
 */
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/connectionstring.h"
#include "forms/gridcells.h"
#include "forms/setup.h"
#include "platform/db/connection.h"
#include "platform/ini/memini.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Korimo::Classes::Common::TSettings;
using Korimo::Forms::Setup::TColorPanel;
using Korimo::Forms::Setup::TfrmSetup;
using TestKit::Child;

namespace {

// Every key the dialog writes, with the value it holds on an empty file.
struct Expected {
    // Plain pointers that own nothing: the strings behind them must live as long as the entry is
    // used.
    const char *section, *key, *value;
};

// Builds the expected file: first the fixed keys, then the seven days and the 24 hours. Colours
// are decimal numbers with red in the lowest byte: 33023 is 255 + 128 * 256, so red 255, green
// 128, blue 0.
QList<Expected> DefaultFile() {
    QList<Expected> e = {
        {"Base", "Type", "Local"},
        {"Base", "MSSQL_ConnectionString", ""},
        {"Colors", "Sotrud", "15400938"},
        {"Colors", "Partner", "14811135"},
        {"Colors", "Known", "16771818"},
        {"Colors", "AllOther", "16777215"},
        {"Colors", "GridGraphic", "33023"},
        {"Setup", "IfOnePhoneThenAutoDetail", "1"},
        {"Setup", "MtsHtml_UseCorrectTable", "1"},
        {"Setup", "CorrectCost", "0"},
        {"Setup", "CorrectCostOperation", "0"},
        {"Setup", "IgnoreEmptyAbonentAndNullCost", "0"},
        {"Setup", "OpenMainWindowAfterStart", "1"},
        {"Setup", "ShowAdminTools", "0"},
        {"Setup", "ShowOperIcons", "1"},
        {"Setup", "ShowInDetailPlates", "0"},
        {"Setup", "SmsIfOneSec", "1"},
        {"Setup", "MDI", "1"},
        {"Setup", "AddNdsToFileNames", "1"},
        {"Setup", "AddAbcdefButtons", "1"},
        {"Setup", "FixPhoneSotrud", "0"},
        {"SvodReport", "WhatCostUseWithLimits", ""},
        {"Setup", "CompareDigits", "10"},
        {"Setup", "RoundCost", "4"},
        {"Setup", "RoundMinutes", "After60"},
        {"Setup", "MailPasswordKey", "47193"},
    };
    static const char *const days[] = {"Work Day 01", "Work Day 02", "Work Day 03", "Work Day 04",
                                       "Work Day 05", "Work Day 06", "Work Day 07"};
    // The first five days of the week are working days.
    for (int d = 0; d < 7; ++d)
        e.append({"Setup", days[d], d < 5 ? "1" : "0"});
    // The entries keep pointers into these names, so the list must outlive the function and is
    // static. It is rebuilt on each call, which leaves the hour keys of an earlier result pointing
    // at freed text: use one result before asking for the next.
    static QList<QByteArray> hours;
    hours.clear();
    for (int h = 0; h < 24; ++h)
        hours.append(QStringLiteral("Work Hour %1").arg(h, 2, 10, QLatin1Char('0')).toLatin1());
    // The pointers are taken in a second pass, when the list of names is complete. The working
    // hours are 9 to 17, both included.
    for (int h = 0; h < 24; ++h)
        e.append({"Setup", hours[h].constData(), h >= 9 && h <= 17 ? "1" : "0"});
    return e;
}

// Saves four globals and restores them at the end of the test. Declare it first: locals are
// destroyed in reverse order, so it then runs after the dialog is gone. A test that comes to
// change a further global needs it added here, in the constructor and the destructor.
struct GlobalsScope {
    GlobalsScope()
        : rc(Korimo::RoundCost), cd(Korimo::CompareDigits), code(Korimo::CorrectCostCode),
          factor(Korimo::CorrectCostFactor) {}
    ~GlobalsScope() {
        Korimo::RoundCost = rc;
        Korimo::CompareDigits = cd;
        Korimo::CorrectCostCode = code;
        Korimo::CorrectCostFactor = factor;
    }
    int rc, cd, code;
    Rtl::Currency factor;
};

} // namespace

TEST(Setup, EmptyFileGivesTheDefaultsAndSavingWritesEveryKey) {
    GlobalsScope globals;
    // Set to a value other than the default, so that the 4 below can only come from creating the
    // dialog.
    Korimo::RoundCost = 2;
    Platform::TMemIniFile ini;
    TSettings settings;
    TfrmSetup f(settings, ini);
    EXPECT_EQ(Korimo::RoundCost, 4);
    EXPECT_EQ(Korimo::CompareDigits, 10);
    // With the cost correction switched off the code is -1. For the same reason the constant's
    // edit holds "1" but is disabled.
    EXPECT_EQ(Korimo::CorrectCostCode, -1);
    EXPECT_EQ(Child<QComboBox>(f, "cbRoundCost")->currentText(), QStringLiteral("4"));
    EXPECT_TRUE(Child<QRadioButton>(f, "rbMinRound_After60")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(f, "rbLocal")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(f, "edLOCAL_Catalog")->text(),
              Korimo::WorkDir + QStringLiteral("Base/"));
    // The stored 33023 reaches both the panel and the drawing of the grid bars.
    EXPECT_EQ(Child<TColorPanel>(f, "plGridGraph")->Color(), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(Korimo::Classes::Common::GridCells::GraphColor(), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(Child<QLineEdit>(f, "edCorrectCostConstant")->text(), QStringLiteral("1"));
    EXPECT_FALSE(Child<QLineEdit>(f, "edCorrectCostConstant")->isEnabled());
    EXPECT_EQ(f.MailPasswordKey(), 47193);
    // The calendar and colours reach the common routines.
    EXPECT_TRUE(Korimo::Classes::Common::CommonMethods::IsWorkWeekHour(1, 9));
    // The first argument is the day of the week and the second the hour: day 6 is free, and on day
    // 1 hour 18 is the first one after work.
    EXPECT_FALSE(Korimo::Classes::Common::CommonMethods::IsWorkWeekHour(6, 9));
    EXPECT_FALSE(Korimo::Classes::Common::CommonMethods::IsWorkWeekHour(1, 18));
    // The letter S selects the colour that the file keeps under Sotrud.
    EXPECT_EQ(settings.DirectoryColor(QLatin1Char('S')), QColor(0xEA, 0xFF, 0xEA));
    // The storage page is hidden.
    const QTabWidget *pages = Child<QTabWidget>(f, "PageControl");
    // Only the tab is hidden. The page is still part of the tab widget, so its controls can be
    // found and used as above.
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Child<QWidget>(f, "tsBase"))));
    EXPECT_EQ(pages->currentIndex(), 0);

    // Nothing was changed, yet saving must write the defaults out in full.
    f.SaveSettings();
    for (const Expected &e : DefaultFile()) {
        const QString section = QString::fromLatin1(e.section), key = QString::fromLatin1(e.key);
        EXPECT_TRUE(ini.ValueExists(section, key)) << e.key;
        // The fallback "?" differs from each expected value, so a key stored as empty cannot be
        // mixed up with a missing one.
        EXPECT_EQ(ini.ReadString(section, key, QStringLiteral("?")), QString::fromUtf8(e.value))
            << e.key;
    }
    const QString written =
        ini.ReadString(QStringLiteral("Setup"), QStringLiteral("CorrectCostConstant"), QString());
    // Compared as a number, so the test does not depend on how the decimals are written.
    EXPECT_DOUBLE_EQ(written.toDouble(), 1.0);
}

// The first block edits, saves and closes; the second half opens the same path anew. Everything it
// sees must therefore have gone through the disk.
TEST(Setup, ChangedValuesSurviveSaveAndReloadThroughTheFile) {
    GlobalsScope globals;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarvexa.ini"));
    {
        Platform::TMemIniFile ini(path);
        TSettings settings;
        TfrmSetup f(settings, ini);
        Child<QCheckBox>(f, "cbMDI")->setChecked(false);
        Child<QCheckBox>(f, "cbDay_06")->setChecked(true);
        Child<QCheckBox>(f, "cbHour_03")->setChecked(true);
        Child<QCheckBox>(f, "cbCorrectCost")->setChecked(true);
        Child<QComboBox>(f, "cbCorrectCostOperation")->setCurrentIndex(1);
        Child<QLineEdit>(f, "edCorrectCostConstant")->setText(QStringLiteral("1.18"));
        Child<QComboBox>(f, "cbUseTotalPlataQuestion")->setCurrentIndex(2);
        Child<QLineEdit>(f, "edCompareDigits")->setText(QStringLiteral("7"));
        Child<QComboBox>(f, "cbRoundCost")->setCurrentIndex(2); // "0"
        Child<QRadioButton>(f, "rbMinRound_Minutes")->setChecked(true);
        Child<TColorPanel>(f, "plKnown")->SetColor(QColor(1, 2, 3));
        // The OK button saves into the INI object in memory. The file itself is written only by
        // UpdateFile below.
        Child<QPushButton>(f, "bnOK")->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        ASSERT_TRUE(ini.UpdateFile());
    }
    Platform::TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Setup"), QStringLiteral("MDI"), QString()), "0");
    // The file stores a word for the choice, not the index 2 that was set in the list.
    EXPECT_EQ(ini.ReadString(QStringLiteral("SvodReport"), QStringLiteral("WhatCostUseWithLimits"),
                             QString()),
              QStringLiteral("UseCalcCost"));
    // Red is the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Colors"), QStringLiteral("Known"), 0),
              1 | (2 << 8) | (3 << 16));
    TSettings settings;
    // Creating the dialog is enough to bring the stored values into the globals checked below;
    // nothing is saved here.
    TfrmSetup f(settings, ini);
    EXPECT_FALSE(Child<QCheckBox>(f, "cbMDI")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(f, "cbDay_06")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(f, "cbHour_03")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(f, "cbCorrectCost")->isChecked());
    EXPECT_EQ(Child<QComboBox>(f, "cbCorrectCostOperation")->currentText(),
              QStringLiteral("Делить"));
    EXPECT_EQ(Child<QLineEdit>(f, "edCorrectCostConstant")->text(), QStringLiteral("1.18"));
    // The list index doubles as the code: 1 stands for dividing, and -1 is kept for no correction.
    EXPECT_EQ(Korimo::CorrectCostCode, 1);
    // Amounts count in units of 1/10000, so 1.18 is 11800.
    EXPECT_EQ(Korimo::CorrectCostFactor, Rtl::Currency::FromRaw(11800));
    EXPECT_EQ(Child<QComboBox>(f, "cbUseTotalPlataQuestion")->currentIndex(), 2);
    EXPECT_EQ(Korimo::CompareDigits, 7);
    EXPECT_EQ(Korimo::RoundCost, 0);
    EXPECT_EQ(Child<QComboBox>(f, "cbRoundCost")->currentText(), QStringLiteral("0"));
    EXPECT_TRUE(Child<QRadioButton>(f, "rbMinRound_Minutes")->isChecked());
    EXPECT_EQ(Child<TColorPanel>(f, "plKnown")->Color(), QColor(1, 2, 3));
}

// Feeds the dialog values that its controls cannot show or that make no sense, and checks what
// takes their place.
TEST(Setup, OddStoredValues) {
    GlobalsScope globals;
    Platform::TMemIniFile ini;
    ini.WriteString(QStringLiteral("Setup"), QStringLiteral("CorrectCost"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("Setup"), QStringLiteral("CorrectCostConstant"),
                    QStringLiteral("0"));
    ini.WriteString(QStringLiteral("Setup"), QStringLiteral("CorrectCostOperation"),
                    QStringLiteral("5"));
    ini.WriteString(QStringLiteral("Setup"), QStringLiteral("RoundMinutes"),
                    QStringLiteral("minutes"));
    ini.WriteString(QStringLiteral("Setup"), QStringLiteral("RoundCost"), QStringLiteral("3"));
    ini.WriteString(QStringLiteral("SvodReport"), QStringLiteral("WhatCostUseWithLimits"),
                    QStringLiteral("useopercost"));
    ini.WriteString(QStringLiteral("Base"), QStringLiteral("Type"), QStringLiteral("MSSQL"));
    TSettings settings;
    TfrmSetup f(settings, ini);
    // A stored factor of 0 is replaced by 1, which changes nothing whether it multiplies or
    // divides; 0 would wipe out costs or be a divisor.
    EXPECT_EQ(Child<QLineEdit>(f, "edCorrectCostConstant")->text(), QStringLiteral("1"));
    EXPECT_EQ(Korimo::CorrectCostFactor, Rtl::Currency(1));
    // The stored operation 5 has no entry in the list, so the first one is taken, with code 0.
    EXPECT_EQ(Child<QComboBox>(f, "cbCorrectCostOperation")->currentText(),
              QStringLiteral("Умножать"));
    EXPECT_EQ(Korimo::CorrectCostCode, 0);
    // The lower-case "minutes" is not recognised and falls back to the default, whereas the
    // lower-case "useopercost" below does select its entry.
    EXPECT_TRUE(Child<QRadioButton>(f, "rbMinRound_After60")->isChecked());
    EXPECT_EQ(Korimo::RoundCost, 3); // the program keeps what was read
    // The list has no entry for 3 and shows the default, so here the control and the global
    // differ.
    EXPECT_EQ(Child<QComboBox>(f, "cbRoundCost")->currentText(), QStringLiteral("4"));
    EXPECT_EQ(Child<QComboBox>(f, "cbUseTotalPlataQuestion")->currentIndex(), 1);
    EXPECT_TRUE(Child<QRadioButton>(f, "rbMSSQL")->isChecked());
    // The choice of storage decides which of the two edits is enabled.
    EXPECT_TRUE(Child<QLineEdit>(f, "edMSSQL_ConnStr")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(f, "edLOCAL_Catalog")->isEnabled());
    // Another window writes the totals answer; the dialog follows.
    ini.WriteString(QStringLiteral("SvodReport"), QStringLiteral("WhatCostUseWithLimits"),
                    QString());
    // Reads just this answer again from the file, so the dialog need not be created anew. The
    // empty text is the first entry.
    f.SetUseTotalPlataQuestionValue();
    EXPECT_EQ(Child<QComboBox>(f, "cbUseTotalPlataQuestion")->currentIndex(), 0);
}

TEST(Setup, CancelRevertsEveryControlIncludingColours) {
    GlobalsScope globals;
    Platform::TMemIniFile ini;
    TSettings settings;
    TfrmSetup f(settings, ini);
    // Stands in for the colour dialog, which would wait for a user. An optional is returned so
    // that a chooser can also report that nothing was picked.
    Child<TColorPanel>(f, "plSotrud")->SetChooser([](const QColor &, QWidget *) {
        return std::optional<QColor>(QColor(9, 9, 9));
    });
    f.show();
    Child<TColorPanel>(f, "plSotrud")->Click();
    EXPECT_EQ(Child<TColorPanel>(f, "plSotrud")->Color(), QColor(9, 9, 9));
    Child<QCheckBox>(f, "cbFixPhoneSotrud")->setChecked(true);
    Child<QCheckBox>(f, "cbHour_00")->setChecked(true);
    Child<QLineEdit>(f, "edCompareDigits")->setText(QStringLiteral("5"));
    Child<QComboBox>(f, "cbRoundCost")->setCurrentIndex(1);
    // One control of each kind was changed above: a colour, check boxes, an edit and a list. All
    // must show the loaded values again.
    Child<QPushButton>(f, "bnCancel")->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(Child<TColorPanel>(f, "plSotrud")->Color(), QColor(0xEA, 0xFF, 0xEA));
    EXPECT_FALSE(Child<QCheckBox>(f, "cbFixPhoneSotrud")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(f, "cbHour_00")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(f, "edCompareDigits")->text(), QStringLiteral("10"));
    EXPECT_EQ(Child<QComboBox>(f, "cbRoundCost")->currentText(), QStringLiteral("4"));
    // The file began empty, so the missing key proves that cancelling wrote nothing.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Setup"), QStringLiteral("FixPhoneSotrud")));
}

// Execute runs the dialog modally and reports whether it was confirmed. The scripted handler acts
// as the user: it changes a box, presses a button and returns the dialog's result.
TEST(Setup, ExecuteSavesOnlyWhenConfirmed) {
    GlobalsScope globals;
    Platform::TMemIniFile ini;
    TSettings settings;
    TfrmSetup f(settings, ini);
    TestKit::FormAnswerer forms;
    forms.On<TfrmSetup>([&](QDialog &) {
        Child<QCheckBox>(f, "cb_ShowAdminTools")->setChecked(true);
        Child<QPushButton>(f, "bnCancel")->click();
        return f.result();
    });
    EXPECT_FALSE(f.Execute());
    // The rejected change is taken back, so the second run starts from an unchecked box again.
    EXPECT_FALSE(Child<QCheckBox>(f, "cb_ShowAdminTools")->isChecked());
    // Registering for the same form type again takes the place of the first handler.
    forms.On<TfrmSetup>([&](QDialog &) {
        Child<QCheckBox>(f, "cb_ShowAdminTools")->setChecked(true);
        Child<QPushButton>(f, "bnOK")->click();
        return f.result();
    });
    EXPECT_TRUE(f.Execute());
    // The fallback is false, so true can only come from the saved key.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Setup"), QStringLiteral("ShowAdminTools"), false));
}

TEST(Setup, TheProgramSeesTheSettingsOnlyOnceSaved) {
    GlobalsScope globals;
    Platform::TMemIniFile ini;
    ini.WriteInteger(QStringLiteral("Setup"), QStringLiteral("ClientNumber"), 42);
    TSettings settings;
    // Loaded apart from the dialog and before it, as at start-up; the checks at the end show that
    // saving leaves the number alone.
    settings.LoadClientNumber(ini);
    TfrmSetup f(settings, ini);
    // Compares addresses: the program-wide settings are this very object, not a copy, so a save
    // through the dialog is seen everywhere at once.
    EXPECT_EQ(&TSettings::Current(), &settings);
    Child<QCheckBox>(f, "cbMDI")->setChecked(false);
    Child<QCheckBox>(f, "cb_IgnoreEmptyAbonentAndNullCost")->setChecked(true);
    Child<QCheckBox>(f, "cbDay_07")->setChecked(true);
    Child<QLineEdit>(f, "edCompareDigits")->setText(QStringLiteral("6"));
    // The controls have changed, but the settings, the calendar and the globals must still hold
    // the old values.
    EXPECT_TRUE(settings.MDI);
    EXPECT_FALSE(settings.IgnoreEmptyAbonentAndNullCost);
    EXPECT_FALSE(Korimo::Classes::Common::CommonMethods::IsWorkWeekDay(7));
    EXPECT_EQ(Korimo::CompareDigits, 10);
    // From here on the same four values must be the new ones.
    f.SaveSettings();
    EXPECT_FALSE(settings.MDI);
    EXPECT_TRUE(settings.IgnoreEmptyAbonentAndNullCost);
    EXPECT_TRUE(Korimo::Classes::Common::CommonMethods::IsWorkWeekDay(7));
    EXPECT_EQ(Korimo::CompareDigits, 6);
    EXPECT_EQ(&f.Settings(), &settings);
    // The client number belongs to the start-up, not to the dialog.
    EXPECT_EQ(settings.ClientNumber, 42);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Setup"), QStringLiteral("ClientNumber"), 0), 42);
}

// Follows one connection string through loading, editing, checking and saving. The password
// travels with the full string but is left out of the visible edit and of the string in the file.
TEST(Setup, ServerStringIsEditedWithoutShowingItsPasswordAndCheckedOnItsOwnConnection) {
    using Korimo::Forms::Setup::TfrmConnectionString;
    GlobalsScope globals;
    Platform::TMemIniFile ini;
    TSettings settings;
    settings.ServerBase = true;
    settings.MSSQL_ConnectionString =
        QStringLiteral("host=db port=5432 dbname=reestr user=ivan password=s3cret sslmode=require");
    // The string is written by the settings themselves, so the dialog starts from a file in the
    // form that the program produces.
    settings.Save(ini);
    TfrmSetup f(settings, ini);
    // The password is kept apart: the edit never shows it.
    EXPECT_EQ(Child<QLineEdit>(f, "edMSSQL_ConnStr")->text(),
              QStringLiteral("host=db port=5432 dbname=reestr user=ivan sslmode=require"));
    EXPECT_TRUE(Child<QPushButton>(f, "bnMSSQL_CreateConnStr")->isEnabled());

    // The editor: its fields from the string, the password masked; other keys kept.
    TestKit::FormAnswerer forms;
    // The handler runs inside the click below and plays the user of the editor. The values it
    // reads come from the full string, so the password field is filled although the dialog's own
    // edit leaves it out.
    forms.On<TfrmConnectionString>([](QDialog &d) {
        auto &e = static_cast<TfrmConnectionString &>(d);
        EXPECT_EQ(Child<QLineEdit>(e, "edHost")->text(), QStringLiteral("db"));
        EXPECT_EQ(Child<QLineEdit>(e, "edPort")->text(), QStringLiteral("5432"));
        EXPECT_EQ(Child<QLineEdit>(e, "edDatabase")->text(), QStringLiteral("reestr"));
        EXPECT_EQ(Child<QLineEdit>(e, "edUser")->text(), QStringLiteral("ivan"));
        EXPECT_EQ(Child<QLineEdit>(e, "edPassword")->text(), QStringLiteral("s3cret"));
        EXPECT_EQ(Child<QLineEdit>(e, "edPassword")->echoMode(), QLineEdit::Password);
        // The blanks around the host name must be trimmed, as the expected string shows.
        Child<QLineEdit>(e, "edHost")->setText(QStringLiteral(" server.local "));
        // A name with a space has to come out in single quotes, or the string would break apart at
        // the space.
        Child<QLineEdit>(e, "edDatabase")->setText(QStringLiteral("Реестр 2026"));
        // A space and a quote in one password test the quoting in both directions: it is read back
        // unchanged further down.
        Child<QLineEdit>(e, "edPassword")->setText(QStringLiteral("new pass'"));
        return int(QDialog::Accepted);
    });
    Child<QPushButton>(f, "bnMSSQL_CreateConnStr")->click();
    EXPECT_EQ(Child<QLineEdit>(f, "edMSSQL_ConnStr")->text(),
              QStringLiteral("host=server.local port=5432 "
                             "dbname='Реестр 2026' user=ivan "
                             "sslmode=require"));
    // Cancel changes nothing.
    forms.On<TfrmConnectionString>([](QDialog &d) {
        Child<QLineEdit>(d, "edHost")->setText(QStringLiteral("other"));
        return int(QDialog::Rejected);
    });
    // This run uses the second handler, which types another host and rejects. The host from the
    // first run must remain.
    Child<QPushButton>(f, "bnMSSQL_CreateConnStr")->click();
    EXPECT_TRUE(Child<QLineEdit>(f, "edMSSQL_ConnStr")
                    ->text()
                    .startsWith(QStringLiteral("host=server.local ")));
    const QString full = f.ServerConnectionString();
    // Putting an empty password into the full string gives just the text that the edit shows.
    EXPECT_EQ(Platform::ConnectionStringWithPassword(full, {}),
              Child<QLineEdit>(f, "edMSSQL_ConnStr")->text());
    QString password;
    Platform::ConnectionStringWithoutPassword(full, &password);
    EXPECT_EQ(password, QStringLiteral("new pass'"));

    // "Check and create" gets the whole string; its warning and the success are shown, an
    // error goes to the error box and the dialog stays.
    QStringList checked;
    // Replaces the real connection attempt. The lambda refers to the local list and string
    // variables, so it must not be called after they are gone; it is replaced below.
    f.SetServerCheck([&](const QString &s) {
        checked << s;
        return QStringLiteral("тип символов C");
    });
    {
        TestKit::ScriptedDialogs dialogs;
        Child<QPushButton>(f, "bnMSSQL_CheckAndCreate")->click();
        // One call with the full string, password included, since the edit's text alone could not
        // log in.
        EXPECT_EQ(checked, QStringList{full});
        // The text returned by the check is a warning, not a failure: it is shown first and the
        // success message still follows.
        EXPECT_EQ(dialogs.MessageTexts(),
                  (QStringList{QStringLiteral("тип символов C"),
                               QStringLiteral("Подключение к SQL-серверу произведено успешно!")}));
        ASSERT_EQ(dialogs.Log().size(), 2);
        EXPECT_EQ(dialogs.Log().at(1).caption, QStringLiteral("Проверка соединения"));
        EXPECT_EQ(dialogs.Log().at(1).icon, Platform::MsgIcon::Information);
    }
    // The return type is spelled out because the body only throws and it would otherwise be
    // deduced as void.
    f.SetServerCheck([](const QString &) -> QString {
        throw Korimo::Classes::Exceptions::TxException(
            QStringLiteral("Ошибка при попытке соединения с MS SQL сервером:\r\nнет"),
            {QStringLiteral("{51BA294B-5282-4000-9C86-FC1C1863CA56}")});
    });
    {
        TestKit::ScriptedDialogs dialogs;
        Child<QPushButton>(f, "bnMSSQL_CheckAndCreate")->click();
        // A single entry means that the error box was shown and no success message came after it.
        ASSERT_EQ(dialogs.Log().size(), 1);
        EXPECT_EQ(dialogs.Log().at(0).icon, Platform::MsgIcon::Error);
        EXPECT_TRUE(dialogs.Log().at(0).text.contains(
            QStringLiteral("Ошибка при попытке соединения с MS SQL сервером:")));
    }
    // Takes the throwing check out again before the dialog is used further.
    f.SetServerCheck({});

    // Saved, the file holds the string without the password and the password scrambled.
    f.SaveSettings();
    const QString stored =
        ini.ReadString(QStringLiteral("Base"), QStringLiteral("MSSQL_ConnectionString"), QString());
    // The file holds what the edit shows, and the password goes under a key of its own.
    EXPECT_EQ(stored, Child<QLineEdit>(f, "edMSSQL_ConnStr")->text());
    EXPECT_FALSE(ini.ReadString(QStringLiteral("Base"), QStringLiteral("MSSQL_Password"), {})
                     .contains(QStringLiteral("new pass")));
    // In memory the settings keep the whole string, so the program can connect without putting the
    // parts together.
    EXPECT_EQ(f.Settings().MSSQL_ConnectionString, full);
}
