/*
 * Shows the documents attached to one phone number in a modal dialog and lets the user view, save,
 * add and delete them. Execute fills the labels and the grid, and the commands work on the
 * document of the current row through the shared model, which does the storing. The grid cells
 * hold plain pointers into the model's list, so FillDocumentGrid, the one place here that updates
 * that list, also rebuilds the rows. Adding and deleting end with that refill and then
 * UpdateButtons, which matches the buttons and the popup menu to the current row. Exceptions from
 * the button, menu and drop handlers are caught here and shown to the user.
 */
#include "shell/directories/assigneddocumentsform.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "platform/os/shellopen.h"
#include "platform/rtl/format.h"
#include "shell/directories/directorygrid.h"
#include "shell/openprompt.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

namespace Korimo::Forms::AssignedDocuments {

using Classes::AssignedDocuments::FormatFileSize;
using Classes::AssignedDocuments::TDocumentItem;
using Classes::AssignedDocuments::TFileBasedAssignedDocumentsModel;
using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Platform::Dialogs;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

namespace {

// Saving and loading the window position must use the same section, or the dialog would not find
// its last place.
const QString kSection = QStringLiteral("Sotrud Docs");
// Grid columns from left to right; the column definitions in the constructor follow this order.
enum { colNN, colIcon, colName, colDate, colSize, colCount };

// The row's document, kept by the name cell.
class TDocumentRef : public Platform::TCellObject {
public:
    // The item is borrowed: the model's list owns it, and this object must not outlive the item or
    // delete it.
    explicit TDocumentRef(const TDocumentItem *item) : Item(item) {}
    // Gives the size in bytes as the sort value, since the cell text is a formatted size that does
    // not order as a number.
    bool SortValue(long double &value) const override {
        value = (long double)Item->Size;
        return true;
    }
    const TDocumentItem *Item;
};

// Gives null for a cell with no object or with an object of another type, so callers must check
// the result.
const TDocumentItem *ItemOf(const Platform::TCellRef &ref) {
    auto *doc = dynamic_cast<const TDocumentRef *>(ref.Object);
    return doc ? doc->Item : nullptr;
}

// Reduces a 64-bit difference to -1, 0 or 1. Returned directly as an int, a difference of
// 3221225472 bytes would not fit and could change its sign.
int Sign(qint64 v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

// Builds the controls and connects them, but loads no documents; the grid stays unfilled until
// Execute runs.
TFormAssignedDocuments::TFormAssignedDocuments(
    QWidget *owner, std::shared_ptr<IAssignedDocuments> PhoneDocumentsModel,
    const QString &ObjectName)
    : QDialog(owner), FPhoneDocumentsModel(std::move(PhoneDocumentsModel)) {
    setWindowTitle(QStringLiteral("Прикрепленные документы"));
    // Needed for dragEnterEvent and dropEvent to be called at all.
    setAcceptDrops(true);

    auto *top = new QGroupBox(this);
    auto *topLayout = new QGridLayout(top);
    lblObjectName = new QLabel(ObjectName + QStringLiteral(":"), top);
    lblPhoneNum = new QLabel(top);
    lblPersonName = new QLabel(top);
    lblFullPathToDocs = new QLabel(top);
    // Lets the user mark the path with the mouse and copy it.
    lblFullPathToDocs->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel *l : {lblPhoneNum, lblPersonName}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: #800000"));
    }
    topLayout->addWidget(lblObjectName, 0, 0);
    topLayout->addWidget(lblPhoneNum, 0, 1);
    topLayout->addWidget(new QLabel(QStringLiteral("Сотрудник:"), top), 1, 0);
    topLayout->addWidget(lblPersonName, 1, 1);
    topLayout->addWidget(new QLabel(QStringLiteral("Путь до файлов (для справки):"), top), 2, 0);
    topLayout->addWidget(lblFullPathToDocs, 2, 1);
    topLayout->setColumnStretch(1, 1);

    auto *middle = new QGroupBox(QStringLiteral("Прикрепленные документы"), this);
    ASG = new Platform::TAdvStringGrid(middle);
    // One entry for each value of the column enum, in the same order; a new column has to be added
    // in both places.
    DirectoryGrid::SetUpColumns(*ASG,
                                {{QStringLiteral("NN"), 38},
                                 {QString(), 27},
                                 {QStringLiteral("Название"), 392},
                                 {QStringLiteral("Дата добавления"), 92},
                                 {QStringLiteral("Размер"), 77}},
                                colName, 2);
    ASG->setSelectionBehavior(QAbstractItemView::SelectRows);
    ASG->SetSortStyle(colIcon, Platform::ssRaw);
    // Compares the file extensions that FillDocumentGrid writes as the text of the icon cells, so
    // files of one kind stand together.
    ASG->SetRawCompare(colIcon, [this](const Platform::TCellRef &a, const Platform::TCellRef &b) {
        Q_UNUSED(this);
        return Sign(a.Text.compare(b.Text, Qt::CaseInsensitive));
    });
    ASG->SetSortStyle(colSize, Platform::ssRaw);
    // Compares bytes, not the shown text: 500 against 2000 gives -1500, hence -1. A cell without a
    // document counts as -1 and so sorts before an empty file of size 0.
    ASG->SetRawCompare(colSize, [](const Platform::TCellRef &a, const Platform::TCellRef &b) {
        const TDocumentItem *x = ItemOf(a);
        const TDocumentItem *y = ItemOf(b);
        return Sign((x ? x->Size : -1) - (y ? y->Size : -1));
    });
    ASG->SetColAlignment(colSize, Qt::AlignRight | Qt::AlignVCenter);
    auto *midLayout = new QVBoxLayout(middle);
    midLayout->addWidget(ASG);

    auto *bottom = new QGroupBox(this);
    bnOpen = new QPushButton(QStringLiteral("Просмотр"), bottom);
    bnOpen->setToolTip(QStringLiteral("Можно дважды щелкнуть мышкой по нужной строке"));
    bnSaveAs = new QPushButton(QStringLiteral("Сохранить как..."), bottom);
    bnAdd = new QPushButton(QStringLiteral("Добавить"), bottom);
    bnAdd->setToolTip(QStringLiteral("Можно также \"перетянуть\" мышкой в это окно\r\nнесколько "
                                     "файлов из проводника Windows"));
    bnDel = new QPushButton(QStringLiteral("Удалить"), bottom);
    auto *bottomLayout = new QHBoxLayout(bottom);
    for (QPushButton *b : {bnOpen, bnSaveAs, bnAdd})
        bottomLayout->addWidget(b);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(bnDel);

    PopupMenu1 = new QMenu(this);
    FormMethods::SetObjectNames({
        {lblObjectName, "lblObjectName"},
        {lblPhoneNum, "lblPhoneNum"},
        {lblPersonName, "lblPersonName"},
        {lblFullPathToDocs, "lblFullPathToDocs"},
        {ASG, "ASG"},
        {bnOpen, "bnOpen"},
        {bnSaveAs, "bnSaveAs"},
        {bnAdd, "bnAdd"},
        {bnDel, "bnDel"},
        {PopupMenu1, "PopupMenu1"},
    });
    // UpdateButtons addresses these entries by position, and the separator counts as one: 0 view,
    // 1 save, 2 add, 3 separator, 4 delete. Changing the order here means changing the indexes
    // there.
    QAction *nOpen = PopupMenu1->addAction(QStringLiteral("Просмотр"));
    QAction *nSaveAs = PopupMenu1->addAction(QStringLiteral("Сохранить как..."));
    QAction *nAdd = PopupMenu1->addAction(QStringLiteral("Добавить"));
    PopupMenu1->addSeparator();
    QAction *nDel = PopupMenu1->addAction(QStringLiteral("Удалить"));

    // Turns a handler into a slot that catches whatever it throws, because an exception must not
    // pass through Qt's signal delivery. The inner lambda takes no arguments, so the checked flag
    // of clicked and triggered is dropped.
    auto guard = [this](void (TFormAssignedDocuments::*handler)()) {
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (...) {
                Classes::Exceptions::TxException::ApplicationException(this,
                                                                       std::current_exception());
            }
        };
    };
    connect(bnOpen, &QPushButton::clicked, this, guard(&TFormAssignedDocuments::bnOpenClick));
    connect(nOpen, &QAction::triggered, this, guard(&TFormAssignedDocuments::bnOpenClick));
    connect(bnSaveAs, &QPushButton::clicked, this, guard(&TFormAssignedDocuments::bnSaveAsClick));
    connect(nSaveAs, &QAction::triggered, this, guard(&TFormAssignedDocuments::bnSaveAsClick));
    connect(bnAdd, &QPushButton::clicked, this, guard(&TFormAssignedDocuments::bnAddClick));
    connect(nAdd, &QAction::triggered, this, guard(&TFormAssignedDocuments::bnAddClick));
    connect(bnDel, &QPushButton::clicked, this, guard(&TFormAssignedDocuments::bnDelClick));
    connect(nDel, &QAction::triggered, this, guard(&TFormAssignedDocuments::bnDelClick));
    // Row 0 is the header. Going through the button means that a double click does nothing while
    // viewing is disabled.
    connect(ASG, &Platform::TAdvStringGrid::DblClickCell, this, [this](int, int row) {
        if (row >= 1)
            bnOpen->click();
    });
    connect(ASG, &Platform::TAdvStringGrid::RightClickCell, this, [this](int col, int row) {
        if (row < 1 || !CurrentDocument())
            return;
        // The menu commands work on the current row, so the clicked row has to become current
        // before the menu opens.
        ASG->SetCurrentCell(col, row);
        PopupMenu1->popup(QCursor::pos());
    });
    // A click on the header row sorts by that column.
    connect(ASG, &Platform::TAdvStringGrid::ClickCell, this, [this](int col, int row) {
        if (row != 0 || col < 0)
            return;
        // Repeated clicks on one header switch between ascending and descending; a click on
        // another column starts with ascending.
        const bool same = ASG->SortColumn() == col;
        ASG->SortByColumn(col, same && ASG->SortDirection() == Platform::TSortDirection::sdAscending
                                   ? Platform::TSortDirection::sdDescending
                                   : Platform::TSortDirection::sdAscending);
        // Sorting moves the row numbers along with their rows, so the column is numbered afresh
        // from the top.
        ASG->AutoNumberCol(colNN);
    });
    // Moving to another row can change whether there is a document to act on, so the commands are
    // checked again each time.
    if (ASG->selectionModel())
        connect(ASG->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { UpdateButtons(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(middle, 1);
    layout->addWidget(bottom);
    resize(680, 420);
}

// The position is saved in the destructor body, while the QDialog part of the object still exists
// and knows its geometry.
TFormAssignedDocuments::~TFormAssignedDocuments() {
    FormMethods::SaveFormPosition(this, kSection);
}

// Restores the position before the base class handles the event, so the dialog appears at its
// saved place.
void TFormAssignedDocuments::showEvent(QShowEvent *event) {
    FormMethods::LoadFormPosition(this, kSection);
    QDialog::showEvent(event);
}

// Blocks until the dialog is closed and returns the dialog itself; the modal result is not passed
// on. The labels are set anew on each call.
TFormAssignedDocuments *TFormAssignedDocuments::Execute(const QString &PhoneNum,
                                                        const QString &PhoneNum10,
                                                        const QString &PersonName) {
    lblPhoneNum->setText(PhoneNum);
    lblPhoneNum->setToolTip(PhoneNum10);
    lblPersonName->setText(PersonName);
    lblFullPathToDocs->setText(
        FPhoneDocumentsModel->GetCustomValue(QStringLiteral("FullPathToDocumentsDirectory")));
    FillDocumentGrid(QString());
    UpdateButtons();
    Platform::Dialogs::Exec(*this);
    return this;
}

// Gives null for the header, for no current row and for the blank row of an empty list, whose name
// cell has no document. The pointer is good only until the model's list is next updated.
const TDocumentItem *TFormAssignedDocuments::CurrentDocument() const {
    const int row = ASG->Row();
    if (row < 1 || row >= ASG->RowCount())
        return nullptr;
    auto *ref = dynamic_cast<const TDocumentRef *>(ASG->Objects(colName, row));
    return ref ? ref->Item : nullptr;
}

// Reloads the list from the model and rebuilds all rows. The document called SelectName becomes
// current, ignoring case; with an empty or unknown name it is the first row.
void TFormAssignedDocuments::FillDocumentGrid(const QString &SelectName) {
    FPhoneDocumentsModel->UpdateDocumentsList();
    const auto &list = FPhoneDocumentsModel->DocumentsList();
    ASG->BeginUpdate();
    // The header always keeps one row below it: 0 documents give max(2, 1) = 2 rows, 3 documents
    // give 4.
    ASG->SetRowCount(qMax<int>(2, int(list.size()) + 1));
    // With an empty list the loop below writes nothing, so this is what blanks the remaining row
    // after the last document is deleted.
    ASG->ClearNormalCells();
    QFileIconProvider icons;
    int select = 1;
    for (int i = 0; i < int(list.size()); ++i) {
        const TDocumentItem *item = list[size_t(i)].get();
        const int r = i + 1;
        ASG->SetCells(colNN, r, QString::number(r));
        // The icon of the name's kind; the cell keeps the kind for sorting.
        const QFileInfo fi(item->DocumentName);
        ASG->SetCells(colIcon, r, fi.suffix().toLower());
        ASG->AddBitmap(colIcon, r, icons.icon(fi).pixmap(16, 16));
        ASG->SetCells(colName, r, item->DocumentName);
        // Each cell owns its object, so the name and size cells get separate ones for the same
        // item: CurrentDocument reads the first, the size comparison the second.
        ASG->SetObjects(colName, r, std::make_unique<TDocumentRef>(item));
        ASG->SetObjects(colSize, r, std::make_unique<TDocumentRef>(item));
        // An invalid time, or one at or before the start of 1970, leaves the date blank.
        ASG->SetCells(colDate, r,
                      item->TimeStamp.isValid() && item->TimeStamp.toSecsSinceEpoch() > 0
                          ? item->TimeStamp.date().toString(QStringLiteral("dd.MM.yyyy"))
                          : QString());
        ASG->SetCells(colSize, r, FormatFileSize(item->Size));
        if (!SelectName.isEmpty() &&
            item->DocumentName.compare(SelectName, Qt::CaseInsensitive) == 0)
            select = r;
    }
    ASG->EndUpdate();
    // An empty list has no document row to make current.
    if (!list.empty())
        ASG->SetCurrentCell(colName, select);
}

// Adding is always possible; the other commands need a current document. The menu indexes skip 3,
// which is the separator.
void TFormAssignedDocuments::UpdateButtons() {
    const bool has = CurrentDocument() != nullptr;
    bnAdd->setEnabled(true);
    bnOpen->setEnabled(has);
    bnSaveAs->setEnabled(has);
    bnDel->setEnabled(has);
    const QList<QAction *> actions = PopupMenu1->actions();
    actions.at(0)->setEnabled(has);
    actions.at(1)->setEnabled(has);
    actions.at(2)->setEnabled(true);
    actions.at(4)->setEnabled(has);
}

// Stores one file under its bare name, so "/home/docs/a.pdf" becomes "a.pdf". If that name is
// taken the user is asked first, and a refusal returns without an error, so a caller with several
// files goes on to the next. The grid is not refreshed here; callers do that once at the end.
void TFormAssignedDocuments::AddDocumentFile(const QString &FileName) {
    const QString name = QFileInfo(FileName).fileName();
    if (FPhoneDocumentsModel->DocumentExists(name) &&
        Dialogs::MessageBox(
            Rtl::Format(QStringLiteral("Документ с названием %s уже существует. Заменить?"),
                        {name}),
            QStringLiteral("Замена"), MsgIcon::Question, MsgButtons::YesNo, this) != MsgResult::Yes)
        return;
    QFile in(FileName);
    if (!in.open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(Rtl::Format(QStringLiteral("Cannot open file \"%s\". %s"),
                                           {FileName, in.errorString()}));
    // The whole file is held in memory, and the buffer must be open for reading before the model
    // gets it.
    QBuffer stream;
    stream.setData(in.readAll());
    stream.open(QIODevice::ReadOnly);
    FPhoneDocumentsModel->SaveDocumentToStorage(name, stream);
}

void TFormAssignedDocuments::bnAddClick() {
    const QString file = Dialogs::OpenFile(QString(), QString(), QString(), this);
    if (file.isEmpty())
        return;
    AddDocumentFile(file);
    // If the user refused to replace a document, this selects the existing one with that name.
    FillDocumentGrid(QFileInfo(file).fileName());
    UpdateButtons();
}

// Asks once for the whole group, after which AddDocumentFile may still ask about single names
// already taken. Blank names are dropped first, and with none left no question appears. The last
// file's row becomes current.
void TFormAssignedDocuments::AddDroppedFiles(const QStringList &FileNames) {
    QStringList files;
    for (const QString &f : FileNames)
        if (!f.trimmed().isEmpty())
            files << f.trimmed();
    if (files.isEmpty())
        return;
    QString question;
    if (files.size() == 1)
        question = Rtl::Format(QStringLiteral("Добавить 1 документ: %s ?"),
                               {QFileInfo(files.first()).fileName()});
    else if (files.size() <= 4)
        question = Rtl::Format(QStringLiteral("Добавить %d документа ?"), {int(files.size())});
    else
        question = Rtl::Format(QStringLiteral("Добавить %d документов ?"), {int(files.size())});
    if (Dialogs::MessageBox(question, QStringLiteral("Добавить файлы"), MsgIcon::Question,
                            MsgButtons::YesNo, this) != MsgResult::Yes)
        return;
    for (const QString &f : files)
        AddDocumentFile(f);
    FillDocumentGrid(QFileInfo(files.last()).fileName());
    UpdateButtons();
}

// Qt delivers the drop only if the drag was accepted here. Web links pass this test too and are
// sorted out in dropEvent.
void TFormAssignedDocuments::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFormAssignedDocuments::dropEvent(QDropEvent *event) {
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    // This handler is called by Qt directly and not through the guard of the buttons, so it
    // catches errors itself.
    try {
        AddDroppedFiles(files);
    } catch (...) {
        Classes::Exceptions::TxException::ApplicationException(this, std::current_exception());
    }
}

void TFormAssignedDocuments::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Opens a temporary copy of the document, so changes made in the viewer do not reach the storage.
void TFormAssignedDocuments::bnOpenClick() {
    const TDocumentItem *doc = CurrentDocument();
    if (!doc)
        return;
    // Holding the name as a copy keeps the steps below independent of the item in the model's
    // list.
    const QString name = doc->DocumentName;
    QBuffer data;
    data.open(QIODevice::WriteOnly);
    FPhoneDocumentsModel->LoadDocumentFromStorage(name, data);
    // A folder of its own for each view: the viewer may still read it after we return.
    QTemporaryDir dir(CommonMethods::GetTempPath() + QStringLiteral("tarvexa-doc-XXXXXX"));
    if (!dir.isValid())
        throw Rtl::EFCreateError(dir.errorString());
    // Otherwise the destructor of dir would delete the folder as soon as this method returns.
    dir.setAutoRemove(false);
    const QString target = QDir(dir.path()).filePath(name);
    QFile out(target);
    // A write that stores fewer bytes than the buffer holds, as on a full disk, counts as a
    // failure too.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(data.data()) != data.data().size())
        throw Rtl::EFCreateError(Rtl::Format(QStringLiteral("Cannot create file \"%s\". %s"),
                                             {target, out.errorString()}));
    // Closing writes out buffered data, so the viewer finds the complete file.
    out.close();
    Platform::TShellOpen::Open(QUrl::fromLocalFile(target));
}

// Saves the document under a chosen name but keeps its own extension, whatever the user types.
void TFormAssignedDocuments::bnSaveAsClick() {
    const TDocumentItem *doc = CurrentDocument();
    if (!doc)
        return;
    const QString name = doc->DocumentName;
    const QString suffix = QFileInfo(name).suffix();
    const QString ext = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    Platform::FileRequest request;
    request.parent = this;
    // For "plan.pdf" the filter is "*.pdf|*.pdf"; a name without an extension lists all files.
    request.filter =
        ext.isEmpty() ? QStringLiteral("*|*") : Rtl::Format(QStringLiteral("*%s|*%s"), {ext, ext});
    request.fileName = name;
    // The first save starts in the downloads folder, later ones in the folder last chosen in this
    // dialog object.
    if (FSaveInitialDir.isEmpty())
        FSaveInitialDir = CommonMethods::GetDownloadsPath();
    request.initialDir = FSaveInitialDir;
    const std::optional<QString> chosen = Dialogs::SaveFile(request);
    if (!chosen || chosen->isEmpty())
        return;
    const QFileInfo fi(*chosen);
    // Replaces the last extension typed: for a PDF both "copy" and "copy.txt" become "copy.pdf". A
    // document without an extension turns "copy.txt" into "copy".
    const QString target = fi.path() + QLatin1Char('/') + fi.completeBaseName() + ext;
    FSaveInitialDir = fi.path();
    // The target can differ from the name chosen in the file dialog, so it needs its own check. A
    // link whose goal is gone does not count as existing, hence the second test.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        if (Dialogs::MessageBox(QStringLiteral("Файл существует. Заменить?"),
                                QStringLiteral("Заменить?"), MsgIcon::Question, MsgButtons::YesNo,
                                this) != MsgResult::Yes)
            return;
        // Removing the old entry first replaces a link itself instead of writing through it into
        // another file.
        if (!QFile::remove(target)) {
            Dialogs::MessageBox(QStringLiteral("Нет доступа к файлу. Возможно, он уже открыт!"),
                                QStringLiteral("Невозможно заменить файл"), MsgIcon::Warning,
                                MsgButtons::Ok, this);
            return;
        }
    }
    QBuffer data;
    data.open(QIODevice::WriteOnly);
    FPhoneDocumentsModel->LoadDocumentFromStorage(name, data);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(data.data()) != data.data().size())
        throw Rtl::EFCreateError(Rtl::Format(QStringLiteral("Cannot create file \"%s\". %s"),
                                             {target, out.errorString()}));
    out.close();
    Forms::OfferToOpen(QStringLiteral("Документ успешно сохранен. Открыть?"), target, this);
}

void TFormAssignedDocuments::bnDelClick() {
    const TDocumentItem *doc = CurrentDocument();
    if (!doc)
        return;
    // The name is copied because it is needed for the question and the deletion, while doc points
    // into a list that the refill updates.
    const QString name = doc->DocumentName;
    if (Dialogs::MessageBox(Rtl::Format(QStringLiteral("Удалить документ \"%s\"?"), {name}),
                            QStringLiteral("Удалить?"), MsgIcon::Question, MsgButtons::YesNo,
                            this) != MsgResult::Yes)
        return;
    FPhoneDocumentsModel->DeleteDocumentFromStorage(name);
    FillDocumentGrid(QString());
    UpdateButtons();
}

} // namespace Korimo::Forms::AssignedDocuments
