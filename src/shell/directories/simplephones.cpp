/*
 * Shows one simple phone directory as a grid and edits it, where a change is written to the
 * database first and to the grid afterwards. FillTable picks the directory by its type and loads
 * its rows; adding, import and the settings keys then work on that remembered type, so it has to
 * run before them. Edits and deletions find their record by the phone number shown in the row. The
 * last current cell is remembered because it carries the edit button, which has to come off before
 * rows move. Commands from the buttons and the menu run through a wrapper that reports exceptions.
 */
#include "shell/directories/simplephones.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "platform/db/dberror.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"
#include "platform/rtl/format.h"
#include "shell/directories/directorygrid.h"
#include "shell/directories/phoneworkbooks.h"
#include "storage/datbaseconnections.h"

#include <QApplication>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace Korimo::Forms::SimplePhones {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Exceptions::TxException;
using Platform::Dialogs;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

namespace {

// The order must match the column list given to SetUpColumns in the constructor. Row 0 is the
// header, so record i of a loaded list stands in row i + 1.
enum { colNN, colPhone, colAlias, colComments, colCount };
// Holds the keys "Name_" and "Color_" followed by the phone type, so directories of different
// types keep separate settings.
const QString kCustomSection = QStringLiteral("Custom Phones Sparav");

// The colour as the settings file keeps it: 0x00BBGGRR.
int ColorToInt(const QColor &c) {
    // Pure red gives 255 and pure blue gives 255 << 16 = 16711680. Alpha is dropped.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace

TfrmSimplePhonesEditor::TfrmSimplePhonesEditor(QWidget *owner, const TWindowContext &context)
    : QWidget(owner), QueryColor([](QColor &color) {
          // The dialog returns an invalid colour when the user cancels. The caller's colour then
          // stays as it was, and false tells it to store nothing.
          const QColor chosen = QColorDialog::getColor(color);
          if (!chosen.isValid())
              return false;
          color = chosen;
          return true;
      }),
      FContext(context), FPhones(context.DM ? context.DM->ADOConnectionReestr : nullptr) {
    setWindowTitle(QStringLiteral("Редактор телефонов"));

    plTop = new QWidget(this);
    auto *top = new QHBoxLayout(plTop);
    top->addWidget(new QLabel(QStringLiteral("Справочник:"), plTop));
    stSpravName = new QLabel(plTop);
    QFont bold = stSpravName->font();
    bold.setBold(true);
    stSpravName->setFont(bold);
    stSpravName->setAutoFillBackground(true);
    QPalette pal = stSpravName->palette();
    pal.setColor(QPalette::Window, CommonMethods::IntToColor(15329769));
    pal.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    stSpravName->setPalette(pal);
    stSpravName->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse presses are caught in eventFilter.
    stSpravName->installEventFilter(this);
    bnSpravName = new QToolButton(plTop);
    bnSpravName->setText(QStringLiteral("..."));
    plSpravColor = new QPushButton(QStringLiteral("Цвет"), plTop);
    plSpravColor->setCursor(Qt::PointingHandCursor);
    top->addWidget(stSpravName, 1);
    top->addWidget(bnSpravName);
    top->addWidget(plSpravColor);
    // Stays hidden until ShowSpravPanel is called, so a directory without an editable name and
    // colour shows just the grid.
    plTop->hide();

    ASG = new Platform::TAdvStringGrid(this);
    DirectoryGrid::SetUpColumns(*ASG,
                                {{QStringLiteral("NN"), 35},
                                 {QStringLiteral("Номер телефона"), 115},
                                 {QStringLiteral("Ф.И.О. (Псевдоним)"), 163},
                                 {QStringLiteral("Комментарии"), 234}},
                                colComments);
    // Compared as text, row 10 would come before row 9.
    ASG->SetSortStyle(colNN, Platform::ssNumeric);

    const DirectoryGrid::TEditMenu menu = DirectoryGrid::CreateEditMenu(this);
    PopupMenu1 = menu.Menu;

    const DirectoryGrid::TSearchBar bar = DirectoryGrid::CreateSearchBar(this);
    QWidget *plSearch = bar.Panel;
    bnAdd = bar.Add;
    bnDel = bar.Del;
    edFind = bar.FindEdit;
    bnFind = bar.Find;
    bnExport = bar.Export;
    bnImport = bar.Import;
    FormMethods::SetObjectNames({
        {ASG, "ASG"},
        {plTop, "plTop"},
        {stSpravName, "stSpravName"},
        {bnSpravName, "bnSpravName"},
        {plSpravColor, "plSpravColor"},
        {PopupMenu1, "PopupMenu1"},
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plTop);
    layout->addWidget(ASG, 1);
    layout->addWidget(plSearch);

    // Turns a member function into a slot that runs inside Guarded. The inner lambda copies the
    // member pointer, because it is called long after the constructor has returned.
    auto guard = [this](void (TfrmSimplePhonesEditor::*h)()) {
        return [this, h] { Guarded([this, h] { (this->*h)(); }); };
    };
    DirectoryGrid::ConnectEditCommands(
        this, bar, menu,
        {guard(&TfrmSimplePhonesEditor::bnAddClick), guard(&TfrmSimplePhonesEditor::bnDelClick),
         [this] { Guarded([this] { ASGButtonClick(ASG->Col(), ASG->Row()); }); },
         guard(&TfrmSimplePhonesEditor::edFindChange), guard(&TfrmSimplePhonesEditor::bnFindClick),
         guard(&TfrmSimplePhonesEditor::bnExportClick),
         guard(&TfrmSimplePhonesEditor::bnImportClick)});
    connect(bnSpravName, &QToolButton::clicked, this,
            guard(&TfrmSimplePhonesEditor::bnSpravNameClick));
    connect(plSpravColor, &QPushButton::clicked, this,
            guard(&TfrmSimplePhonesEditor::plSpravColorClick));
    DirectoryGrid::ConnectGridEvents(this, ASG, PopupMenu1, [this](int col, int row) {
        Guarded([=, this] { ASGButtonClick(col, row); });
    });
    // A click on the header row sorts by that column.
    connect(ASG, &Platform::TAdvStringGrid::ClickCell, this, [this](int col, int row) {
        if (row != 0 || col < 0)
            return;
        // The remembered position is a row index, not a record. The button has to come off before
        // the sort, or it could end up on a cell that the stored position no longer names.
        if (FLastRow >= 1 && FLastRow < ASG->RowCount() && FLastCol >= 0 &&
            ASG->HasButton(FLastCol, FLastRow))
            ASG->RemoveButton(FLastCol, FLastRow);
        FLastRow = FLastCol = -1;
        // A second click on the column already sorted ascending turns it to descending; a third
        // click, or a click on another column, sorts ascending.
        const bool same = ASG->SortColumn() == col;
        ASG->SortByColumn(col, same && ASG->SortDirection() == Platform::TSortDirection::sdAscending
                                   ? Platform::TSortDirection::sdDescending
                                   : Platform::TSortDirection::sdAscending);
        // NN is the position on screen and not part of the record, so it is written again from 1
        // after the rows have moved.
        Renumber();
    });
    if (ASG->selectionModel())
        connect(ASG->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { CurrentCellChanged(ASG->Col(), ASG->Row()); });
    resize(600, 500);
}

// The grid can still be read here, because QWidget deletes its children after this body has run.
TfrmSimplePhonesEditor::~TfrmSimplePhonesEditor() {
    FormMethods::SaveFormPosition(FContext.IniFile, this, Section());
    FormMethods::SaveColWidth(FContext.IniFile, ASG, Section());
}

// Qt does not support exceptions thrown out of a slot through its event loop, so they stop here.
// The current exception has to be taken inside the catch block, where it is still the one being
// handled.
void TfrmSimplePhonesEditor::Guarded(const std::function<void()> &f) {
    try {
        f();
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

void TfrmSimplePhonesEditor::showEvent(QShowEvent *event) {
    // The saved position and widths are loaded on the first show alone; a later hide and show
    // keeps what the user has set since.
    if (!FShown) {
        FShown = true;
        FormMethods::LoadFormPosition(FContext.IniFile, this, Section());
        FormMethods::LoadColWidth(FContext.IniFile, ASG, Section(), 45);
    }
    QWidget::showEvent(event);
}

bool TfrmSimplePhonesEditor::eventFilter(QObject *watched, QEvent *event) {
    if (watched == stSpravName && event->type() == QEvent::MouseButtonPress) {
        Guarded([this] { bnSpravNameClick(); });
        // Returning true consumes the press, so the label does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmSimplePhonesEditor::Renumber() {
    for (int r = 1; r < ASG->RowCount(); ++r)
        ASG->SetCells(colNN, r, QString::number(r));
}

// Moves the edit button to the new current cell. The old position is checked against the row count
// because the grid may have shrunk since. The NN column gets no button but is still remembered,
// which is why HasButton is asked before removing.
void TfrmSimplePhonesEditor::CurrentCellChanged(int col, int row) {
    if (col == FLastCol && row == FLastRow)
        return;
    if (FLastRow >= 1 && FLastRow < ASG->RowCount() && FLastCol >= 0 &&
        ASG->HasButton(FLastCol, FLastRow))
        ASG->RemoveButton(FLastCol, FLastRow);
    if (row >= 1 && row < ASG->RowCount() && col >= 1) {
        // Built on the first call and not at program start, since a QPixmap needs a running GUI
        // application.
        static const QPixmap glyph = DirectoryGrid::KeyGlyph();
        ASG->AddBitmapButton(col, row, 20, 20, glyph, Qt::AlignRight | Qt::AlignVCenter);
    }
    FLastCol = col;
    FLastRow = row;
}

// Replaces the grid's contents with the directory of the given type and makes that type current
// for later commands. It also serves as the reload after an import.
void TfrmSimplePhonesEditor::FillTable(const QString &PhoneType) {
    show();
    FPhoneType = PhoneType;
    if (FLastRow >= 1 && FLastRow < ASG->RowCount() && FLastCol >= 0 &&
        ASG->HasButton(FLastCol, FLastRow))
        ASG->RemoveButton(FLastCol, FLastRow);
    FLastRow = FLastCol = -1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor gives the cursor back on leaving the function, also when reading the rows
    // throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // Read before the grid is touched, so an exception here leaves the earlier rows standing and
    // no update begun.
    const QList<Storage::TDirectoryRow> rows = FPhones.SimpleRows(PhoneType);
    ASG->BeginUpdate();
    // Going down to the header first discards the old rows. Three records then give a row count of
    // 4, with data in rows 1 to 3.
    ASG->SetRowCount(1);
    ASG->SetRowCount(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        ASG->SetCells(colPhone, i + 1, rows[i].PhoneNum);
        ASG->SetCells(colAlias, i + 1, rows[i].Alias);
        ASG->SetCells(colComments, i + 1, rows[i].Third);
    }
    ASG->EndUpdate();
    Renumber();
}

void TfrmSimplePhonesEditor::ShowSpravPanel(const QString &Name, const QColor &Color) {
    plTop->show();
    stSpravName->setText(Name);
    QPalette pal = plSpravColor->palette();
    pal.setColor(QPalette::Button, Color);
    plSpravColor->setPalette(pal);
    // The colour is kept as a property too, so that plSpravColorClick can start its dialog from it
    // without reading the palette.
    plSpravColor->setProperty("SpravColor", Color);
}

// Runs a statement that may collide with an existing number. Callers take false to mean that
// nothing was stored and leave the grid alone. The statement runs before this returns, so lambdas
// may capture the caller's locals by reference.
bool TfrmSimplePhonesEditor::RunStatement(const QString &phone,
                                          const std::function<void()> &statement) {
    return FormMethods::RunRefusingDuplicate(
        statement,
        Rtl::Format(QStringLiteral("Телефон %s(%s) уже существует в базе данных!"),
                    {phone, CommonMethods::PhoneNumTo10(phone)}),
        QStringLiteral("Ошибка добавления телефона"), this);
}

void TfrmSimplePhonesEditor::ASGButtonClick(int col, int row) {
    if (row < 1 || row >= ASG->RowCount() || col < colPhone || col > colComments)
        return;
    // The number before the edit identifies the record for both updates below, also when the
    // number itself is being changed.
    const QString phone = ASG->Cells(colPhone, row);
    Platform::InputRequest r;
    r.parent = this;
    r.caption = QStringLiteral("Редактор");
    r.value = ASG->Cells(col, row);
    if (col == colPhone) {
        r.prompt = QStringLiteral("Введите номер телефона");
        r.maxLength = 50;
    } else if (col == colAlias) {
        r.prompt = QStringLiteral("Введите Ф.И.О.(Псевдоним)");
        r.maxLength = 150;
    } else {
        r.prompt = QStringLiteral("Комментарии к телефону");
        r.maxLength = 255;
    }
    const std::optional<QString> v = Dialogs::Input(r);
    // Without a value the dialog was cancelled. An empty text is a value and goes on to the
    // update.
    if (!v)
        return;
    // Just the number can clash with another record, so the texts skip the duplicate handling. If
    // SetText throws, the cell below is not written and keeps its old text.
    bool done = true;
    if (col == colPhone)
        done = RunStatement(*v, [&] { FPhones.SetNumber(*v, phone); });
    else
        FPhones.SetText(col == colAlias ? QStringLiteral("Alias") : QStringLiteral("Comments"), *v,
                        phone);
    if (done)
        ASG->SetCells(col, row, *v);
}

void TfrmSimplePhonesEditor::bnAddClick() {
    Platform::InputRequest r;
    r.parent = this;
    r.caption = QStringLiteral("Номер телефона");
    r.prompt = QStringLiteral("Введите номер телефона");
    const std::optional<QString> v = Dialogs::Input(r);
    if (!v)
        return;
    const QString phone = v->trimmed();
    if (phone.isEmpty())
        return;
    const QString key = CommonMethods::PhoneNumTo10(phone);
    // The lookup uses the key made by PhoneNumTo10, not the text as typed. The number found may
    // belong to another directory, so the message names the one that holds it.
    if (const auto known = FPhones.FindKey(key)) {
        Dialogs::MessageBox(
            QStringLiteral("Такой телефон уже существует в справочнике \"") +
                CommonMethods::PhoneSpravName(known->PhoneType) + QStringLiteral("\"!"),
            QStringLiteral("Ошибка добавления телефона"), MsgIcon::Warning, MsgButtons::Ok, this);
        return;
    }
    // The insert can still meet a duplicate, for instance a number added by someone else after the
    // lookup. In that case no row is added.
    if (!RunStatement(phone, [&] { FPhones.Insert(key, phone, FPhoneType); }))
        return;
    // The old row count is the index of the new row: with 3 records it is 4, and the count becomes
    // 5. The row goes to the end whatever the current sorting.
    const int row = ASG->RowCount();
    ASG->SetRowCount(row + 1);
    ASG->SetCells(colPhone, row, phone);
    ASG->SetCells(colAlias, row, QString());
    ASG->SetCells(colComments, row, QString());
    ASG->SetCurrentCell(colPhone, row);
    Renumber();
}

void TfrmSimplePhonesEditor::bnDelClick() {
    const int row = ASG->Row();
    if (ASG->RowCount() < 2 || row < 1 || row >= ASG->RowCount())
        return;
    const QString phone = ASG->Cells(colPhone, row);
    if (Dialogs::MessageBox(Rtl::Format(QStringLiteral("Удалить телефон %s?"), {phone}),
                            QStringLiteral("Подтверждение"), MsgIcon::Question, MsgButtons::YesNo,
                            this) != MsgResult::Yes)
        return;
    // Deleted from the database first; if this throws, the row stays in the grid.
    FPhones.Delete(phone);
    if (ASG->HasButton(FLastCol, FLastRow))
        ASG->RemoveButton(FLastCol, FLastRow);
    // Forgotten before the row goes, because the next record takes over the same index and
    // CurrentCellChanged would take it for the cell it already knows.
    FLastRow = FLastCol = -1;
    ASG->RemoveRows(row, 1);
    // Selects the record that moved up, or the new last one. With 4 records, deleting row 4 leaves
    // a row count of 4, and min(4, 3) selects row 3. The column is at least 1, which keeps the
    // selection out of NN.
    if (ASG->RowCount() > 1)
        ASG->SetCurrentCell(qMax(1, ASG->Col()), qMin(row, ASG->RowCount() - 1));
    Renumber();
}

void TfrmSimplePhonesEditor::edFindChange() {
    DirectoryGrid::FindInGrid(ASG, edFind, true);
}

void TfrmSimplePhonesEditor::bnFindClick() {
    DirectoryGrid::FindInGrid(ASG, edFind, false);
}

void TfrmSimplePhonesEditor::bnSpravNameClick() {
    Platform::InputRequest r;
    r.parent = this;
    r.caption = QStringLiteral("Название");
    r.prompt = QStringLiteral("Введите новое название справочника");
    r.value = stSpravName->text();
    r.maxLength = 50;
    const std::optional<QString> v = Dialogs::Input(r);
    if (!v)
        return;
    const QString name = v->trimmed();
    stSpravName->setText(name);
    if (FContext.IniFile)
        FContext.IniFile->WriteString(kCustomSection, QStringLiteral("Name_") + FPhoneType, name);
    // Called after the name is written, so a handler that reads the settings finds the new one.
    if (OnSpravRenamed)
        OnSpravRenamed();
}

void TfrmSimplePhonesEditor::plSpravColorClick() {
    QColor color = plSpravColor->property("SpravColor").value<QColor>();
    // The colour is passed by reference and changed in place, so from here on it is the chosen
    // one.
    if (!QueryColor(color))
        return;
    QPalette pal = plSpravColor->palette();
    pal.setColor(QPalette::Button, color);
    plSpravColor->setPalette(pal);
    plSpravColor->setProperty("SpravColor", color);
    if (FContext.IniFile)
        FContext.IniFile->WriteInteger(kCustomSection, QStringLiteral("Color_") + FPhoneType,
                                       ColorToInt(color));
}

void TfrmSimplePhonesEditor::bnExportClick() {
    PhoneWorkbooks::ExportSimple(this, ASG, windowTitle(), FProgressForm);
}

void TfrmSimplePhonesEditor::bnImportClick() {
    // The callback reloads the grid from the database, so the imported rows appear the same way as
    // on opening.
    PhoneWorkbooks::ImportSimple(this, FPhones, windowTitle(), FPhoneType, FProgressForm,
                                 [this] { FillTable(FPhoneType); });
}

} // namespace Korimo::Forms::SimplePhones
