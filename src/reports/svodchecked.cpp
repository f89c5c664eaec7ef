/*
 * Runs the commands that act on the phones checked in the active table of the summary report:
 * adding them to a directory, exporting their details and deleting their calls. Checks live in the
 * table pages and are read again at each command instead of being kept here. A change of checks or
 * of the active sheet leads to ASG_CurrentCheckBoxClick, which enables or disables the two
 * buttons, and the menu's delete item follows them. Commands that change data ask first, then
 * write, and only then touch the table or report success. Export and the card are hooks the owner
 * can replace.
 */
#include "reports/svodchecked.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/editbox.h"
#include "forms/progress.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "reports/checkedexport.h"
#include "reports/svodreportmodel.h"
#include "shell/mainform.h"
#include "storage/datbaseconnections.h"
#include "storage/reestrphones.h"
#include "storage/svodcommands.h"
#include "storage/tbase.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <memory>

namespace Korimo::Forms::SvodReport {

using Classes::Common::CommonMethods;
using Classes::Exceptions::TxException;
using Platform::Dialogs;

namespace {

const QString NoPhonesText = QStringLiteral("Нет выбранных телефонов");
const QString NoPhonesCaption = QStringLiteral("Надо выбрать телефоны");

// A col of -1 stands for "no such column" and gives false, as does a column beyond the table's
// width, so callers need not check either. Any text counts, even "0".
bool HasText(const TSvodTablePages &t, TSvodGridKind kind, int col, int row) {
    return col >= 0 && col < t.ColCount(kind) && !t.CellAt(kind, col, row).isEmpty();
}

TxException ActiveGridUnknown() {
    return TxException(QStringLiteral("Не удалось определить активную таблицу"),
                       {QStringLiteral("{476A0591-DA04-4C97-941D-A933C159013A}")});
}

} // namespace

// The default export hook. It undoes the "number=name" form made by CheckedPhoneList and opens a
// batch window for the result.
void TSvodCheckedPhones::OpenBatchExport(TSvodPageHost &Host, const TCheckedPhoneList &Phones,
                                         const QString &DateBegin, const QString &DateEnd,
                                         bool AddNDS) {
    using Helpers::ExportCheckedPhones::TfrmExportCheckedPhones;
    QList<TfrmExportCheckedPhones::TEntry> entries;
    for (const TCheckedPhone &p : Phones) {
        // Only the first '=' separates: "123=A=B" gives number "123" and name "A=B". An entry
        // without '=' is a number with an empty name.
        const qsizetype eq = p.Entry.indexOf(QLatin1Char('='));
        TfrmExportCheckedPhones::TEntry e;
        e.PhoneNum = eq < 0 ? p.Entry : p.Entry.left(eq);
        e.Alias = eq < 0 ? QString() : p.Entry.mid(eq + 1);
        e.Svod = p.Svod;
        entries.append(e);
    }
    auto *batch = new TfrmExportCheckedPhones(Host.Context(), &Host.DialogParent());
    batch->setAttribute(Qt::WA_DeleteOnClose);
    batch->Execute(entries, DateBegin, DateEnd, AddNDS);
}

TSvodCheckedPhones::TSvodCheckedPhones(TSvodReport &Report, TSvodTablePages &Tables,
                                       TSvodPageHost &Host, THooks Hooks)
    : QObject(&Host.DialogParent()), FReport(Report), FTables(Tables), FHost(Host),
      FHooks(std::move(Hooks)) {
    QWidget *owner = &Host.DialogParent();
    // Only empty hooks get a default; one supplied by the caller stays. After this both can be
    // called without a test.
    if (!FHooks.ExportCheckedDetails)
        FHooks.ExportCheckedDetails = &TSvodCheckedPhones::OpenBatchExport;
    if (!FHooks.ShowSotrudCard)
        FHooks.ShowSotrudCard = [](const QString &phone) {
            // frmMain is looked up at the click, not when the hook is made, and without a main
            // window the command does nothing.
            if (Main::frmMain)
                Main::frmMain->ShowSotrudPhones(phone);
        };
    bnCheckedInSotrud = new QPushButton(
        QStringLiteral("Добавить отмеченные номера в справочник \"Сотрудники\""), owner);
    bnExportCheckedDetails = new QPushButton(
        QStringLiteral("Экспорт детализаций по отмеченным телефонам в Excel"), owner);
    bnCheckedInSotrud->setObjectName(QStringLiteral("bnCheckedInSotrud"));
    bnExportCheckedDetails->setObjectName(QStringLiteral("bnExportCheckedDetails"));
    bnCheckedInSotrud->setEnabled(false);
    bnExportCheckedDetails->setEnabled(false);
    ppmCheckPhones = new QMenu(owner);
    ppmCheckPhones->setObjectName(QStringLiteral("ppmCheckPhones"));
    nCheckAll = ppmCheckPhones->addAction(QStringLiteral("Отметить все телефоны"));
    nCheckAll->setObjectName(QStringLiteral("nCheckAll"));
    nClearCheckAll = ppmCheckPhones->addAction(QStringLiteral("Снять отметку со всех телефонов"));
    nClearCheckAll->setObjectName(QStringLiteral("nClearCheckAll"));
    nCheckOnlyPayed = ppmCheckPhones->addAction(
        QStringLiteral("Отметить только телефоны с ненулевыми расходами"));
    nCheckOnlyPayed->setObjectName(QStringLiteral("nCheckOnlyPayed"));
    nCheckOnlyOverLimit =
        ppmCheckPhones->addAction(QStringLiteral("Отметить только телефоны, превысившие лимит"));
    nCheckOnlyOverLimit->setObjectName(QStringLiteral("nCheckOnlyOverLimit"));
    ppmCheckPhones->addSeparator();
    nDelCheckedPhones = ppmCheckPhones->addAction(
        QStringLiteral("Удалить информацию из детализации по отмеченным телефонам"));
    nDelCheckedPhones->setObjectName(QStringLiteral("nDelCheckedPhones"));

    connect(nCheckAll, &QAction::triggered, this, [this] { nCheckAllClick(); });
    connect(nClearCheckAll, &QAction::triggered, this, [this] { nClearCheckAllClick(); });
    connect(nCheckOnlyPayed, &QAction::triggered, this, [this] { nCheckOnlyPayedClick(); });
    connect(nCheckOnlyOverLimit, &QAction::triggered, this, [this] { nCheckOnlyOverLimitClick(); });
    connect(nDelCheckedPhones, &QAction::triggered, this, [this] { nDelCheckedPhonesClick(); });
    connect(bnCheckedInSotrud, &QPushButton::clicked, this, [this] { bnCheckedInSotrudClick(); });
    connect(bnExportCheckedDetails, &QPushButton::clicked, this,
            [this] { bnExportCheckedDetailsClick(); });
    connect(&FTables, &TSvodTablePages::CheckBoxClicked, this, [this](TSvodGridKind kind) {
        if (kind == TSvodGridKind::Prostoy || kind == TSvodGridKind::Polniy ||
            kind == TSvodGridKind::Rouming || kind == TSvodGridKind::WeekHour ||
            kind == TSvodGridKind::Limits)
            ASG_CurrentCheckBoxClick();
    });
    // Checks are looked up per table, so switching sheets can change the answer without a click on
    // a box.
    connect(&FTables, &TSvodTablePages::ActiveSheetChanged, this,
            [this] { ASG_CurrentCheckBoxClick(); });
}

TSvodCheckedPhones::~TSvodCheckedPhones() = default;

QList<QWidget *> TSvodCheckedPhones::Buttons() const {
    return {bnCheckedInSotrud, bnExportCheckedDetails};
}

void TSvodCheckedPhones::ShowDetailCommands(bool Visible) {
    bnExportCheckedDetails->setVisible(Visible);
    bnCheckedInSotrud->setVisible(Visible);
}

// The delete item's state is brought up to date only here, from the export button, so the menu
// should be fetched through this method before each showing.
QMenu *TSvodCheckedPhones::CheckMenu() {
    nDelCheckedPhones->setEnabled(bnExportCheckedDetails->isEnabled());
    return ppmCheckPhones;
}

void TSvodCheckedPhones::ASG_CurrentCheckBoxClick() {
    TSvodGridKind kind;
    // ActiveKind must be asked first: kind has no value until it returns true, and otherwise &&
    // skips CheckedRows.
    const bool any = FTables.ActiveKind(kind) && !FTables.CheckedRows(kind).isEmpty();
    bnExportCheckedDetails->setEnabled(any);
    bnCheckedInSotrud->setEnabled(any);
}

// Setting checks from code is followed by an explicit refresh of the buttons, because a rule may
// also match no row and leave nothing to act on.
void TSvodCheckedPhones::CheckBy(TSvodGridKind Kind, const std::function<bool(int Row)> &Rule) {
    FTables.CheckRows(Kind, Rule);
    ASG_CurrentCheckBoxClick();
}

void TSvodCheckedPhones::nCheckAllClick() {
    TSvodGridKind kind;
    if (!FTables.ActiveKind(kind))
        return;
    // Phone rows only: the boxes of the caption rows are never checked.
    const TSvodTablePages &t = FTables;
    CheckBy(kind, [&t, kind](int r) { return !t.IsHiddenRow(kind, r); });
}

void TSvodCheckedPhones::nClearCheckAllClick() {
    TSvodGridKind kind;
    if (!FTables.ActiveKind(kind))
        return;
    FTables.ClearChecks(kind);
    ASG_CurrentCheckBoxClick();
}

void TSvodCheckedPhones::nCheckOnlyPayedClick() {
    TSvodGridKind kind;
    const bool active = FTables.ActiveKind(kind);
    // The columns differ per table, and a row qualifies when at least one of the two holds text. A
    // second of -1 means the table has just one such column. The test is on text, not on the
    // amount, so it relies on zero costs being shown as empty cells.
    int first = -1, second = -1;
    if (active && kind == TSvodGridKind::Prostoy) {
        first = 15;
        second = 17;
    } else if (active && kind == TSvodGridKind::Polniy) {
        first = 50;
        second = 51;
    } else if (active && kind == TSvodGridKind::Rouming) {
        first = 7;
    } else if (active && kind == TSvodGridKind::Limits) {
        first = 20;
    } else {
        // No active table, or one without cost columns here such as WeekHour, raises instead of
        // silently checking nothing.
        throw ActiveGridUnknown();
    }
    const TSvodTablePages &t = FTables;
    CheckBy(kind, [&t, kind, first, second](int r) {
        return HasText(t, kind, first, r) || HasText(t, kind, second, r);
    });
}

void TSvodCheckedPhones::nCheckOnlyOverLimitClick() {
    TSvodGridKind kind;
    const bool active = FTables.ActiveKind(kind);
    // Same scheme with one column per table. Rouming and WeekHour have no column here, so they
    // raise just as a missing active table does.
    int col = -1;
    if (active && kind == TSvodGridKind::Prostoy)
        col = 20;
    else if (active && kind == TSvodGridKind::Polniy)
        col = 53;
    else if (active && kind == TSvodGridKind::Limits)
        col = 18;
    else
        throw ActiveGridUnknown();
    const TSvodTablePages &t = FTables;
    CheckBy(kind, [&t, kind, col](int r) { return HasText(t, kind, col, r); });
}

void TSvodCheckedPhones::bnCheckedInSotrudClick() {
    TSvodGridKind kind;
    // Collected before the question is asked, so the number in the question is the count of usable
    // numbers, not of checked rows.
    QStringList phones;
    if (FTables.ActiveKind(kind))
        for (int r : FTables.CheckedRows(kind)) {
            const QString phone = FTables.CellAt(kind, 1, r).trimmed();
            if (!phone.isEmpty()) // the row of the calls without a number
                phones << phone;
        }
    if (phones.isEmpty()) {
        Dialogs::Information(NoPhonesText, NoPhonesCaption, &FHost.DialogParent());
        return;
    }
    if (!Dialogs::Question(
            QStringLiteral("Добавить %1 телефонов в справочник \"Сотрудники\"").arg(phones.size()),
            QStringLiteral("Добавить?"), &FHost.DialogParent()))
        return;
    Platform::TADOConnection *reestr = FHost.Context().DM->ADOConnectionReestr;
    int added = 0;
    try {
        Progress::TProgressForm progress(FTables.ProgressParent(),
                                         QStringLiteral("Запись в справочник"),
                                         QStringLiteral("Запись в справочник"));
        Storage::TReestrPhones directory(reestr);
        for (int i = 0; i < phones.size(); ++i) {
            const QString &phone = phones[i];
            // A number already found under "S" is not inserted again. This makes the command
            // repeatable: a second run over the same phones adds none and reports them as
            // repeated.
            if (Storage::CountReestrPhones(reestr, QStringLiteral("S"), phone) == 0) {
                directory.Insert(CommonMethods::PhoneNumTo10(phone), phone, QStringLiteral("S"));
                ++added;
            }
            progress.Progress(i, int(phones.size()),
                              QStringLiteral("Запись в справочник: %1").arg(i));
        }
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("bnCheckedInSotrudClick"),
                          {QStringLiteral("{BCD99092-7CC4-4BEE-955F-1DBFA272CC38}")}, e);
    }
    QString text = QStringLiteral("Телефоны успешно добавлены!\r\nДобавлено: %1").arg(added);
    // Whatever was not added was already there: 5 phones with 3 added give 2 repeated. At 0 the
    // line is left out.
    const int repeated = int(phones.size()) - added;
    if (repeated != 0)
        text += QStringLiteral("\r\n") + QStringLiteral("Повторных: %1").arg(repeated);
    Dialogs::Information(text, QStringLiteral("Успешно"), &FHost.DialogParent());
}

// Works on the current row, not on the checked ones. Mode 1 asks for a name and adds the phone to
// the directory; mode 2 opens its card through the hook. Another value raises, but only when a
// table is active and the row has a number, since those tests come first.
void TSvodCheckedPhones::nAddOrGoToSotrudClick(int Mode) {
    TSvodGridKind kind;
    if (!FTables.ActiveKind(kind))
        return;
    const int row = FTables.CurrentRow(kind);
    const QString phone = FTables.CellAt(kind, 1, row).trimmed();
    if (phone.isEmpty())
        return;
    switch (Mode) {
    case 1: {
        QString name;
        if (!Editors::EditBox::TfrmEditBox::InputQueryStr(
                QStringLiteral("Имя сотрудника"), QStringLiteral("Введите имя сотрудника"), name))
            return;
        Storage::InsertReestrPhone(FHost.Context().DM->ADOConnectionReestr,
                                   CommonMethods::PhoneNumTo10(phone), phone, QStringLiteral("S"),
                                   name);
        // Reached only after the insert succeeded, so a database error leaves the old name in the
        // table.
        FTables.SetCell(kind, 2, row, name);
        break;
    }
    case 2:
        FHooks.ShowSotrudCard(phone);
        break;
    default:
        throw TxException(QStringLiteral("Нераспознанная функция"),
                          {QStringLiteral("{74209EF3-4DA1-4D55-AFBB-6228EAACDACB}")});
    }
}

void TSvodCheckedPhones::nDelCheckedPhonesClick() {
    TSvodGridKind kind;
    const bool active = FTables.ActiveKind(kind);
    const QList<int> rows = active ? FTables.CheckedRows(kind) : QList<int>();
    if (rows.isEmpty()) {
        Dialogs::Information(NoPhonesText, NoPhonesCaption, &FHost.DialogParent());
        return;
    }
    const QString caption = QStringLiteral("Удалить?");
    // Two questions in a row, because the second one warns that only loading the detail again
    // brings the data back. A no to either leaves everything as it was.
    if (!Dialogs::Question(
            QStringLiteral(
                "Удалить все данные из загруженной детализации по отмеченным телефонам (%1)?")
                .arg(rows.size()),
            caption, &FHost.DialogParent()))
        return;
    if (!Dialogs::Question(
            QStringLiteral("Удаление необратимо. Восстановить данные можно будет только "
                           "повторной загрузкой исходной детализации!\r\nИ еще раз: Вы уверены "
                           "что надо удалить данные по %1 телефонам?")
                .arg(rows.size()),
            caption, &FHost.DialogParent()))
        return;
    // Each checked row stands for the calls its summary was built from: the detail's numbers
    // of the same summary ID, whatever the directory's spelling in column 1.
    QSet<QString> ids;
    // Spellings that share an ID collapse to one entry in the set. Blank numbers are not filtered
    // out as in bnCheckedInSotrudClick, so the row of the calls without a number takes part like
    // the others.
    for (int r : rows)
        ids.insert(TSvodReport::PhoneToSvodID(FTables.CellAt(kind, 1, r).trimmed()));
    QList<Storage::TDeletedDetailRows> deleted;
    try {
        // The detail's numbers pass through the same PhoneToSvodID as the checked ones; comparing
        // raw texts would miss calls whose number is written differently.
        deleted =
            Storage::DeleteDetailPhones(FHost.Context().DM->ADOConnectionDetail,
                                        *FHost.Context().Base, [&ids](const QString &number) {
                                            return ids.contains(TSvodReport::PhoneToSvodID(number));
                                        });
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("nDelCheckedPhonesClick"),
                          {QStringLiteral("{F9B7C1B6-EEDB-47DE-A86A-6499B02AC3E5}")}, e);
    }
    // The rows leave the table only once the deletion has succeeded; after an error they stay. The
    // buttons are refreshed next, since the checked rows are gone.
    FTables.RemoveRows(kind, rows);
    ASG_CurrentCheckBoxClick();

    int total = 0;
    for (const Storage::TDeletedDetailRows &d : deleted)
        total += d.Rows;
    QString text =
        QStringLiteral("Информация по отмеченным телефонам из детализации успешно удалена.\r\n\r\n"
                       "Удалено записей: %1")
            .arg(total);
    // The breakdown helps only with several details: 120 and 30 rows give a total of 150 and one
    // line each, while a single detail would just repeat the total.
    if (deleted.size() > 1)
        for (const Storage::TDeletedDetailRows &d : deleted)
            text += QStringLiteral("\r\n%1: %2").arg(d.DetailName).arg(d.Rows);
    Dialogs::Information(text, QStringLiteral("Удалено"), &FHost.DialogParent());
}

// Builds the "number=name" entries for the export hook; with no active table the list is empty.
// Svod comes from the report's collection and is null when no summary has the phone's ID.
TCheckedPhoneList TSvodCheckedPhones::CheckedPhoneList() const {
    TCheckedPhoneList list;
    const TSvodTablePages &t = FTables;
    TSvodGridKind kind;
    if (!t.ActiveKind(kind))
        return list;
    for (int r : t.CheckedRows(kind)) {
        const QString phone = t.CellAt(kind, 1, r).trimmed();
        list.push_back({phone + QLatin1Char('=') + t.CellAt(kind, 2, r).trimmed(),
                        FReport.PhoneSvods().GetSvodByID(TSvodReport::PhoneToSvodID(phone))});
    }
    return list;
}

void TSvodCheckedPhones::bnExportCheckedDetailsClick() {
    try {
        const TCheckedPhoneList list = CheckedPhoneList();
        if (list.empty()) {
            Dialogs::Information(NoPhonesText, NoPhonesCaption, &FHost.DialogParent());
            return;
        }
        FHooks.ExportCheckedDetails(FHost, list, FReport.DateBegin(), FReport.DateEnd(),
                                    FReport.AddNDS());
    } catch (const std::exception &e) {
        // Unlike in the other commands, the cause's message is put into the text, not passed along
        // as an inner exception.
        throw TxException(QStringLiteral("ExportCheckedDetailsClick: ") + Rtl::ExceptionMessage(e),
                          {QStringLiteral("{61401B6F-5311-43B4-A5AF-85243291D929}")});
    }
}

} // namespace Korimo::Forms::SvodReport
