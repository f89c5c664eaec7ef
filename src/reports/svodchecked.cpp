#include "reports/svodchecked.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/editbox.h"
#include "forms/progress.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "reports/checkedexport.h"
#include "reports/svodreport.h"
#include "shell/mainform.h"
#include "storage/datbaseconnections.h"
#include "storage/reestrphones.h"
#include "storage/svodcommands.h"
#include "storage/tbase.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>

#include <algorithm>
#include <memory>

namespace Korimo::Forms::SvodReport {

using Classes::Common::CommonMethods;
using Classes::Exceptions::TxException;
using Platform::Dialogs;
using Platform::TAdvStringGrid;

namespace {

const QString NoPhonesText = QStringLiteral("Нет выбранных телефонов");
const QString NoPhonesCaption = QStringLiteral("Надо выбрать телефоны");

bool HasText(const TAdvStringGrid &g, int col, int row) {
    return col >= 0 && col < g.ColCount() && !g.Cells(col, row).isEmpty();
}

TxException ActiveGridUnknown() {
    return TxException(QStringLiteral("Не удалось определить активную таблицу"),
                       {QStringLiteral("{476A0591-DA04-4C97-941D-A933C159013A}")});
}

} // namespace

void TSvodCheckedPhones::OpenBatchExport(TfrmSvodReport &Owner, const TCheckedPhoneList &Phones,
                                         const QString &DateBegin, const QString &DateEnd,
                                         bool AddNDS) {
    using Helpers::ExportCheckedPhones::TfrmExportCheckedPhones;
    QList<TfrmExportCheckedPhones::TEntry> entries;
    for (const TCheckedPhone &p : Phones) {
        const qsizetype eq = p.Entry.indexOf(QLatin1Char('='));
        TfrmExportCheckedPhones::TEntry e;
        e.PhoneNum = eq < 0 ? p.Entry : p.Entry.left(eq);
        e.Alias = eq < 0 ? QString() : p.Entry.mid(eq + 1);
        e.Svod = p.Svod;
        entries.append(e);
    }
    auto *batch = new TfrmExportCheckedPhones(Owner.Context(), &Owner);
    batch->setAttribute(Qt::WA_DeleteOnClose);
    batch->Execute(entries, DateBegin, DateEnd, AddNDS);
}

TSvodCheckedPhones::TSvodCheckedPhones(TfrmSvodReport &Owner)
    : QObject(&Owner), ExportCheckedDetails(&TSvodCheckedPhones::OpenBatchExport),
      ShowSotrudCard([](const QString &phone) {
          if (Main::frmMain)
              Main::frmMain->ShowSotrudPhones(phone);
      }),
      FOwner(Owner) {
    bnCheckedInSotrud = new QPushButton(
        QStringLiteral("Добавить отмеченные номера в справочник \"Сотрудники\""), &Owner);
    bnExportCheckedDetails = new QPushButton(
        QStringLiteral("Экспорт детализаций по отмеченным телефонам в Excel"), &Owner);
    bnCheckedInSotrud->setEnabled(false);
    bnExportCheckedDetails->setEnabled(false);
    ppmCheckPhones = new QMenu(&Owner);
    nCheckAll = ppmCheckPhones->addAction(QStringLiteral("Отметить все телефоны"));
    nClearCheckAll = ppmCheckPhones->addAction(QStringLiteral("Снять отметку со всех телефонов"));
    nCheckOnlyPayed = ppmCheckPhones->addAction(
        QStringLiteral("Отметить только телефоны с ненулевыми расходами"));
    nCheckOnlyOverLimit =
        ppmCheckPhones->addAction(QStringLiteral("Отметить только телефоны, превысившие лимит"));
    ppmCheckPhones->addSeparator();
    nDelCheckedPhones = ppmCheckPhones->addAction(
        QStringLiteral("Удалить информацию из детализации по отмеченным телефонам"));
    nAddOrGoToSotrud = new QAction(&Owner);
    nAddOrGoToSotrud->setData(0);

    connect(nCheckAll, &QAction::triggered, this, [this] { nCheckAllClick(); });
    connect(nClearCheckAll, &QAction::triggered, this, [this] { nClearCheckAllClick(); });
    connect(nCheckOnlyPayed, &QAction::triggered, this, [this] { nCheckOnlyPayedClick(); });
    connect(nCheckOnlyOverLimit, &QAction::triggered, this, [this] { nCheckOnlyOverLimitClick(); });
    connect(nDelCheckedPhones, &QAction::triggered, this, [this] { nDelCheckedPhonesClick(); });
    connect(nAddOrGoToSotrud, &QAction::triggered, this, [this] { nAddOrGoToSotrudClick(); });
    connect(bnCheckedInSotrud, &QPushButton::clicked, this, [this] { bnCheckedInSotrudClick(); });
    connect(bnExportCheckedDetails, &QPushButton::clicked, this,
            [this] { bnExportCheckedDetailsClick(); });
    for (TAdvStringGrid *g :
         {Owner.Tables().Grid(TSvodGridKind::Prostoy), Owner.Tables().Grid(TSvodGridKind::Polniy),
          Owner.Tables().Grid(TSvodGridKind::Rouming), Owner.Tables().Grid(TSvodGridKind::WeekHour),
          Owner.Tables().Grid(TSvodGridKind::Limits)})
        connect(g, &TAdvStringGrid::CheckBoxClick, this,
                [this](int, int, bool) { ASG_CurrentCheckBoxClick(); });
    connect(Owner.Tables().Tabs(), &QTabWidget::currentChanged, this,
            [this](int) { ASG_CurrentCheckBoxClick(); });
}

TSvodCheckedPhones::~TSvodCheckedPhones() = default;

QList<int> TSvodCheckedPhones::CheckedRows(const TAdvStringGrid &ASG) {
    QList<int> rows;
    for (int r = ASG.FixedRows(); r < ASG.RowCount() - ASG.FixedFooters(); ++r)
        if (!ASG.IsHiddenRow(r) && ASG.HasCheckBox(0, r) && ASG.GetCheckBoxState(0, r))
            rows << r;
    return rows;
}

void TSvodCheckedPhones::ASG_CurrentCheckBoxClick() {
    const bool any =
        FOwner.Tables().ActiveGrid() && !CheckedRows(*FOwner.Tables().ActiveGrid()).isEmpty();
    bnExportCheckedDetails->setEnabled(any);
    bnCheckedInSotrud->setEnabled(any);
}

void TSvodCheckedPhones::CheckBy(const std::function<bool(const TAdvStringGrid &, int)> &Rule) {
    TAdvStringGrid &g = *FOwner.Tables().ActiveGrid();
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        if (g.HasCheckBox(0, r))
            g.SetCheckBoxState(0, r, Rule(g, r));
    ASG_CurrentCheckBoxClick();
}

void TSvodCheckedPhones::nCheckAllClick() {
    if (!FOwner.Tables().ActiveGrid())
        return;
    // Phone rows only: the boxes of the caption rows are never checked.
    CheckBy([](const TAdvStringGrid &g, int r) { return !g.IsHiddenRow(r); });
}

void TSvodCheckedPhones::nClearCheckAllClick() {
    TAdvStringGrid *g = FOwner.Tables().ActiveGrid();
    if (!g)
        return;
    for (int r = 0; r < g->RowCount(); ++r)
        if (g->HasCheckBox(0, r))
            g->SetCheckBoxState(0, r, false);
    ASG_CurrentCheckBoxClick();
}

void TSvodCheckedPhones::nCheckOnlyPayedClick() {
    const TAdvStringGrid *g = FOwner.Tables().ActiveGrid();
    int first = -1, second = -1;
    if (g == FOwner.Tables().Grid(TSvodGridKind::Prostoy)) {
        first = 15;
        second = 17;
    } else if (g == FOwner.Tables().Grid(TSvodGridKind::Polniy)) {
        first = 50;
        second = 51;
    } else if (g == FOwner.Tables().Grid(TSvodGridKind::Rouming)) {
        first = 7;
    } else if (g == FOwner.Tables().Grid(TSvodGridKind::Limits)) {
        first = 20;
    } else {
        throw ActiveGridUnknown();
    }
    CheckBy([first, second](const TAdvStringGrid &grid, int r) {
        return HasText(grid, first, r) || HasText(grid, second, r);
    });
}

void TSvodCheckedPhones::nCheckOnlyOverLimitClick() {
    const TAdvStringGrid *g = FOwner.Tables().ActiveGrid();
    int col = -1;
    if (g == FOwner.Tables().Grid(TSvodGridKind::Prostoy))
        col = 20;
    else if (g == FOwner.Tables().Grid(TSvodGridKind::Polniy))
        col = 53;
    else if (g == FOwner.Tables().Grid(TSvodGridKind::Limits))
        col = 18;
    else
        throw ActiveGridUnknown();
    CheckBy([col](const TAdvStringGrid &grid, int r) { return HasText(grid, col, r); });
}

void TSvodCheckedPhones::bnCheckedInSotrudClick() {
    TAdvStringGrid *g = FOwner.Tables().ActiveGrid();
    QStringList phones;
    if (g)
        for (int r : CheckedRows(*g)) {
            const QString phone = g->Cells(1, r).trimmed();
            if (!phone.isEmpty()) // the row of the calls without a number
                phones << phone;
        }
    if (phones.isEmpty()) {
        Dialogs::Information(NoPhonesText, NoPhonesCaption, &FOwner);
        return;
    }
    if (!Dialogs::Question(
            QStringLiteral("Добавить %1 телефонов в справочник \"Сотрудники\"").arg(phones.size()),
            QStringLiteral("Добавить?"), &FOwner))
        return;
    Platform::TADOConnection *reestr = FOwner.Context().DM->ADOConnectionReestr;
    int added = 0;
    try {
        Progress::TProgressForm progress(FOwner.Tables().Tabs(),
                                         QStringLiteral("Запись в справочник"),
                                         QStringLiteral("Запись в справочник"));
        Storage::TReestrPhones directory(reestr);
        for (int i = 0; i < phones.size(); ++i) {
            const QString &phone = phones[i];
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
    const int repeated = int(phones.size()) - added;
    if (repeated != 0)
        text += QStringLiteral("\r\n") + QStringLiteral("Повторных: %1").arg(repeated);
    Dialogs::Information(text, QStringLiteral("Успешно"), &FOwner);
}

void TSvodCheckedPhones::nAddOrGoToSotrudClick() {
    TAdvStringGrid *g = FOwner.Tables().ActiveGrid();
    if (!g)
        return;
    const int row = g->Row();
    const QString phone = g->Cells(1, row).trimmed();
    if (phone.isEmpty())
        return;
    switch (nAddOrGoToSotrud->data().toInt()) {
    case 1: {
        QString name;
        if (!Editors::EditBox::TfrmEditBox::InputQueryStr(
                QStringLiteral("Имя сотрудника"), QStringLiteral("Введите имя сотрудника"), name))
            return;
        Storage::InsertReestrPhone(FOwner.Context().DM->ADOConnectionReestr,
                                   CommonMethods::PhoneNumTo10(phone), phone, QStringLiteral("S"),
                                   name);
        g->SetCells(2, row, name);
        break;
    }
    case 2:
        if (ShowSotrudCard)
            ShowSotrudCard(phone);
        break;
    default:
        throw TxException(QStringLiteral("Нераспознанная функция"),
                          {QStringLiteral("{74209EF3-4DA1-4D55-AFBB-6228EAACDACB}")});
    }
}

void TSvodCheckedPhones::nDelCheckedPhonesClick() {
    TAdvStringGrid *g = FOwner.Tables().ActiveGrid();
    const QList<int> rows = g ? CheckedRows(*g) : QList<int>();
    if (rows.isEmpty()) {
        Dialogs::Information(NoPhonesText, NoPhonesCaption, &FOwner);
        return;
    }
    const QString caption = QStringLiteral("Удалить?");
    if (!Dialogs::Question(
            QStringLiteral(
                "Удалить все данные из загруженной детализации по отмеченным телефонам (%1)?")
                .arg(rows.size()),
            caption, &FOwner))
        return;
    if (!Dialogs::Question(
            QStringLiteral("Удаление необратимо. Восстановить данные можно будет только "
                           "повторной загрузкой исходной детализации!\r\nИ еще раз: Вы уверены "
                           "что надо удалить данные по %1 телефонам?")
                .arg(rows.size()),
            caption, &FOwner))
        return;
    // Each checked row stands for the calls its summary was built from: the detail's numbers
    // of the same summary ID, whatever the directory's spelling in column 1.
    QSet<QString> ids;
    for (int r : rows)
        ids.insert(TfrmSvodReport::PhoneToSvodID(g->Cells(1, r).trimmed()));
    QList<Storage::TDeletedDetailRows> deleted;
    try {
        deleted = Storage::DeleteDetailPhones(
            FOwner.Context().DM->ADOConnectionDetail, *FOwner.Context().Base,
            [&ids](const QString &number) {
                return ids.contains(TfrmSvodReport::PhoneToSvodID(number));
            });
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("nDelCheckedPhonesClick"),
                          {QStringLiteral("{F9B7C1B6-EEDB-47DE-A86A-6499B02AC3E5}")}, e);
    }
    g->BeginUpdate();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        g->RemoveRows(*it, 1);
    g->EndUpdate();
    ASG_CurrentCheckBoxClick();

    int total = 0;
    for (const Storage::TDeletedDetailRows &d : deleted)
        total += d.Rows;
    QString text =
        QStringLiteral("Информация по отмеченным телефонам из детализации успешно удалена.\r\n\r\n"
                       "Удалено записей: %1")
            .arg(total);
    if (deleted.size() > 1)
        for (const Storage::TDeletedDetailRows &d : deleted)
            text += QStringLiteral("\r\n%1: %2").arg(d.DetailName).arg(d.Rows);
    Dialogs::Information(text, QStringLiteral("Удалено"), &FOwner);
}

TCheckedPhoneList TSvodCheckedPhones::CheckedPhoneList() const {
    TCheckedPhoneList list;
    const TAdvStringGrid *g = FOwner.Tables().ActiveGrid();
    if (!g)
        return list;
    for (int r : CheckedRows(*g)) {
        const QString phone = g->Cells(1, r).trimmed();
        list.push_back({phone + QLatin1Char('=') + g->Cells(2, r).trimmed(),
                        FOwner.PhoneSvods().GetSvodByID(TfrmSvodReport::PhoneToSvodID(phone))});
    }
    return list;
}

void TSvodCheckedPhones::bnExportCheckedDetailsClick() {
    try {
        const TCheckedPhoneList list = CheckedPhoneList();
        if (list.empty()) {
            Dialogs::Information(NoPhonesText, NoPhonesCaption, &FOwner);
            return;
        }
        if (ExportCheckedDetails)
            ExportCheckedDetails(FOwner, list, FOwner.DateBegin(), FOwner.DateEnd(),
                                 FOwner.AddNDS());
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("ExportCheckedDetailsClick: ") + Rtl::ExceptionMessage(e),
                          {QStringLiteral("{61401B6F-5311-43B4-A5AF-85243291D929}")});
    }
}

} // namespace Korimo::Forms::SvodReport
