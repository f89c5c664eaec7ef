/*
 * Lets the user pick, create, rename, delete and annotate details, each kept as a database file in
 * the base folder or, when that folder is empty, as a table on the server. Execute fills the grid
 * through FormShow, runs the dialog and returns the names that bnSelectClick gathered. The name in
 * the grid ties a row to its storage, its reestr_DetInfo row and the FFiles and FCreated entries,
 * so a change of name has to reach each of them. Button actions run inside Guard and change the
 * storage before the grid, so a failed step leaves the list as it was.
 */
#include "shell/detinfo.h"

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/gridcells.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/memini.h"
#include "storage/datbaseconnections.h"
#include "storage/detailcatalogue.h"
#include "storage/schema.h"
#include "storage/serverdetails.h"
#include "storage/tbase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace Korimo::Forms::Dialogs::DetailExistsMessage {

// A result other than Yes or No counts as cancel, so dismissing the question leaves the detail
// untouched.
int TfrmDetailExistsMessage::Ask(QWidget *parent) {
    Platform::MessageRequest r;
    r.parent = parent;
    r.caption = QStringLiteral("Детализация уже существует");
    r.text = QStringLiteral("Детализация уже существует. Что сделать перед импортом?");
    r.icon = Platform::MsgIcon::Question;
    r.buttons = Platform::MsgButtons::YesNoCancel;
    r.buttonTexts = {{Platform::MsgResult::Yes, QStringLiteral("Создать заново")},
                     {Platform::MsgResult::No, QStringLiteral("Добавить")},
                     {Platform::MsgResult::Cancel, QStringLiteral("Отмена")}};
    switch (Platform::Dialogs::Message(r)) {
    case Platform::MsgResult::Yes:
        return mrRecreate;
    case Platform::MsgResult::No:
        return mrAppend;
    default:
        return mrCancel;
    }
}

} // namespace Korimo::Forms::Dialogs::DetailExistsMessage

namespace Korimo::Forms::OpenDetail {

using Classes::TBase;
using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Common::GridCells;
using Classes::Exceptions::TxException;
using DataModules::DatBaseConnections::TfrmDM;
using Dialogs::DetailExistsMessage::TfrmDetailExistsMessage;

namespace {

// Names the settings section for the window position and column widths. FormShow also takes its
// existence as the sign that widths were saved before.
const QString Section = QStringLiteral("Open Detail Dialog");
// The order must match the headers list in the constructor; colCount stays last because its value
// is the number of columns.
enum { colNN, colName, colPeriod, colPhones, colCalls, colComment, colCount };

// Reads the first 8 characters, so "20240305120000" becomes "2024-03-05". Text that is no date, an
// empty one included, comes back unchanged.
QString PeriodDay(const QString &yyyymmdd) {
    const QDate d = QDate::fromString(yyyymmdd.left(8), QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : yyyymmdd;
}

// Removes the side files SQLite may leave beside a database.
void RemoveSideFiles(const QString &file) {
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

// Turns a missing data module into a readable error before the pointer is used.
TfrmDM *TfrmOpenDetailDialog_DM(TfrmDM *dm) {
    TfrmDM *d = dm;
    if (!d)
        throw TxException(QStringLiteral("Модуль соединений с базами данных не создан"),
                          {QStringLiteral("{C2A7E3D1-5B8F-4E3A-9C61-7F0D2B4E8A19}")});
    return d;
}

} // namespace

TfrmOpenDetailDialog::TfrmOpenDetailDialog(QWidget *owner, const TWindowContext &context)
    : QDialog(owner), FBase(context.Base), FDM(context.DM), FIniFile(context.IniFile) {
    setWindowTitle(QStringLiteral("Выбор детализации"));
    resize(760, 420);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Поиск"), this));
    bnFilterClearLeft = new QToolButton(this);
    bnFilterClearLeft->setText(QStringLiteral("×"));
    edFilter = new QLineEdit(this);
    edFilter->setToolTip(QStringLiteral("Поиск по названию детализации или по комментариям"));
    bnFilterClearRight = new QToolButton(this);
    bnFilterClearRight->setText(QStringLiteral("×"));
    top->addWidget(bnFilterClearLeft);
    top->addWidget(edFilter, 1);
    top->addWidget(bnFilterClearRight);

    ASG = new Platform::TAdvStringGrid(this);
    ASG->SetColCount(colCount);
    ASG->SetRowCount(1);
    ASG->SetFixedRows(1);
    ASG->SetFixedCols(0);
    const QStringList headers = {QStringLiteral("NN"),      QStringLiteral("Детализация"),
                                 QStringLiteral("Период"),  QStringLiteral("Телефонов"),
                                 QStringLiteral("Вызовов"), QStringLiteral("Комментарии")};
    for (int c = 0; c < colCount; ++c)
        ASG->SetCells(c, 0, headers[c]);
    // Compared as text, 10 would come before 9, so the number columns get styles of their own.
    ASG->SetSortStyle(colNN, Platform::ssNumeric);
    ASG->SetSortStyle(colPhones, Platform::ssFinancial);
    ASG->SetSortStyle(colCalls, Platform::ssFinancial);
    ASG->SetSortBlanksLast(true);

    bnSelect = new QPushButton(QStringLiteral("Выбрать"), this);
    bnCreate = new QPushButton(QStringLiteral("Создать"), this);
    bnRename = new QPushButton(QStringLiteral("Переименовать"), this);
    bnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    bnCancel = new QPushButton(QStringLiteral("Закрыть"), this);
    FormMethods::SetObjectNames({
        {ASG, "ASG"},
        {edFilter, "edFilter"},
        {bnFilterClearLeft, "bnFilterClearLeft"},
        {bnFilterClearRight, "bnFilterClearRight"},
        {bnSelect, "bnSelect"},
        {bnCreate, "bnCreate"},
        {bnRename, "bnRename"},
        {bnDelete, "bnDelete"},
        {bnCancel, "bnCancel"},
    });
    // In a QDialog, Enter may press an auto-default button. That is switched off because
    // keyPressEvent gives Enter the meaning of "select".
    for (QPushButton *b : {bnSelect, bnCreate, bnRename, bnDelete, bnCancel})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bnSelect);
    buttons->addWidget(bnCreate);
    buttons->addWidget(bnRename);
    buttons->addWidget(bnDelete);
    buttons->addStretch(1);
    buttons->addWidget(bnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ASG, 1);
    layout->addLayout(buttons);

    // The actions touch files and databases and may throw; Guard keeps the exception from leaving
    // the slot.
    connect(bnSelect, &QPushButton::clicked, this, [this] { Guard([this] { bnSelectClick(); }); });
    connect(bnCreate, &QPushButton::clicked, this, [this] { Guard([this] { bnCreateClick(); }); });
    connect(bnRename, &QPushButton::clicked, this, [this] { Guard([this] { bnRenameClick(); }); });
    connect(bnDelete, &QPushButton::clicked, this, [this] { Guard([this] { bnDeleteClick(); }); });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edFilter, &QLineEdit::textChanged, this, [this] { edFilterChange(); });
    connect(bnFilterClearLeft, &QToolButton::clicked, edFilter, &QLineEdit::clear);
    connect(bnFilterClearRight, &QToolButton::clicked, edFilter, &QLineEdit::clear);
    connect(ASG, &Platform::TAdvStringGrid::ButtonClick, this, [this](int col, int) {
        if (col == colComment)
            Guard([this] { EditComment(); });
    });
    connect(ASG, &Platform::TAdvStringGrid::DblClickCell, this, [this](int col, int row) {
        if (!ASG->IsDataRow(row))
            return;
        // A double click edits in the comment column and selects the detail in the others; the
        // header row was already turned away above.
        Guard([this, col] {
            if (col == colComment)
                EditComment();
            else
                bnSelectClick();
        });
    });
    // Ticking a box also makes its row current, so that the buttons act on the row the user has
    // just touched.
    connect(ASG, &Platform::TAdvStringGrid::CheckBoxClick, this,
            [this](int col, int row, bool) { ASG->SetCurrentCell(col, row); });
    connect(ASG->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        // A second click on the sorted column flips ascending to descending and back, while
        // another column starts ascending. The rows are numbered again because their order has
        // changed.
        const bool same = ASG->SortColumn() == col;
        const auto dir = same && ASG->SortDirection() == Platform::TSortDirection::sdAscending
                             ? Platform::TSortDirection::sdDescending
                             : Platform::TSortDirection::sdAscending;
        ASG->SortByColumn(col, dir);
        Renumber();
    });
    if (ASG->selectionModel())
        connect(ASG->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &, const QModelIndex &) {
                    CurrentCellChanged(ASG->Col(), ASG->Row());
                });
    edFilter->installEventFilter(this);
}

TfrmOpenDetailDialog::~TfrmOpenDetailDialog() {
    // Saved in the destructor, so the layout is kept whichever way the dialog was closed.
    FormMethods::SaveFormPosition(FIniFile, this, Section);
    FormMethods::SaveColWidth(FIniFile, ASG, Section);
}

// DetailNames works both ways: on entry it holds the names to preselect, on success the chosen
// ones. When the dialog is cancelled, the caller's list stays as it was. Without a data module the
// call throws before the dialog is shown.
bool TfrmOpenDetailDialog::Execute(const QString &ACaption, bool LoadNewDetail,
                                   QStringList &DetailNames) {
    setWindowTitle(ACaption);
    FLoadNewDetail = LoadNewDetail;
    FPreselection = DetailNames;
    FDetailNames.clear();
    TfrmDM *dm = TfrmOpenDetailDialog_DM(FDM);
    dm->ADOConnectionReestr->Close();
    dm->ADOConnectionDetail->Close();
    FormShow();
    if (Platform::Dialogs::Exec(*this) != QDialog::Accepted)
        return false;
    DetailNames = FDetailNames;
    return true;
}

QString TfrmOpenDetailDialog::BaseDir() const {
    return FBase ? FBase->CurrentBaseDir() : QString();
}

// An empty base folder means server mode, and so does a dialog without a base, since BaseDir is
// then empty too.
bool TfrmOpenDetailDialog::ServerMode() const {
    return BaseDir().isEmpty();
}

Platform::TADOConnection &TfrmOpenDetailDialog::Reestr() const {
    return *TfrmOpenDetailDialog_DM(FDM)->ADOConnectionReestr;
}

// A name missing from FFiles, such as one just created or renamed, gets its path built from the
// base folder.
QString TfrmOpenDetailDialog::FileOf(const QString &name) const {
    // A listed file keeps the letter case of its extension.
    const auto it = FFiles.constFind(name);
    return it != FFiles.constEnd() ? it.value() : TBase::DetailFileName(BaseDir(), name);
}

// Brings the dialog to a fresh state for each Execute: layout first, then an empty grid, then the
// list, and the preselection last because it needs the loaded rows.
void TfrmOpenDetailDialog::FormShow() {
    if (FIniFile && FIniFile->SectionExists(Section)) {
        FormMethods::LoadColWidth(FIniFile, ASG, Section, 45);
    } else {
        // The designed widths are the least; a longer name or header widens its column.
        for (int c = 0; c < ASG->ColCount(); ++c)
            if (ASG->ColWidths(c) > 0)
                ASG->SetColAutoWidth(c, ASG->ColWidths(c));
    }
    FormMethods::LoadFormPosition(FIniFile, this, Section);
    bnFilterClearRight->setVisible(false);
    // Signals are blocked so that clearing the text does not run edFilterChange over the rows of
    // an earlier list.
    edFilter->blockSignals(true);
    edFilter->clear();
    edFilter->blockSignals(false);
    ASG->SetFilterActive(false);
    ASG->SetRowCount(1);
    FFiles.clear();
    // The rows are gone, so the remembered position of the comment button is dropped with them.
    FButtonRow = -1;
    // A failed load is reported and the dialog still opens, with the rows that were added before
    // the failure.
    Guard([this] { LoadDetailList(); });
    Renumber();
    for (int r = 1; r < ASG->RowCount(); ++r) {
        // Check boxes serve the choice of several details. An import goes into one detail, so in
        // that mode there are none.
        if (!FLoadNewDetail)
            ASG->AddCheckBox(colNN, r, false);
    }
    if (!FPreselection.isEmpty()) {
        // The first name becomes the current row, and boxes are ticked only for two or more names.
        // With {"A", "B"}, A is current and both are ticked; with {"A"} nothing is ticked and the
        // selection falls back to the current row.
        for (int r = 1; r < ASG->RowCount(); ++r) {
            const QString name = ASG->Cells(colName, r);
            if (name.compare(FPreselection.first(), Qt::CaseInsensitive) == 0)
                ASG->SetCurrentCell(colName, r);
            if (!FLoadNewDetail && FPreselection.size() > 1) {
                for (const QString &p : FPreselection)
                    if (p.compare(name, Qt::CaseInsensitive) == 0)
                        ASG->SetCheckBoxState(colNN, r, true);
            }
        }
    }
    // A row below 1 is the header or none, so the first detail becomes current when the
    // preselection matched nothing.
    if (ASG->Row() < 1 && ASG->RowCount() > 1)
        ASG->SetCurrentCell(colName, 1);
    // The chosen row is brought into sight, the numbers and check boxes kept in sight.
    ASG->horizontalScrollBar()->setValue(0);
    UpdateButtons();
    edFilter->setFocus();
}

// In server mode the rows come from the table names. Otherwise the files in the folder decide what
// is listed, and the registry only adds period, counts and comment, so a file without a registry
// row still appears.
void TfrmOpenDetailDialog::LoadDetailList() {
    if (ServerMode()) {
        // The details are the tables of the registry's database.
        for (const QString &name : Storage::TServerDetails::Names(Reestr()))
            AddDetailToList(name);
        return;
    }
    QDir dir(BaseDir());
    const QString ext = TBase::DetailFileExt();
    // QDir matches name filters without regard to case by default, so an extension in capitals is
    // found too; FFiles therefore keeps the real path.
    const QStringList files =
        dir.entryList({QLatin1Char('*') + ext}, QDir::Files | QDir::Readable, QDir::Name);
    if (files.isEmpty())
        return;
    TfrmDM *dm = TfrmOpenDetailDialog_DM(FDM);
    // A load stopped between its rows and its catalogue row left the row missing or stale.
    for (const QString &file : files)
        Storage::TDetailCatalogue::Repair(dm->ADOConnectionReestr, dir.filePath(file),
                                          file.left(file.size() - ext.size()));
    Platform::TADOQuery q(dm->ADOConnectionReestr);
    q.SetCursorLocation(Platform::TCursorLocation::clUseClient);
    q.SetSQL(QStringLiteral("select * from reestr_DetInfo"));
    q.Open();
    struct TRow {
        QString Begin, End, Comment;
        int Phones = 0, Calls = 0;
    };
    QHash<QString, TRow> rows;
    while (!q.Eof()) {
        TRow r;
        r.Begin = q.FieldByName(QStringLiteral("PeriodBegin")).AsString();
        r.End = q.FieldByName(QStringLiteral("PeriodEnd")).AsString();
        r.Phones = q.FieldByName(QStringLiteral("PhonesCount")).AsInteger();
        r.Calls = q.FieldByName(QStringLiteral("CallsCount")).AsInteger();
        r.Comment = q.FieldByName(QStringLiteral("Comments")).AsString();
        // Keys are in lower case so that a file finds its row whatever the letter case. Of rows
        // whose names differ only in case, the first one read is kept.
        const QString key = q.FieldByName(QStringLiteral("DetName")).AsString().toLower();
        if (!rows.contains(key))
            rows.insert(key, r);
        q.Next();
    }
    const QString registry = QFileInfo(TBase::ReestrFileName(BaseDir())).fileName();
    ASG->BeginUpdate();
    for (const QString &file : files) {
        // The registry lives in the same folder as the details and must not be offered as one of
        // them.
        if (!file.endsWith(ext, Qt::CaseInsensitive) || file == registry)
            continue;
        // Cuts the extension by its length: with ".sqlite", "May.sqlite" loses 7 characters and
        // becomes "May".
        const QString name = file.left(file.size() - ext.size());
        FFiles.insert(name, dir.filePath(file));
        const int row = ASG->RowCount();
        ASG->SetRowCount(row + 1);
        ASG->SetCells(colName, row, name);
        const auto it = rows.constFind(name.toLower());
        if (it == rows.constEnd()) {
            // The dash matters beyond display: bnSelectClick takes an empty period as the mark of
            // a detail created in this dialog.
            ASG->SetCells(colPeriod, row, QStringLiteral("-"));
            continue;
        }
        ASG->SetCells(colPeriod, row,
                      PeriodDay(it->Begin) + QStringLiteral(" ... ") + PeriodDay(it->End));
        ASG->SetCells(colPhones, row, GridCells::IntToCell(it->Phones));
        ASG->SetCells(colCalls, row, GridCells::IntToCell(it->Calls));
        ASG->SetCells(colComment, row, it->Comment);
    }
    ASG->EndUpdate();
}

// Adds one row and looks up its details with a query of its own. A suffix is cut off, so
// "May.sqlite" is listed and looked up as "May". A name without a registry row shows a dash for
// its period.
void TfrmOpenDetailDialog::AddDetailToList(const QString &DetName) {
    QString name = DetName;
    const QFileInfo fi(name);
    if (!fi.suffix().isEmpty())
        name = fi.completeBaseName();
    const int row = ASG->RowCount();
    ASG->SetRowCount(row + 1);
    ASG->SetCells(colName, row, name);
    QString period = QStringLiteral("-");
    {
        Platform::TADOQuery q(TfrmOpenDetailDialog_DM(FDM)->ADOConnectionReestr);
        q.SetSQL(QStringLiteral("select PeriodBegin, PeriodEnd, PhonesCount, CallsCount, "
                                "Comments from reestr_DetInfo where DetName=?"));
        q.AddParameter(name);
        q.Open();
        if (!q.Eof()) {
            period = PeriodDay(q.Fields(0).AsString()) + QStringLiteral(" ... ") +
                     PeriodDay(q.Fields(1).AsString());
            ASG->SetCells(colPhones, row, GridCells::IntToCell(q.Fields(2).AsInteger()));
            ASG->SetCells(colCalls, row, GridCells::IntToCell(q.Fields(3).AsInteger()));
            ASG->SetCells(colComment, row, q.Fields(4).AsString());
        }
    }
    ASG->SetCells(colPeriod, row, period);
    if (!FLoadNewDetail)
        ASG->AddCheckBox(colNN, row, false);
    Renumber();
}

void TfrmOpenDetailDialog::Renumber() {
    ASG->AutoNumberCol(colNN);
}

// Gives the row that an action may work on. It is false for an empty grid, for the header and for
// a row hidden by the filter; row is set in those cases too, so callers must check the result
// first.
bool TfrmOpenDetailDialog::CurrentDataRow(int &row) const {
    row = ASG->Row();
    return ASG->RowCount() > 1 && ASG->IsDataRow(row) && !ASG->IsHiddenRow(row);
}

void TfrmOpenDetailDialog::UpdateButtons() {
    int row;
    const bool current = CurrentDataRow(row);
    bnSelect->setEnabled(current);
    bnRename->setEnabled(current);
    bnDelete->setEnabled(current);
    // New details can be created only when the dialog picks the target of an import.
    bnCreate->setEnabled(FLoadNewDetail);
}

// Keeps at most one edit button in the grid, in the comment cell while that cell is current.
// FButtonRow holds its row, or -1 for none; the old button is removed before a new one is added.
void TfrmOpenDetailDialog::CurrentCellChanged(int col, int row) {
    if (FButtonRow >= 0 && (FButtonRow != row || col != colComment)) {
        // The list may have become shorter since the button was placed, so the remembered row is
        // checked against the row count.
        if (FButtonRow < ASG->RowCount())
            ASG->RemoveButton(colComment, FButtonRow);
        FButtonRow = -1;
    }
    if (col == colComment && ASG->IsDataRow(row) && FButtonRow != row) {
        try {
            ASG->AddBitmapButton(colComment, row, 20, 20,
                                 CommonMethods::GetBmpFromResource(QStringLiteral("small_key")));
        } catch (const std::exception &) {
            // When the picture cannot be loaded, a button with a text takes its place, so the
            // comment can still be edited.
            ASG->AddButton(colComment, row, 20, 20, QStringLiteral("…"));
        }
        FButtonRow = row;
    }
    UpdateButtons();
}

// Hides rows instead of removing them, so ticks and cell texts survive a change of the filter. A
// row stays when its name or its comment contains the text, without regard to case.
void TfrmOpenDetailDialog::edFilterChange() {
    const QString text = edFilter->text();
    bnFilterClearRight->setVisible(!text.isEmpty());
    ASG->BeginUpdate();
    for (int r = 1; r < ASG->RowCount(); ++r) {
        const bool shown = text.isEmpty() ||
                           ASG->Cells(colName, r).contains(text, Qt::CaseInsensitive) ||
                           ASG->Cells(colComment, r).contains(text, Qt::CaseInsensitive);
        if (shown)
            ASG->UnHideRow(r);
        else
            ASG->HideRow(r);
    }
    ASG->EndUpdate();
    Renumber();
    int row;
    // When the filter hid the current row, the first visible one becomes current. If none is left,
    // UpdateButtons disables the row actions.
    if (!CurrentDataRow(row)) {
        for (int r = 1; r < ASG->RowCount(); ++r)
            if (!ASG->IsHiddenRow(r)) {
                ASG->SetCurrentCell(colName, r);
                break;
            }
    }
    UpdateButtons();
}

// An import yields one target and may ask first what to do with existing data. Otherwise the
// ticked rows are the result. The dialog is accepted at the very end, so a cancelled question or a
// failed step keeps it open.
void TfrmOpenDetailDialog::bnSelectClick() {
    int row;
    if (!CurrentDataRow(row))
        return;
    const QString name = ASG->Cells(colName, row);
    if (FLoadNewDetail) {
        // Tells the caller how the target came about; Recreated replaces this value below once the
        // old data has been dropped.
        FChosenDetail = FCreated.contains(name) ? TChosenDetail::Created : TChosenDetail::Listed;
        // Listed details have a period text, at least a dash, so the question comes up for them.
        // One created in this dialog has an empty period and is taken without asking.
        if (!ASG->Cells(colPeriod, row).isEmpty()) {
            switch (TfrmDetailExistsMessage::Ask(this)) {
            case TfrmDetailExistsMessage::mrRecreate:
                RecreateDetailStorage(name);
                FChosenDetail = TChosenDetail::Recreated;
                break;
            case TfrmDetailExistsMessage::mrAppend:
                break;
            default:
                return;
            }
        }
        FDetailNames = {name};
    } else {
        FDetailNames.clear();
        // The loop goes over hidden rows as well, so a box ticked before filtering still counts.
        for (int r = 1; r < ASG->RowCount(); ++r)
            if (ASG->HasCheckBox(colNN, r) && ASG->GetCheckBoxState(colNN, r))
                FDetailNames << ASG->Cells(colName, r);
        // With nothing ticked, the current row alone is the choice.
        if (FDetailNames.isEmpty())
            FDetailNames << name;
    }
    accept();
}

bool TfrmOpenDetailDialog::HasBadNameChars(const QString &name) {
    // This is a set of single characters, not a pattern: "a.b" is refused for its dot, which
    // AddDetailToList would take as the start of a suffix.
    static const QString bad = QStringLiteral("[.]\"'*:\\/");
    for (const QChar c : name)
        if (bad.contains(c))
            return true;
    return false;
}

// The limit is in bytes of the encoded file name, not in characters. With the extension ".sqlite"
// the longest ending takes 24 bytes, so a NameMax of 255 would leave 231 for the name. A longer
// temporary ending must be reflected here.
int TfrmOpenDetailDialog::MaxNameBytes() {
    // The longest file a detail's name goes into: a recreated detail is built as
    // "<name>.sqlite.new.part", beside which SQLite keeps its "-journal".
    const QString longest = TBase::DetailFileExt() + QStringLiteral(".new.part-journal");
    return NameMax - int(QFile::encodeName(longest).size());
}

// The second number is half the first because a Russian letter takes 2 bytes in UTF-8: a limit of
// 231 bytes is shown as about 115 letters.
QString TfrmOpenDetailDialog::LongNameMessage() {
    return QStringLiteral("Название детализации слишком длинное: в имени файла оно может занимать "
                          "не более %1 байт (примерно %2 русских букв)")
        .arg(MaxNameBytes())
        .arg(MaxNameBytes() / 2);
}

QString TfrmOpenDetailDialog::ServerLongNameMessage() {
    return QStringLiteral("Название детализации слишком длинное для сервера базы данных: оно может "
                          "занимать не более %1 байт (русская буква занимает 2 байта, латинская "
                          "буква или цифра - 1 байт)")
        .arg(TBase::MaxServerNameBytes);
}

// The characters named here repeat the set in HasBadNameChars, so the two have to be changed
// together.
QString TfrmOpenDetailDialog::BadNameMessage() {
    return QStringLiteral("Название детализации не должно содержать следующийх символов: [ . ] \" "
                          "' * : \\ /");
}

// In a folder the registry's own name is taken, in whatever letter case, because a detail of that
// name would share its file. On the server the storage class decides.
bool TfrmOpenDetailDialog::IsReservedName(const QString &name) const {
    if (ServerMode())
        return Storage::TServerDetails::IsReservedName(name);
    const QString registry = QFileInfo(TBase::ReestrFileName(BaseDir())).completeBaseName();
    return name.compare(registry, Qt::CaseInsensitive) == 0;
}

QString TfrmOpenDetailDialog::ReservedNameMessage(const QString &name) {
    return QStringLiteral("Название \"%1\" занято служебными данными программы, выберите другое "
                          "название детализации")
        .arg(name);
}

// Looks through hidden rows too and ignores case, so "may" collides with a listed "May".
bool TfrmOpenDetailDialog::NameListed(const QString &name) const {
    for (int r = 1; r < ASG->RowCount(); ++r)
        if (ASG->Cells(colName, r).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Checks characters, length, reserved names and duplicates in this order and shows a message for
// the first failure only. Callers trim the name and turn an empty one away beforehand.
bool TfrmOpenDetailDialog::AcceptName(QString &name, const QString &errorCaption) {
    if (HasBadNameChars(name) || !TBase::IsValidDetailName(name)) {
        Platform::Dialogs::MessageBox(BadNameMessage(), errorCaption, Platform::MsgIcon::Error,
                                      Platform::MsgButtons::Ok, this);
        return false;
    }
    // A server's table name is shorter than a file's.
    if (ServerMode() ? !TBase::IsValidServerDetailName(name)
                     : QFile::encodeName(name).size() > MaxNameBytes()) {
        Platform::Dialogs::MessageBox(ServerMode() ? ServerLongNameMessage() : LongNameMessage(),
                                      errorCaption, Platform::MsgIcon::Error,
                                      Platform::MsgButtons::Ok, this);
        return false;
    }
    if (IsReservedName(name)) {
        Platform::Dialogs::MessageBox(ReservedNameMessage(name), errorCaption,
                                      Platform::MsgIcon::Error, Platform::MsgButtons::Ok, this);
        return false;
    }
    if (NameListed(name)) {
        Platform::Dialogs::MessageBox(QStringLiteral("Такая детализация уже существует!"),
                                      QStringLiteral("Ошибка"), Platform::MsgIcon::Error,
                                      Platform::MsgButtons::Ok, this);
        return false;
    }
    return true;
}

void TfrmOpenDetailDialog::bnCreateClick() {
    // Its destructor runs on each way out, an early return or an exception included, so the
    // buttons are refreshed and the focus goes to "select" in any case.
    struct TAfter {
        TfrmOpenDetailDialog *d;
        ~TAfter() {
            d->UpdateButtons();
            d->bnSelect->setFocus();
        }
    } after{this};
    Platform::InputRequest in;
    in.parent = this;
    in.caption = QStringLiteral("Создание новой детализации");
    in.prompt = QStringLiteral("Введите название новой детализации");
    const std::optional<QString> answer = Platform::Dialogs::Input(in);
    if (!answer)
        return;
    QString name = answer->trimmed();
    if (name.isEmpty() || !AcceptName(name, QStringLiteral("Ошибка создания детализации")))
        return;
    // The storage comes first: if it throws, no row appears for a detail that does not exist.
    CreateDetailStorage(name);
    FCreated << name;
    const int row = ASG->RowCount();
    ASG->SetRowCount(row + 1);
    // The period cell is left empty on purpose of the later choice: bnSelectClick then skips its
    // question for this detail.
    ASG->SetCells(colName, row, name);
    if (!FLoadNewDetail)
        ASG->AddCheckBox(colNN, row, false);
    Renumber();
    ASG->SetCurrentCell(colName, row);
}

void TfrmOpenDetailDialog::bnRenameClick() {
    int row;
    if (!CurrentDataRow(row))
        return;
    const QString oldName = ASG->Cells(colName, row);
    Platform::InputRequest in;
    in.parent = this;
    in.caption = QStringLiteral("Переименование детализации");
    in.prompt = QStringLiteral("Введите новое название детализации");
    in.value = oldName;
    const std::optional<QString> answer = Platform::Dialogs::Input(in);
    if (!answer)
        return;
    QString name = answer->trimmed();
    if (name.isEmpty() || !AcceptName(name, QStringLiteral("Ошибка переименования детализации")))
        return;
    // A failure here leaves the method before the grid and the lists have changed.
    RenameDetailStorage(oldName, name);
    // The old path is dropped without adding a new one; FileOf then builds the path from the new
    // name.
    FFiles.remove(oldName);
    // removeAll returns the number of removed entries, so the new name counts as created only if
    // the old one did.
    if (FCreated.removeAll(oldName))
        FCreated << name;
    ASG->SetCells(colName, row, name);
    UpdateButtons();
}

void TfrmOpenDetailDialog::bnDeleteClick() {
    int row;
    if (!CurrentDataRow(row))
        return;
    const QString name = ASG->Cells(colName, row);
    if (Platform::Dialogs::MessageBox(QStringLiteral("Удалить детализацию \"%1\"?").arg(name),
                                      QStringLiteral("Удаление детализации"),
                                      Platform::MsgIcon::Question, Platform::MsgButtons::YesNo,
                                      this) != Platform::MsgResult::Yes)
        return;
    // If the file or table cannot be deleted, this throws, and both the grid row and the registry
    // row stay.
    DeleteDetailStorage(name);
    FFiles.remove(name);
    FCreated.removeAll(name);
    // The button goes before the row does, because FButtonRow is a plain index and the rows below
    // move up.
    if (FButtonRow >= 0) {
        ASG->RemoveButton(colComment, FButtonRow);
        FButtonRow = -1;
    }
    ASG->RemoveRows(row, 1);
    // The row that moved up becomes current, or the last one if the end was deleted. With a header
    // and 3 details, deleting row 3 leaves a row count of 3, so row 2 is chosen.
    if (ASG->RowCount() > 1)
        ASG->SetCurrentCell(colName, row < ASG->RowCount() ? row : ASG->RowCount() - 1);
    Renumber();
    TfrmOpenDetailDialog_DM(FDM)->ADOConnectionReestr->Execute(
        QStringLiteral("delete from reestr_DetInfo where DetName=?"), {name});
    UpdateButtons();
}

void TfrmOpenDetailDialog::EditComment() {
    int row;
    if (!CurrentDataRow(row))
        return;
    Platform::InputRequest in;
    in.parent = this;
    in.caption = QStringLiteral("Редактор");
    in.prompt = QStringLiteral("Введите описание детализации");
    in.value = ASG->Cells(colComment, row);
    const std::optional<QString> answer = Platform::Dialogs::Input(in);
    // No answer means cancel and changes nothing, whereas an empty answer is a valid one and
    // clears the comment.
    if (!answer)
        return;
    ASG->SetCells(colComment, row, *answer);
    TfrmOpenDetailDialog_DM(FDM)->ADOConnectionReestr->Execute(
        QStringLiteral("update reestr_DetInfo SET Comments=? where DetName=?"),
        {*answer, ASG->Cells(colName, row)});
}

void TfrmOpenDetailDialog::CreateDetailStorage(const QString &name) {
    if (ServerMode()) {
        Storage::TServerDetails::Create(Reestr(), name);
        return;
    }
    TBase::CheckDetailName(name);
    Storage::TSchema::CreateDetailDatabase(FileOf(name));
}

void TfrmOpenDetailDialog::DeleteDetailStorage(const QString &name) {
    // The connection may have this very detail open, so it is closed before the file or table is
    // removed.
    TfrmOpenDetailDialog_DM(FDM)->ADOConnectionDetail->Close();
    if (ServerMode()) {
        Storage::TServerDetails::Drop(Reestr(), name);
        return;
    }
    const QString file = FileOf(name);
    // A file that is already gone is no error; only a failed removal is.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw TxException(QStringLiteral("Не удается удалить детализацию!"),
                          {QStringLiteral("{D8D8214B-578C-4986-8561-75C999DD41CA}")});
    // A journal left behind could later be applied to a new database of the same name.
    RemoveSideFiles(file);
}

// Removes the storage and the registry row without a question. The grid and FFiles are left alone,
// unlike in bnDeleteClick.
void TfrmOpenDetailDialog::RemoveDetail(const QString &name) {
    DeleteDetailStorage(name);
    TfrmOpenDetailDialog_DM(FDM)->ADOConnectionReestr->Execute(
        QStringLiteral("delete from reestr_DetInfo where DetName=?"), {name});
}

// In a folder, the registry update and the file rename are tied together by a transaction: the row
// is changed first, then the file, and the commit comes last. The steps are arranged so that each
// failure undoes what went before.
void TfrmOpenDetailDialog::RenameDetailStorage(const QString &oldName, const QString &newName) {
    TfrmDM *dm = TfrmOpenDetailDialog_DM(FDM);
    dm->ADOConnectionDetail->Close();
    if (ServerMode()) {
        // The table and its catalogue row are renamed together.
        Storage::TServerDetails::Rename(Reestr(), oldName, newName);
        return;
    }
    TBase::CheckDetailName(newName);
    Platform::TADOConnection *reestr = dm->ADOConnectionReestr;
    const QString from = FileOf(oldName), to = FileOf(newName);
    // The catalogue row moves with the file: both or neither.
    reestr->BeginTrans();
    try {
        reestr->Execute(QStringLiteral("update reestr_DetInfo set DetName=? where DetName=?"),
                        {newName, oldName});
        // An existing target is refused, so another detail is not overwritten. The exception leads
        // to the rollback below.
        if (QFileInfo::exists(to) || !QFile::rename(from, to))
            throw TxException(QStringLiteral("Не удается переименовать детализацию"),
                              {QStringLiteral("{37A7FD4C-5389-4FC4-B206-8B10511F1BE4}")});
    } catch (...) {
        reestr->RollbackTrans();
        throw;
    }
    try {
        reestr->CommitTrans();
    } catch (...) {
        // The file has already moved when the commit fails, so it gets its old name back to match
        // the unchanged registry row.
        QFile::rename(to, from);
        throw;
    }
}

void TfrmOpenDetailDialog::RecreateDetailStorage(const QString &name) {
    TfrmOpenDetailDialog_DM(FDM)->ADOConnectionDetail->Close();
    if (ServerMode()) {
        Storage::TServerDetails::Recreate(Reestr(), name);
        return;
    }
    // The new empty detail is built beside the old one and replaces it in one step, so the
    // old data stays until the new file is complete.
    const QString file = FileOf(name);
    const QString fresh = file + QStringLiteral(".new");
    // Clears what an interrupted earlier attempt may have left under this name.
    QFile::remove(fresh);
    Storage::TSchema::CreateDetailDatabase(fresh);
    // std::rename is used because on POSIX systems it replaces an existing target in one step,
    // while QFile::rename refuses one.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(file).constData()) !=
        0) {
        // The old file is still in place here, so only the unused new one is removed.
        QFile::remove(fresh);
        throw TxException(QStringLiteral("Не удается удалить детализацию!"),
                          {QStringLiteral("{D8D8214B-578C-4986-8561-75C999DD41CA}")});
    }
    // A journal of the old file must not be played into the new one.
    RemoveSideFiles(file);
}

// Runs a step and reports an exception derived from std::exception. The rest of the failed step is
// skipped and the dialog stays open.
void TfrmOpenDetailDialog::Guard(const std::function<void()> &step) {
    try {
        step();
    } catch (const std::exception &e) {
        TxException::ApplicationException(this, e);
    }
}

void TfrmOpenDetailDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter selects, whether it comes from the filter field or the grid, and does not reach
        // QDialog's own handling. Other keys, such as Escape, do.
        Guard([this] { bnSelectClick(); });
        return;
    }
    if (event->key() == Qt::Key_F && (event->modifiers() & Qt::ControlModifier)) {
        edFilter->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmOpenDetailDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edFilter && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        // Down in the filter field moves the focus to the list, so the user can type and then pick
        // without the mouse. The key itself is consumed.
        ASG->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Korimo::Forms::OpenDetail
