/*
 * Modal dialogs that let the user choose departments, phones or call types from a grid filled from
 * the database. The base class owns the grid, the buttons and the dialog's run; a derived class
 * supplies the columns and a Fill that appends the rows. QueryList and QueryName call Prepare,
 * which empties the grid, runs Fill and restores the saved geometry, then show the dialog and read
 * the choice back from column 1. Row 0 holds the headers and column 0 the row number, with a check
 * box when several names may be chosen. FMultiple selects between check boxes and the current row,
 * and a Fill that sets FRefused makes QueryList give up before anything is shown.
 */
#include "shell/filterpickers.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/gridcells.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/outsidetext.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace Korimo::Forms::Lists {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Common::GridCells;
using Classes::Exceptions::TxException;
using DataModules::DatBaseConnections::TfrmDM;

namespace {
// Bound to phone_type in both registry queries, so the department counts and the employee lookup
// draw on the same kind of rows.
const QString EmployeeType = QStringLiteral("S");
}

// The number of headers sets the number of columns, so a derived Fill must write its cells in the
// order of the headers it passed here. The grid starts with the header row alone.
TfrmGridPicker::TfrmGridPicker(QWidget *owner, const QString &caption, const QString &section,
                               const QStringList &headers, const TWindowContext &context)
    : QDialog(owner, Qt::Tool), FSection(section), FContext(context) {
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    resize(480, 420);
    ASG = new Platform::TAdvStringGrid(this);
    ASG->SetColCount(int(headers.size()));
    ASG->SetRowCount(1);
    ASG->SetFixedRows(1);
    ASG->SetFixedCols(1);
    for (int c = 0; c < headers.size(); ++c)
        ASG->SetCells(c, 0, headers[c]);
    // Row numbers have to compare as numbers: as text, 10 would come before 2.
    ASG->SetSortStyle(0, Platform::ssNumeric);
    bnSelect = new QPushButton(QStringLiteral("Выбрать"), this);
    bnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    FormMethods::SetObjectNames({
        {ASG, "ASG"},
        {bnSelect, "bnSelect"},
        {bnCancel, "bnCancel"},
    });
    // With autoDefault on, a focused button takes Enter for itself, so Enter on the cancel button
    // would cancel. Off, the key reaches keyPressEvent, which confirms.
    bnSelect->setAutoDefault(false);
    bnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnSelect);
    buttons->addWidget(bnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ASG, 1);
    layout->addLayout(buttons);
    connect(bnSelect, &QPushButton::clicked, this, [this] { bnSelectClick(); });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ASG, &Platform::TAdvStringGrid::CheckBoxClick, this,
            [this](int, int, bool) { UpdateSelectEnabled(); });
    // A double click chooses in single mode only; with check boxes the choice is the set of marks,
    // not the row under the mouse. The row test keeps a double click on the header from closing
    // the dialog.
    connect(ASG, &Platform::TAdvStringGrid::DblClickCell, this, [this](int, int row) {
        if (!FMultiple && ASG->IsDataRow(row))
            bnSelectClick();
    });
    // A click on the column already sorted ascending turns it to descending; in every other case
    // the sort is ascending. Three clicks on a fresh column thus give ascending, descending,
    // ascending.
    connect(ASG->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        const bool same = ASG->SortColumn() == col;
        ASG->SortByColumn(col, same && ASG->SortDirection() == Platform::TSortDirection::sdAscending
                                   ? Platform::TSortDirection::sdDescending
                                   : Platform::TSortDirection::sdAscending);
    });
}

// Position and widths are kept after a cancel too, since saving hangs on destruction and not on
// the result. The grid is a child widget and is still alive in this body; Qt deletes the children
// later, in the base destructor.
TfrmGridPicker::~TfrmGridPicker() {
    FormMethods::SaveFormPosition(FContext.IniFile, this, FSection);
    FormMethods::SaveColWidth(FContext.IniFile, ASG, FSection);
}

// Gives Fill and the rename a clear error in place of a null pointer when there is no connection
// module.
TfrmDM *TfrmGridPicker::DM() const {
    if (!FContext.DM)
        throw TxException(QStringLiteral("Модуль соединений с базами данных не создан"),
                          {QStringLiteral("{6E0B3C52-91D4-4F7A-8E25-3A9C1D7B0F64}")});
    return FContext.DM;
}

// The old row count is both the index of the new row and its number: with only the header the
// count is 1, so the first data row is row 1 and shows "1".
int TfrmGridPicker::AppendRow() {
    const int row = ASG->RowCount();
    ASG->SetRowCount(row + 1);
    ASG->SetCells(0, row, QString::number(row));
    return row;
}

// The order matters: FRefused is cleared before Fill, which may set it, and the old rows are
// dropped so that a second call does not append to the first list. Check boxes come after Fill
// because they are added to the rows that exist by then.
void TfrmGridPicker::Prepare(bool multiple) {
    FMultiple = multiple;
    FRefused = false;
    ASG->SetRowCount(1);
    Fill();
    if (multiple) {
        // In multiple mode the current row is painted like the others, so that it is not taken for
        // a chosen one.
        QPalette p = ASG->palette();
        p.setColor(QPalette::Highlight, p.color(QPalette::Base));
        p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
        ASG->setPalette(p);
        for (int r = 1; r < ASG->RowCount(); ++r)
            ASG->AddCheckBox(0, r, false);
    }
    FormMethods::LoadFormPosition(FContext.IniFile, this, FSection);
    FormMethods::LoadColWidth(FContext.IniFile, ASG, FSection, 45);
}

int TfrmGridPicker::Run() {
    return Platform::Dialogs::Exec(*this);
}

// Names come in the present order of the grid's rows. A row without a check box is skipped, so in
// single mode the result is empty.
QStringList TfrmGridPicker::CheckedNames() const {
    QStringList names;
    for (int r = 1; r < ASG->RowCount(); ++r)
        if (ASG->HasCheckBox(0, r) && ASG->GetCheckBoxState(0, r))
            names << ASG->Cells(1, r);
    return names;
}

// Marks the first row whose name matches exactly, case included. Returns false and changes nothing
// when there is no such row.
bool TfrmGridPicker::CheckName(const QString &name, bool state) {
    for (int r = 1; r < ASG->RowCount(); ++r)
        if (ASG->Cells(1, r) == name && ASG->HasCheckBox(0, r)) {
            ASG->SetCheckBoxState(0, r, state);
            UpdateSelectEnabled();
            return true;
        }
    return false;
}

void TfrmGridPicker::UpdateSelectEnabled() {
    if (FMultiple)
        bnSelect->setEnabled(!CheckedNames().isEmpty());
}

// List is in and out: the names to mark beforehand, then the names chosen. It stays as it was when
// Fill refuses or the user cancels.
bool TfrmGridPicker::QueryList(QStringList &List) {
    Prepare(true);
    if (FRefused)
        return false;
    // The result of CheckName is ignored, so a name the grid does not have is dropped on
    // acceptance: A, B, C with no row for B comes back as A, C.
    for (const QString &name : List)
        CheckName(name);
    // Needed for an empty List or one with no match: CheckName then never reaches its own update,
    // and the button would stay enabled with nothing checked.
    UpdateSelectEnabled();
    if (Run() != QDialog::Accepted)
        return false;
    // May be empty although the call returns true, because Enter accepts with nothing checked.
    List = CheckedNames();
    return true;
}

void TfrmGridPicker::bnSelectClick() {
    accept();
}

void TfrmGridPicker::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter confirms even while "Выбрать" is disabled.
        bnSelectClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- Departments -----------------------------------------------------------------------

namespace DepartmentsList {

TfrmDepList::TfrmDepList(QWidget *owner, const TWindowContext &context)
    : TfrmGridPicker(owner, QStringLiteral("Список подразделений"),
                     QStringLiteral("Department List Dialog"),
                     {QStringLiteral("NN"), QStringLiteral("Подразделение"),
                      QStringLiteral("Кол-во телефонов")},
                     context) {
    ASG->SetSortStyle(2, Platform::ssNumeric);
    bnAdd = new QPushButton(QStringLiteral("+"), this);
    bnAdd->setToolTip(QStringLiteral("Добавить"));
    bnEdit = new QPushButton(QStringLiteral("…"), this);
    bnEdit->setToolTip(QStringLiteral("Изменить название"));
    bnAdd->setAutoDefault(false);
    bnEdit->setAutoDefault(false);
    // Item 1 of the base layout is the button row, so this depends on the order in which the base
    // constructor fills its layout. Both buttons go in at index 0, the second pushing the first to
    // the right: bnAdd ends up leftmost.
    if (auto *buttons = qobject_cast<QBoxLayout *>(layout()->itemAt(1)->layout())) {
        buttons->insertWidget(0, bnEdit);
        buttons->insertWidget(0, bnAdd);
    }
    PopupMenu = new QMenu(this);
    FormMethods::SetObjectNames({
        {bnAdd, "bnAdd"},
        {bnEdit, "bnEdit"},
        {PopupMenu, "PopupMenu"},
    });
    // Going through click() runs the same handler as the button, including its error display.
    PopupMenu->addAction(QStringLiteral("Изменить название"), this, [this] { bnEdit->click(); });
    PopupMenu->addAction(QStringLiteral("Добавить"), this, [this] { bnAdd->click(); });
    PopupMenu->addSeparator();
    PopupMenu->addAction(QStringLiteral("Выбрать"), this, [this] { bnSelectClick(); });
    ASG->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ASG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu->popup(ASG->viewport()->mapToGlobal(pos)); });
    connect(bnAdd, &QPushButton::clicked, this, [this] { bnAddClick(); });
    // The rename writes to the database and can throw; an exception must not travel out of a slot
    // into Qt's event loop.
    connect(bnEdit, &QPushButton::clicked, this, [this] {
        try {
            bnEditClick();
        } catch (const std::exception &e) {
            TxException::ApplicationException(this, e);
        }
    });
    // Hidden until QueryName asks for them, so a run through QueryList alone shows neither.
    bnAdd->setVisible(false);
    bnEdit->setVisible(false);
}

// Phones without a department form a group of their own; its blank name is skipped, as it could
// not be told from no choice.
void TfrmDepList::Fill() {
    Platform::TADOQuery q(DM()->ADOConnectionReestr);
    q.SetSQL(QStringLiteral("select Department, count(PhoneNum) as cnt from reestr_Phones where "
                            "phone_type=? group by Department order by Department"));
    q.AddParameter(EmployeeType);
    q.Open();
    ASG->BeginUpdate();
    while (!q.Eof()) {
        const QString name = q.Fields(0).AsString().trimmed();
        if (!name.isEmpty()) {
            const int row = AppendRow();
            ASG->SetCells(1, row, name);
            ASG->SetCells(2, row, QString::number(q.Fields(1).AsInteger()));
        }
        q.Next();
    }
    ASG->EndUpdate();
}

// Value changes only on acceptance, but a rename made in the dialog is already in the database and
// stands after a cancel. FDepNamesChanged is reset here, so it tells about this run alone.
bool TfrmDepList::QueryName(QString &Value, bool ShowAddEdit) {
    bnAdd->setVisible(ShowAddEdit);
    bnEdit->setVisible(ShowAddEdit);
    Prepare(false);
    FDepNamesChanged = false;
    // Puts the cursor on the present value, ignoring case, so that confirming at once keeps that
    // department.
    for (int r = 1; r < ASG->RowCount(); ++r)
        if (ASG->Cells(1, r).compare(Value, Qt::CaseInsensitive) == 0) {
            ASG->SetCurrentCell(1, r);
            break;
        }
    FValue.clear();
    if (Run() != QDialog::Accepted)
        return false;
    Value = FValue;
    return true;
}

// The name is taken before accept, as QueryName reads FValue once the dialog has ended. With no
// data row current the value is empty and the dialog is still accepted.
void TfrmDepList::bnSelectClick() {
    const int row = ASG->Row();
    FValue = ASG->RowCount() > 1 && ASG->IsDataRow(row) ? ASG->Cells(1, row) : QString();
    accept();
}

// The new name goes into the grid only. Nothing is written here, so it lasts only if the caller
// stores the value it gets back.
void TfrmDepList::bnAddClick() {
    Platform::InputRequest in;
    in.parent = this;
    in.caption = QStringLiteral("Новое подразделение");
    in.prompt = QStringLiteral("Название нового подразделения");
    in.maxLength = 150;
    const std::optional<QString> answer = Platform::Dialogs::Input(in);
    if (!answer)
        return;
    // Cutting before trimming keeps both rules, at most 150 characters and no outer spaces. With
    // 149 letters, a space and more text, the cut leaves a trailing space and the trim gives 149
    // letters.
    const QString name = answer->left(150).trimmed();
    if (name.isEmpty())
        return;
    const int row = AppendRow();
    ASG->SetCells(1, row, name);
    // Prepare gave boxes only to the rows of that moment; without one here CheckedNames would pass
    // over the new row.
    if (FMultiple)
        ASG->AddCheckBox(0, row, false);
    ASG->AutoNumberCol(0);
    ASG->SetCurrentCell(1, row);
}

// Writes at once and for every registry row with the old name, whatever its phone_type. Renaming
// to a name already in use therefore merges the two departments in the table.
void TfrmDepList::bnEditClick() {
    const int row = ASG->Row();
    if (!ASG->IsDataRow(row) || ASG->RowCount() <= 1)
        return;
    const QString oldName = ASG->Cells(1, row);
    Platform::InputRequest in;
    in.parent = this;
    in.caption = QStringLiteral("Изменить название");
    in.prompt = QStringLiteral("Новое название подразделения");
    in.value = oldName;
    in.maxLength = 150;
    const std::optional<QString> answer = Platform::Dialogs::Input(in);
    if (!answer)
        return;
    const QString name = answer->left(150).trimmed();
    if (name.isEmpty() || name == oldName)
        return;
    // The database goes first: if the statement throws, the grid still shows the old name and
    // FDepNamesChanged is not set by this rename.
    DM()->ADOConnectionReestr->Execute(
        QStringLiteral("update reestr_Phones set Department=? where Department=?"),
        {name, oldName});
    ASG->SetCells(1, row, name);
    FDepNamesChanged = true;
}

} // namespace DepartmentsList

// ---- Phones ----------------------------------------------------------------------------

namespace PhonesInDetail {

TfrmPhonesInDetail::TfrmPhonesInDetail(QWidget *owner, const TWindowContext &context)
    : TfrmGridPicker(owner, QStringLiteral("Список телефонов"),
                     QStringLiteral("Phones List Dialog"),
                     {QStringLiteral("NN"), QStringLiteral("Телефон"), QStringLiteral("Сотрудник"),
                      QStringLiteral("Подразделение")},
                     context) {}

// The phones and their owners are read over two connections, so the join is done in memory: the
// registry goes into a hash by PhoneNum10, then each phone of the detail is looked up there. A
// phone the registry lacks is still listed, with the last two columns blank.
void TfrmPhonesInDetail::Fill() {
    struct TEmployee {
        QString Alias, Department;
    };
    QHash<QString, TEmployee> employees;
    {
        Platform::TADOQuery q(DM()->ADOConnectionReestr);
        q.SetSQL(QStringLiteral("select PhoneNum10, Alias, Department from reestr_Phones where "
                                "phone_type=? order by PhoneNum10"));
        q.AddParameter(EmployeeType);
        q.Open();
        while (!q.Eof()) {
            const QString key = q.Fields(0).AsString();
            // When a number occurs more than once, the first row read wins.
            if (!employees.contains(key))
                employees.insert(key, {q.Fields(1).AsString(), q.Fields(2).AsString()});
            q.Next();
        }
    }
    Platform::TADOQuery q(DM()->ADOConnectionDetail);
    // The first chosen detail: its table Detail, or its own table on the server.
    const QString table = FContext.Base ? FContext.Base->CurrentDetailTable() : QString();
    // A table name cannot be a query parameter, hence its place in the text.
    q.SetSQL(QStringLiteral("select distinct PhoneNum from %1 order by PhoneNum")
                 .arg(table.isEmpty() ? QStringLiteral("Detail") : table));
    q.Open();
    ASG->BeginUpdate();
    while (!q.Eof()) {
        const QString phone = q.Fields(0).AsString().trimmed();
        const int row = AppendRow();
        ASG->SetCells(1, row, phone);
        const auto it = employees.constFind(phone);
        if (it != employees.constEnd()) {
            ASG->SetCells(2, row, it->Alias);
            ASG->SetCells(3, row, it->Department);
        }
        q.Next();
    }
    ASG->EndUpdate();
}

} // namespace PhonesInDetail

// ---- Service types ---------------------------------------------------------------------

namespace ServicesList {

TfrmServTypesList::TfrmServTypesList(QWidget *owner, const TWindowContext &context)
    : TfrmGridPicker(owner, QStringLiteral("Типы вызовов в детализации"),
                     QStringLiteral("ServTypes List Dialog"),
                     {QStringLiteral("NN"), QStringLiteral("Сервис"),
                      QStringLiteral("Количество соединений"), QStringLiteral("Затраты")},
                     context),
      FBase(context.Base) {
    ASG->SetSortStyle(2, Platform::ssFinancial);
    ASG->SetSortStyle(3, Platform::ssFinancial);
}

// Without a base the list is simply empty; this is not a refusal, so the dialog still opens.
void TfrmServTypesList::Fill() {
    if (!FBase)
        return;
    Platform::TADOQuery q(DM()->ADOConnectionDetail);
    // In LIKE the underscore stands for any one character, and a null ServicePrep fails the
    // condition too. The arg call replaces %1 alone, since a percent sign without a digit after it
    // is no place marker.
    q.SetSQL(QStringLiteral("select Service, count(Service) as cnt, sum(Cost) as Cost from %1 "
                            "where not ServicePrep like '%_plata' group by Service order by "
                            "Service")
                 .arg(FBase->OneOrManyDetailTablesForSelect()));
    q.Open();
    ASG->BeginUpdate();
    while (!q.Eof()) {
        const QString service = q.Fields(0).AsString();
        Rtl::Currency cost;
        try {
            // Converted before AppendRow, so a sum that fails leaves no half-filled row.
            cost = SumOfCosts(q.Fields(2));
        } catch (const Rtl::EOverflow &) {
            // Nothing to choose from a list whose figures cannot be shown.
            ASG->EndUpdate();
            // QueryList tests this after Prepare and returns false without showing the dialog; the
            // rows added so far go at the next Prepare.
            FRefused = true;
            Platform::Dialogs::Error(MoneyRangeText(service), windowTitle(), this);
            return;
        }
        const int row = AppendRow();
        ASG->SetCells(1, row, service);
        ASG->SetCells(2, row, GridCells::IntToCell(q.Fields(1).AsInteger()));
        ASG->SetCells(3, row, GridCells::FloatToCell(cost));
        q.Next();
    }
    ASG->EndUpdate();
}

QString TfrmServTypesList::MoneyRangeText(const QString &Service) {
    return QStringLiteral("Затраты по типу вызовов \"%1\" вне диапазона денежных сумм: "
                          "список типов вызовов не может быть показан.")
        .arg(Rtl::OutsideText(Service));
}

// Turns the invalid operation into the overflow error, so Fill needs one handler for both. An
// overflow raised by the conversion itself passes through unchanged, as do other errors.
Rtl::Currency TfrmServTypesList::SumOfCosts(const Platform::TField &sum) {
    // The database sums in floating point; a sum past the money range is the money error,
    // as the load and the summary give it.
    try {
        return sum.AsCurrency();
    } catch (const Rtl::EInvalidOp &) {
        throw Rtl::EOverflow(QStringLiteral("Floating point overflow"));
    }
}

} // namespace ServicesList

} // namespace Korimo::Forms::Lists
