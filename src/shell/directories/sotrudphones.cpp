/*
 * Builds the editor of employees' phones: a grid of numbers, names and departments beside a card
 * with personal details, payment limits, cost-sharing choices and attached documents. The current
 * grid row drives the card: a change of row reads that employee's record through FPhones and
 * refills the fields, limits and document models. Edits go the other way, first to the database
 * under the current row's phone number, then to the card and grid cell that show the value. User
 * commands run inside Guarded, which hands exceptions to the application's handler. FLastCol and
 * FLastRow remember the cell holding the key button, so code that sorts, refills or removes rows
 * takes the button off first and resets both to -1.
 */
#include "shell/directories/sotrudphones.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"
#include "platform/rtl/format.h"
#include "shell/directories/assigneddocumentsform.h"
#include "shell/directories/directorygrid.h"
#include "shell/directories/limiteditor.h"
#include "shell/directories/phoneworkbooks.h"
#include "shell/filterpickers.h"
#include "shell/hintpause.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Korimo::Forms::SotrudPhones {

using Classes::AssignedDocuments::TFileBasedAssignedDocumentsModel;
using Classes::CalcPhoneSvod::TLimits;
using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Exceptions::TxException;
using Editors::LimitEditor::TfrmLimitEditor;
using Platform::Dialogs;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

namespace {

// The values are grid column indexes and must keep the order of the column list given to
// SetUpColumns in CreateControls.
enum { colNN, colPhone, colAlias, colDepartment, colCount };
// Shared by the card fields and the limit values, so both kinds of clickable text have the same
// background.
const QColor kCardColor = CommonMethods::IntToColor(16382457);

// Draws the clip in the given colour, so one routine serves both the blue and the gray state that
// SetDocsLook shows.
QPixmap ClipGlyph(const QColor &color) {
    QPixmap p(16, 16);
    // A new pixmap has undefined contents; without the fill, the area around the clip would show
    // garbage.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(color, 1.6));
    g.drawRoundedRect(QRectF(5, 1, 6, 13), 3, 3);
    g.drawLine(QPointF(8, 4), QPointF(8, 11));
    return p;
}

// Separator line of n dashes for the multi-line hints of the limit types.
QString Rule(int n) {
    return QString(n, QLatin1Char('-'));
}

QString Lines(const QStringList &lines) {
    return lines.join(QStringLiteral("\r\n"));
}

// Tags a widget through a dynamic property. The limit controls carry the code of their type letter
// ('T' is 84), the cost-sharing rows carry 1 to 4, and UpdateLimitControls enables or hides whole
// sets by these numbers.
void SetTag(QWidget *w, int tag) {
    w->setProperty("Tag", tag);
}

} // namespace

// ---- TStaticText ------------------------------------------------------------------------

TStaticText::TStaticText(QWidget *parent) : QLabel(parent) {
    // Lets the palette's Window colour show behind the text; CreateCard and CreateLimits rely on
    // it for the card colour.
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(20);
    // The Ignored horizontal policy keeps a long value from widening the card; the text takes the
    // width it is given and paintEvent shortens it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// FText keeps the full value, while the base label may hold a shortened one after painting.
// QLabel's setText is not virtual, so a call through a QLabel pointer would bypass FText and the
// next paint would bring the old value back.
void TStaticText::setText(const QString &text) {
    FText = text;
    QLabel::setText(text);
    update();
}

// Fits the text to the present width at paint time, so a resize needs no handling of its own. The
// full FText is measured, not the shown string, which lets a shortened value grow back when the
// field becomes wider.
void TStaticText::paintEvent(QPaintEvent *event) {
    const QFontMetrics fm(font());
    const int width = contentsRect().width();
    const bool fits = fm.horizontalAdvance(FText) <= width;
    const QString shown = fits ? FText : fm.elidedText(FText, Qt::ElideRight, width);
    // A changed label text schedules one more paint; that pass computes the same string and leaves
    // the label alone, so the repainting settles.
    if (QLabel::text() != shown)
        QLabel::setText(shown);
    // The hint appears just when the text is cut. As this runs at each paint, a tooltip set on the
    // field from outside does not last.
    setToolTip(fits ? QString() : FText);
    QLabel::paintEvent(event);
}

// The signal comes on the press, not the release, and for whichever mouse button was used.
void TStaticText::mousePressEvent(QMouseEvent *event) {
    QLabel::mousePressEvent(event);
    Q_EMIT clicked();
}

// ---- The editor --------------------------------------------------------------------------

TfrmSotrudPhonesEditor::TfrmSotrudPhonesEditor(QWidget *owner, const TWindowContext &context)
    : QWidget(owner), QueryDepartment([](const TWindowContext &ctx, QString &value, bool &changed) {
          // Default department picker, held in a function object so that it can be replaced. The
          // result tells whether a name was picked; changed tells separately whether the list
          // itself was edited, and it is set even when the user picks nothing.
          Lists::DepartmentsList::TfrmDepList picker(nullptr, ctx);
          const bool picked = picker.QueryName(value, true);
          changed = picker.DepNamesChanged();
          return picked;
      }),
      FContext(context), FPhones(context.DM ? context.DM->ADOConnectionReestr : nullptr),
      FCurrentPhoneLimits(std::make_unique<TLimits>()) {
    setWindowTitle(Caption());
    // Must come before the code below, which already uses plExInfo, and before the timer can fire,
    // as its handler uses the memo and the document buttons.
    CreateControls();
    resize(889, 810);
    // The side panel's width comes from the settings, with 365 both as the default for an absent
    // entry and as the width when there is no settings file.
    const int width =
        FContext.IniFile
            ? FContext.IniFile->ReadInteger(Section(), QStringLiteral("ExInfoWidth"), 365)
            : 365;
    plExInfo->resize(width, plExInfo->height());
    // Runs once, 100 ms after the first show, when the layout has given the memo its real width;
    // in the constructor that width would mean nothing yet.
    TimerAfterShow = new QTimer(this);
    TimerAfterShow->setInterval(100);
    TimerAfterShow->setSingleShot(true);
    connect(TimerAfterShow, &QTimer::timeout, this, [this] {
        // The document buttons follow the memo's width but keep at least 100: a memo of 300 gives
        // 285, while one of 90 would give 75 and so gets 100.
        bnPhoneNumDocs->setMinimumWidth(qMax(100, memComments->width() - 15));
        bnTabNumDocs->setMinimumWidth(bnPhoneNumDocs->minimumWidth());
    });
}

// Saves position, column widths and panel width. The child widgets are still alive here, since
// QWidget's destructor deletes them after this body, but the settings file behind FContext must
// outlive the editor.
TfrmSotrudPhonesEditor::~TfrmSotrudPhonesEditor() {
    FormMethods::SaveFormPosition(FContext.IniFile, this, Section());
    FormMethods::SaveColWidth(FContext.IniFile, ASG, Section());
    if (FContext.IniFile)
        FContext.IniFile->WriteInteger(Section(), QStringLiteral("ExInfoWidth"), plExInfo->width());
}

// Barrier between the handlers and Qt: an exception must not travel through the event loop, so
// whatever f throws is caught here and shown by the application's handler. Steps of f after the
// throw are skipped, which is why handlers write to the database before they touch the screen.
void TfrmSotrudPhonesEditor::Guarded(const std::function<void()> &f) {
    try {
        f();
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

void TfrmSotrudPhonesEditor::showEvent(QShowEvent *event) {
    // Saved geometry is applied on the first show only; later shows, such as those from FillTable
    // or ShowPhone, keep what the user has arranged since.
    if (!FShown) {
        FShown = true;
        FormMethods::LoadFormPosition(FContext.IniFile, this, Section());
        FormMethods::LoadColWidth(FContext.IniFile, ASG, Section(), 45);
        TimerAfterShow->start();
    }
    // Its long hints stay while the editor is the active window.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub != FWatchedFrame) {
        // Remembering the frame keeps a repeated show from connecting the same signal twice, while
        // a move into another subwindow still gets a connection.
        FWatchedFrame = sub;
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [](Qt::WindowStates before, Qt::WindowStates now) {
                    // The XOR leaves the bits that changed, so the pause is switched only when the
                    // active bit did. Maximizing a window that stays active changes another bit
                    // and does nothing here.
                    if ((before ^ now) & Qt::WindowActive)
                        THintHidePause::Set(now & Qt::WindowActive ? ActiveHintPauseMs
                                                                   : THintHidePause::DefaultMs);
                });
        // The frame may have become active before the connection was made, and then no signal
        // would come for it; the present state is therefore checked once.
        if (sub->windowState() & Qt::WindowActive)
            THintHidePause::Set(ActiveHintPauseMs);
    }
    QWidget::showEvent(event);
}

// These events follow the activation of the top-level window, for instance when the user switches
// to another program; the connection in showEvent follows the MDI subwindow inside it.
bool TfrmSotrudPhonesEditor::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate)
        THintHidePause::Set(ActiveHintPauseMs);
    else if (event->type() == QEvent::WindowDeactivate)
        THintHidePause::Set(THintHidePause::DefaultMs);
    return QWidget::event(event);
}

bool TfrmSotrudPhonesEditor::eventFilter(QObject *watched, QEvent *event) {
    // The memo keeps no focus of its own; a click on it edits the comments.
    if (watched == memComments->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Focus goes to the grid before the dialog opens, and the press is then swallowed, so the
        // read-only memo neither places a cursor nor starts a selection.
        ASG->setFocus();
        Guarded([this] { bnCommentsClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Creates the widgets, then the layout, then the connections. The order matters at the end: the
// object names are assigned from member pointers that CreateCard, CreateLimits and CreatePayOrg
// fill in.
void TfrmSotrudPhonesEditor::CreateControls() {
    ASG = new Platform::TAdvStringGrid(this);
    DirectoryGrid::SetUpColumns(*ASG,
                                {{QStringLiteral("NN"), 16},
                                 {QStringLiteral("Номер телефона"), 83},
                                 {QStringLiteral("Ф.И.О. (Псевдоним)"), 89},
                                 {QStringLiteral("Подразделение"), 328}},
                                colDepartment);
    // Row numbers are stored as text; a text sort would put 10 before 2.
    ASG->SetSortStyle(colNN, Platform::ssNumeric);
    ASG->SetColAlignment(colNN, Qt::AlignRight | Qt::AlignVCenter);

    // The context menu and the search bar come from the shared directory helpers;
    // ConnectEditCommands below ties both to the same handlers.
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

    plExInfo = new QWidget(this);
    plExInfo->setMinimumWidth(150);
    // The card, limits and cost sharing can be taller than the window, so they sit in a scroll
    // area. setWidgetResizable makes the inner widget follow the panel's width.
    auto *scroll = new QScrollArea(plExInfo);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->addWidget(CreateCard());
    innerLayout->addWidget(CreateLimits());
    innerLayout->addWidget(CreatePayOrg());
    innerLayout->addStretch(1);
    scroll->setWidget(inner);
    auto *exLayout = new QVBoxLayout(plExInfo);
    exLayout->setContentsMargins(0, 0, 0, 0);
    exLayout->addWidget(scroll);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitterTableAndSotrCard"));
    splitter->addWidget(ASG);
    splitter->addWidget(plExInfo);
    // The grid takes the extra space when the window grows, and the panel keeps its width, which
    // is the one saved in the settings.
    splitter->setStretchFactor(0, 1);
    // Dragging the splitter changes the memo's width, and with it whether the comments still fit
    // without scroll bars.
    connect(splitter, &QSplitter::splitterMoved, this,
            [this] { FormMethods::UpdateMemoScrollBars(memComments); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter, 1);
    layout->addWidget(plSearch);

    // Turns a handler method into a slot that runs under Guarded. The returned lambda copies this
    // and h, so it stays valid after CreateControls has returned.
    auto guard = [this](void (TfrmSotrudPhonesEditor::*h)()) {
        return [this, h] { Guarded([this, h] { (this->*h)(); }); };
    };
    // The handlers are matched by position: add, delete, edit, find while typing, find, export,
    // import. Edit has no method of its own and acts as a click on the current cell's button.
    DirectoryGrid::ConnectEditCommands(
        this, bar, menu,
        {guard(&TfrmSotrudPhonesEditor::bnAddClick), guard(&TfrmSotrudPhonesEditor::bnDelClick),
         [this] { Guarded([this] { ASGButtonClick(ASG->Col(), ASG->Row()); }); },
         guard(&TfrmSotrudPhonesEditor::edFindChange), guard(&TfrmSotrudPhonesEditor::bnFindClick),
         guard(&TfrmSotrudPhonesEditor::bnExportClick),
         guard(&TfrmSotrudPhonesEditor::bnImportClick)});
    // The button inside a cell passes its own column and row, unlike the edit command above, which
    // takes the current cell.
    DirectoryGrid::ConnectGridEvents(this, ASG, PopupMenu1, [this](int col, int row) {
        Guarded([=, this] { ASGButtonClick(col, row); });
    });
    // A click on the header row sorts by that column.
    connect(ASG, &Platform::TAdvStringGrid::ClickCell, this, [this](int col, int row) {
        // Row 0 is the header; clicks on data rows are left to the grid's own selection.
        if (row != 0 || col < 0)
            return;
        Guarded([this, col] {
            // The button must leave its cell before the rows change places, since afterwards the
            // remembered position would belong to another employee.
            MoveKeyButton(ASG->Col(), ASG->Row(), -1, -1);
            // A click on the column already sorted ascending turns it to descending, and a further
            // click turns it back; another column starts ascending.
            const bool same = ASG->SortColumn() == col;
            ASG->SortByColumn(col,
                              same && ASG->SortDirection() == Platform::TSortDirection::sdAscending
                                  ? Platform::TSortDirection::sdDescending
                                  : Platform::TSortDirection::sdAscending);
            // With the position forgotten, CurrentCellChanged called with -1, -1 below takes the
            // current cell as new and puts the button back, even if its coordinates are the same
            // as before the sort.
            FLastRow = FLastCol = -1;
            const int row = ASG->Row();
            if (row >= 1 && row < ASG->RowCount())
                ShowEmployeeCard(ASG->Cells(colPhone, row));
            CurrentCellChanged(-1, -1, ASG->Col(), row);
        });
    });
    // The previous cell is taken from FLastCol and FLastRow rather than from the signal, because
    // they tell where the key button really is and are reset to -1 when rows are rearranged.
    if (ASG->selectionModel())
        connect(ASG->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            Guarded([this] { CurrentCellChanged(FLastCol, FLastRow, ASG->Col(), ASG->Row()); });
        });
    // Pointers are read at this moment, so the widgets named here must exist already. The radio
    // buttons get their names where they are created.
    FormMethods::SetObjectNames({
        {ASG, "ASG"},
        {stPhoneNum, "stPhoneNum"},
        {stTabelNum, "stTabelNum"},
        {stAlias, "stAlias"},
        {stDepartment, "stDepartment"},
        {stPosition, "stPosition"},
        {stEMail, "stEMail"},
        {stSvodComment, "stSvodComment"},
        {bnPhoneNum, "bnPhoneNum"},
        {bnTabelNum, "bnTabelNum"},
        {bnAlias, "bnAlias"},
        {bnDepartment, "bnDepartment"},
        {bnPosition, "bnPosition"},
        {bnEMail, "bnEMail"},
        {bnSvodComment, "bnSvodComment"},
        {bnComments, "bnComments"},
        {memComments, "memComments"},
        {bnPhoneNumDocs, "bnPhoneNumDocs"},
        {bnTabNumDocs, "bnTabNumDocs"},
        {lblPhoneNumDocsCount, "lblPhoneNumDocsCount"},
        {lblTabNumDocsCount, "lblTabNumDocsCount"},
        {grpLimits, "grpLimits"},
        {grpPayOrg, "grpPayOrg"},
        {plExInfo, "plExInfo"},
    });
}

// Lays out the card in a two-column grid. A field in logical row n has its label in grid row 2n
// and its value in 2n + 1, so the six fields, 0 to 5, fill grid rows 0 to 11; the memo and the
// document buttons follow from 12 on.
QWidget *TfrmSotrudPhonesEditor::CreateCard() {
    auto *card = new QGroupBox(QStringLiteral("Карточка сотрудника"));
    auto *grid = new QGridLayout(card);
    // Creates one field and stores its text and button in the members passed by reference. The
    // handler is a method pointer, so a new field needs just one more call below.
    auto field = [&](const QString &label, TStaticText *&text, QToolButton *&button,
                     const QColor &color, int row, int col, int span,
                     void (TfrmSotrudPhonesEditor::*handler)()) {
        grid->addWidget(new QLabel(label, card), row * 2, col, 1, span);
        text = new TStaticText(card);
        QFont f = text->font();
        f.setBold(true);
        text->setFont(f);
        QPalette pal = text->palette();
        pal.setColor(QPalette::Window, kCardColor);
        pal.setColor(QPalette::WindowText, color);
        text->setPalette(pal);
        button = new QToolButton(card);
        button->setText(QStringLiteral("..."));
        auto *line = new QHBoxLayout;
        line->setSpacing(1);
        line->addWidget(text, 1);
        line->addWidget(button);
        grid->addLayout(line, row * 2 + 1, col, 1, span);
        // The text and the "..." button run the same handler, copied by value because the
        // connections outlive this lambda's arguments.
        auto run = [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
        connect(button, &QToolButton::clicked, this, run);
        connect(text, &TStaticText::clicked, this, run);
    };
    const QColor maroon(0x80, 0, 0);
    field(QStringLiteral("Номер телефона"), stPhoneNum, bnPhoneNum, Qt::blue, 0, 0, 1,
          &TfrmSotrudPhonesEditor::bnPhoneNumClick);
    field(QStringLiteral("Табельный номер"), stTabelNum, bnTabelNum, maroon, 0, 1, 1,
          &TfrmSotrudPhonesEditor::bnTabelNumClick);
    field(QStringLiteral("Ф.И.О."), stAlias, bnAlias, maroon, 1, 0, 2,
          &TfrmSotrudPhonesEditor::bnAliasClick);
    field(QStringLiteral("Подразделение"), stDepartment, bnDepartment, maroon, 2, 0, 2,
          &TfrmSotrudPhonesEditor::bnDepartmentClick);
    field(QStringLiteral("Должность"), stPosition, bnPosition, maroon, 3, 0, 2,
          &TfrmSotrudPhonesEditor::bnPositionClick);
    field(QStringLiteral("E-Mail"), stEMail, bnEMail, QColor(0, 0x80, 0), 4, 0, 2,
          &TfrmSotrudPhonesEditor::bnEMailClick);
    field(QStringLiteral("Комментарий для сводных отчетов"), stSvodComment, bnSvodComment, maroon,
          5, 0, 2, &TfrmSotrudPhonesEditor::bnSvodCommentClick);

    // Grid row 12 is the first one free after the last field, whose row 5 takes grid rows 10 and
    // 11. A further field would have to move this and the two rows below.
    grid->addWidget(new QLabel(QStringLiteral("Дополнительная информация о сотруднике"), card), 12,
                    0, 1, 2);
    memComments = new QPlainTextEdit(card);
    memComments->setReadOnly(true);
    // Lines are not wrapped, so a long comment may need a horizontal bar as well as a vertical
    // one; ShowEmployeeCard looks at both to decide on the hint.
    memComments->setLineWrapMode(QPlainTextEdit::NoWrap);
    memComments->viewport()->setCursor(Qt::PointingHandCursor);
    memComments->setFocusPolicy(Qt::ClickFocus);
    // A scroll area's mouse events arrive at its viewport, so a filter on the memo itself would
    // not see the clicks.
    memComments->viewport()->installEventFilter(this);
    bnComments = new QToolButton(card);
    bnComments->setText(QStringLiteral("..."));
    auto *memLine = new QHBoxLayout;
    memLine->addWidget(memComments, 1);
    memLine->addWidget(bnComments, 0, Qt::AlignTop);
    grid->addLayout(memLine, 13, 0, 1, 2);
    connect(bnComments, &QToolButton::clicked, this,
            [this] { Guarded([this] { bnCommentsClick(); }); });

    // The document buttons and counters get their captions, icons and state in ShowEmployeeCard,
    // as they depend on the employee.
    bnPhoneNumDocs = new QPushButton(card);
    bnPhoneNumDocs->setToolTip(QStringLiteral("Прикрепленные к номеру телефона документы"));
    lblPhoneNumDocsCount = new QLabel(card);
    bnTabNumDocs = new QPushButton(card);
    bnTabNumDocs->setToolTip(
        QStringLiteral("Прикрепленные к табельному номеру (сотруднику) документы"));
    lblTabNumDocsCount = new QLabel(card);
    auto *docs = new QGridLayout;
    docs->addWidget(bnPhoneNumDocs, 0, 0);
    docs->addWidget(lblPhoneNumDocsCount, 0, 1);
    docs->addWidget(bnTabNumDocs, 1, 0);
    docs->addWidget(lblTabNumDocsCount, 1, 1);
    grid->addLayout(docs, 14, 0, 1, 2);
    connect(bnPhoneNumDocs, &QPushButton::clicked, this,
            [this] { Guarded([this] { bnPhoneNumDocsClick(); }); });
    connect(bnTabNumDocs, &QPushButton::clicked, this,
            [this] { Guarded([this] { bnTabNumDocsClick(); }); });
    return card;
}

// Builds the six limit types and the twelve limit values. A type's letter is both the value stored
// in limit_type and the Tag shared by the controls that belong to it, so changing a letter affects
// the stored data and the enabling alike.
QWidget *TfrmSotrudPhonesEditor::CreateLimits() {
    grpLimits = new QGroupBox(QStringLiteral("Сотрудник оплачивает (лимиты)"));
    auto *grid = new QGridLayout(grpLimits);
    // Next free grid row. The type lambda advances it by one; rows for captions and values are
    // reserved by hand between the calls.
    int line = 0;
    // Adds a radio button and its caption as a separate label, because a label can wrap. Both
    // carry the type's tag.
    auto type = [&](QRadioButton *&rb, const QString &name, QChar letter, const QString &caption,
                    const QString &hint) {
        rb = new QRadioButton(grpLimits);
        rb->setObjectName(name);
        SetTag(rb, letter.unicode());
        rb->setToolTip(hint);
        auto *label = new QLabel(caption, grpLimits);
        label->setWordWrap(true);
        label->setToolTip(hint);
        SetTag(label, letter.unicode());
        grid->addWidget(rb, line, 0);
        grid->addWidget(label, line, 1, 1, 5);
        ++line;
        // The capture copies the pointer held in the member, not the reference to it, so the slot
        // stays valid once CreateLimits has returned.
        connect(rb, &QRadioButton::clicked, this,
                [this, rb] { Guarded([this, rb] { rb_limit_type_click(rb); }); });
    };
    // Adds one limit value and records what EditLimitField needs for it: the database column, the
    // matching TLimits member and the prompt of the dialog.
    auto limit = [&](int row, int col, const QString &column, int TLimits::*field,
                     const QString &prompt, QChar letter) {
        TLimitControl c;
        c.Text = new TStaticText(grpLimits);
        c.Text->setAlignment(Qt::AlignCenter);
        QPalette pal = c.Text->palette();
        pal.setColor(QPalette::Window, kCardColor);
        pal.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
        c.Text->setPalette(pal);
        c.Button = new QToolButton(grpLimits);
        c.Button->setText(QStringLiteral("..."));
        SetTag(c.Text, letter.unicode());
        SetTag(c.Button, letter.unicode());
        c.Column = column;
        c.Field = field;
        c.Prompt = prompt;
        auto *box = new QHBoxLayout;
        box->setSpacing(1);
        box->addWidget(c.Text, 1);
        box->addWidget(c.Button);
        grid->addLayout(box, row, col);
        // The slot keeps an index and not a reference, since later appends may move the elements
        // of Limits in memory.
        const int index = int(Limits.size());
        Limits.append(c);
        auto run = [this, index] { Guarded([this, index] { EditLimitField(index); }); };
        connect(c.Button, &QToolButton::clicked, this, run);
        connect(c.Text, &TStaticText::clicked, this, run);
    };
    const QString colsCaption[] = {QStringLiteral("Местные"), QStringLiteral("Меж/гор."),
                                   QStringLiteral("Роуминг"), QStringLiteral("sms/mms"),
                                   QStringLiteral("Internet")};
    type(rb_limit_all, QStringLiteral("rb_limit_all"), QLatin1Char('A'),
         QStringLiteral("Сотрудник оплачивает все вызовы (звонки, sms, gprs)"),
         Lines({QStringLiteral("Сотрудник оплачивает все расходы по телефону."), Rule(83),
                QStringLiteral("Звонки на телефоны сотрудников и партнеров,"),
                QStringLiteral("а также абонентскую плату и прочие расходы "),
                QStringLiteral("может взять на себя Организация")}));
    type(rb_limit_None, QStringLiteral("rb_limit_None"), QLatin1Char('N'),
         QStringLiteral("Ничего (все звонки, sms и gprs оплачивает организация)"),
         Lines({QStringLiteral("Организация берет на себя все расходы по "),
                QStringLiteral("звонкам, sms и gprs-трафику сотрудника."), Rule(76),
                QStringLiteral("На сотрудника можно отнести "),
                QStringLiteral("абонентскую плату и прочие расходы.")}));
    type(rb_limit_full, QStringLiteral("rb_limit_full"), QLatin1Char('F'),
         QStringLiteral("Превышение всех затрат (руб.)"),
         Lines({QStringLiteral("Сотрудник оплачивает превышение суммарных расходов по телефону"),
                QStringLiteral("(в том числе абонентскую плату и прочие расходы)."), Rule(101),
                QStringLiteral("Организация на себя берет только оплату установленного лимита."),
                QStringLiteral("Все что сверху - оплачивает сотрудник")}));
    // The row after the caption is kept for the single value of this type. Here line is 3 after
    // the first three types, so fullLine is 3 and the next type starts in row 4.
    const int fullLine = line;
    ++line;
    type(rb_limit_total, QStringLiteral("rb_limit_total"), QLatin1Char('T'),
         QStringLiteral("Превышение затрат на вызовы (звонки)  (руб.)"),
         Lines({QStringLiteral("Сотрудник оплачивает превышение установленного лимита."), Rule(94),
                QStringLiteral("Если организация оплачивает звонки на сотрудников или партнеров,"),
                QStringLiteral("то эти затраты при расчетах не будут учитывается."), Rule(94),
                QStringLiteral("Организация может взять на себя оплату "),
                QStringLiteral("абоненской платы и прочих расходов")}));
    const int totalLine = line;
    ++line;
    type(rb_limit_money, QStringLiteral("rb_limit_money"), QLatin1Char('M'),
         QStringLiteral("Превышение затрат на услуги (руб.)"),
         Lines({QStringLiteral("Сотрудник оплачивает превышение лимитов "),
                QStringLiteral("(в рублях) на различные услуги"), Rule(76),
                QStringLiteral("Организация может взять на себя оплату "),
                QStringLiteral("звонков сотрудникам и партнерам, а также "),
                QStringLiteral("абоненскую плату и прочие расходы")}));
    // Two rows are reserved, one for the service captions and one for the values. With the calls
    // above, moneyLine is 7, the values go to row 8 and the volume type starts in row 9.
    const int moneyLine = line;
    line += 2;
    type(rb_limit_volume, QStringLiteral("rb_limit_volume"), QLatin1Char('V'),
         QStringLiteral("Превышение объема услуг (мин, шт, мб)"),
         Lines({QStringLiteral("Сотрудник оплачивает превышение лимитов "),
                QStringLiteral("(количество минут, sms или gprs-трафика) на различные услуги"),
                Rule(85),
                QStringLiteral("Организация может взять на себя оплату звонков сотрудникам "),
                QStringLiteral("и партнерам, а также абоненскую плату и прочие расходы")}));
    const int volumeLine = line;
    line += 2;
    // The same five services head both tables. The captions carry the table's letter, so they are
    // enabled and disabled together with the values under them.
    for (int i = 0; i < 5; ++i) {
        auto *m = new QLabel(colsCaption[i], grpLimits);
        SetTag(m, 'M');
        grid->addWidget(m, moneyLine, 1 + i, Qt::AlignCenter);
        auto *v = new QLabel(colsCaption[i], grpLimits);
        SetTag(v, 'V');
        grid->addWidget(v, volumeLine, 1 + i, Qt::AlignCenter);
    }
    // In the order of the limit table.
    limit(totalLine, 1, QStringLiteral("limit_money_Total"), &TLimits::limit_money_Total,
          QStringLiteral("Лимит общих затрат (руб./у.е.)"), QLatin1Char('T'));
    // The order of these calls fixes the indexes used by LimitText, LimitEditable and
    // EditLimitField: 0 is the total, 1 the full limit, 2 to 6 the money limits and 7 to 11 the
    // volumes. A call inserted in between would shift those after it.
    limit(fullLine, 1, QStringLiteral("limit_money_Full"), &TLimits::limit_money_Full,
          QStringLiteral("Лимит общих затрат с учетом абон.платы и пр.расходов (руб./у.е.)"),
          QLatin1Char('F'));
    // Columns 1 to 5 must match colsCaption, whose entry i stands in column i + 1.
    limit(moneyLine + 1, 1, QStringLiteral("limit_money_Local"), &TLimits::limit_money_Local,
          QStringLiteral("Лимит затрат на местные звонки (руб./у.е.)"), QLatin1Char('M'));
    limit(moneyLine + 1, 2, QStringLiteral("limit_money_MG"), &TLimits::limit_money_MG,
          QStringLiteral("Лимит затрат на междугородние звонки (руб./у.е.)"), QLatin1Char('M'));
    limit(moneyLine + 1, 3, QStringLiteral("limit_money_rouming"), &TLimits::limit_money_rouming,
          QStringLiteral("Лимит затрат на звонки в роуминге (руб./у.е.)"), QLatin1Char('M'));
    limit(moneyLine + 1, 4, QStringLiteral("limit_money_SMS"), &TLimits::limit_money_SMS,
          QStringLiteral("Лимит затрат на SMS/MMS (руб./у.е.)"), QLatin1Char('M'));
    limit(moneyLine + 1, 5, QStringLiteral("limit_money_Internet"), &TLimits::limit_money_Internet,
          QStringLiteral("Лимит затрат на Internet (руб./у.е.)"), QLatin1Char('M'));
    limit(volumeLine + 1, 1, QStringLiteral("limit_volume_Local"), &TLimits::limit_volume_Local,
          QStringLiteral("Лимит объема местных звонков (мин.)"), QLatin1Char('V'));
    limit(volumeLine + 1, 2, QStringLiteral("limit_volume_MG"), &TLimits::limit_volume_MG,
          QStringLiteral("Лимит объема междугородних звонков (мин.)"), QLatin1Char('V'));
    limit(volumeLine + 1, 3, QStringLiteral("limit_volume_rouming"), &TLimits::limit_volume_rouming,
          QStringLiteral("Лимит объема звонков в роуминге (мин.)"), QLatin1Char('V'));
    limit(volumeLine + 1, 4, QStringLiteral("limit_volume_SMS"), &TLimits::limit_volume_SMS,
          QStringLiteral("Лимит количества SMS/MMS сообщений (шт.)"), QLatin1Char('V'));
    limit(volumeLine + 1, 5, QStringLiteral("limit_volume_Internet"),
          &TLimits::limit_volume_Internet, QStringLiteral("Лимит Internet-трафика (Мб.)"),
          QLatin1Char('V'));
    // A starting choice until a card is loaded. setChecked does not emit clicked, so this does not
    // reach the handler or the database.
    rb_limit_all->setChecked(true);
    return grpLimits;
}

// Builds four rows that ask who pays, the organization or the employee. The number of a row is its
// grid row, below the headings in row 0, and also its tag, by which UpdateLimitControls hides it.
QWidget *TfrmSotrudPhonesEditor::CreatePayOrg() {
    grpPayOrg = new QGroupBox(QStringLiteral("Дополнительные параметры распределения затрат"));
    auto *grid = new QGridLayout(grpPayOrg);
    auto *h1 = new QLabel(QStringLiteral("Доп. параметр"), grpPayOrg);
    auto *h2 = new QLabel(QStringLiteral("Оплачивает"), grpPayOrg);
    for (QLabel *h : {h1, h2}) {
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        h->setStyleSheet(QStringLiteral("color: #800000"));
    }
    grid->addWidget(h1, 0, 0);
    grid->addWidget(h2, 0, 1, 1, 2);
    // The prefix matters beyond naming: rb_org_pay_org_Click finds the database column from the
    // start of the object name and the answer from its ending.
    auto row = [&](int tag, const QString &label, const QString &hint, const QString &prefix,
                   QRadioButton *&org, QRadioButton *&sotr) {
        auto *l = new QLabel(label, grpPayOrg);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setToolTip(hint);
        // Each pair is a group of its own.
        auto *pair = new QWidget(grpPayOrg);
        // Radio buttons exclude each other within one parent. Placed directly in grpPayOrg, the
        // eight buttons would allow a single choice for the four questions together.
        auto *pairLayout = new QHBoxLayout(pair);
        pairLayout->setContentsMargins(0, 0, 0, 0);
        org = new QRadioButton(QStringLiteral("Организация"), pair);
        org->setObjectName(prefix + QStringLiteral("_pay_org"));
        sotr = new QRadioButton(QStringLiteral("Сотрудник"), pair);
        sotr->setObjectName(prefix + QStringLiteral("_pay_sotr"));
        sotr->setChecked(true);
        pairLayout->addWidget(org);
        pairLayout->addWidget(sotr);
        // The label, the container and both buttons get the tag, so hiding by tag removes the
        // complete row.
        for (QWidget *w : {static_cast<QWidget *>(l), pair, static_cast<QWidget *>(org),
                           static_cast<QWidget *>(sotr)})
            SetTag(w, tag);
        grid->addWidget(l, tag, 0);
        grid->addWidget(pair, tag, 1, 1, 2);
        for (QRadioButton *rb : {org, sotr})
            connect(rb, &QRadioButton::clicked, this,
                    [this, rb] { Guarded([this, rb] { rb_org_pay_org_Click(rb); }); });
    };
    row(1, QStringLiteral("Абонентскую плату"),
        Lines({QStringLiteral("Абонентскую плату (если она присутствует "),
               QStringLiteral("в исходной детализации оплачивает...")}),
        QStringLiteral("rb_abon_plata"), rb_abon_plata_pay_org, rb_abon_plata_pay_sotr);
    row(2, QStringLiteral("Прочие платежи"),
        Lines({QStringLiteral("Прочие платежи (если они присутствуют "),
               QStringLiteral("в исходной детализации) оплачивает...")}),
        QStringLiteral("rb_other_plata"), rb_other_plata_pay_org, rb_other_plata_pay_sotr);
    row(3, QStringLiteral("Вызовы на сотрудников"),
        Lines({QStringLiteral("Вызовы на телефоны сотрудников (номера из справочника"),
               QStringLiteral("\"Сотрудники\", который сейчас редактируется) оплачивает...")}),
        QStringLiteral("rb_call_to_sotrud"), rb_call_to_sotrud_pay_org, rb_call_to_sotrud_pay_sotr);
    row(4, QStringLiteral("Вызовы на  партнеров"),
        Lines({QStringLiteral("Вызовы на телефоны партнеров (номера"),
               QStringLiteral("из справочника \"Партнеры\") оплачивает...")}),
        QStringLiteral("rb_call_to_partner"), rb_call_to_partner_pay_org,
        rb_call_to_partner_pay_sotr);
    return grpPayOrg;
}

// ---- Grid --------------------------------------------------------------------------------

void TfrmSotrudPhonesEditor::Renumber() {
    // Rewrites the numbers by present position, leaving out header row 0. It runs after a refill
    // and after a deletion; the sort handler does not call it.
    for (int r = 1; r < ASG->RowCount(); ++r)
        ASG->SetCells(colNN, r, QString::number(r));
}

// The index counts the limits in the order CreateLimits adds them; the caller must keep it within
// 0 to 11.
QString TfrmSotrudPhonesEditor::LimitText(int index) const {
    return Limits[index].Text->text();
}

// The state of the "..." button stands for the whole limit, since UpdateLimitControls switches the
// text and the button by the same tag.
bool TfrmSotrudPhonesEditor::LimitEditable(int index) const {
    return Limits[index].Button->isEnabled();
}

// Phone number of the current data row, which is the key for the database writes. An empty result
// means there is no such row, and the editing handlers take it as the signal to do nothing.
QString TfrmSotrudPhonesEditor::CurrentPhone() const {
    const int row = ASG->Row();
    if (row < 1 || row >= ASG->RowCount())
        return QString();
    return ASG->Cells(colPhone, row);
}

// Reloads the whole directory and goes to its first row. Also passed to the import as the way to
// refresh the grid.
void TfrmSotrudPhonesEditor::FillTable() {
    // The button is taken off while its row still exists; resetting the position then keeps later
    // code from looking for it in the new rows.
    MoveKeyButton(FLastCol, FLastRow, -1, -1);
    FLastRow = FLastCol = -1;
    // Leaves just the header, so the old rows are not on screen while the new ones are being read.
    ASG->SetRowCount(1);
    show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on each way out, including an exception from the query,
    // which would otherwise leave the wait cursor on.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const QList<Storage::TDirectoryRow> rows = FPhones.EmployeeRows();
    ASG->BeginUpdate();
    // One row more than the data because of the header: list item i goes to grid row i + 1.
    ASG->SetRowCount(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        ASG->SetCells(colNN, i + 1, QString::number(i + 1));
        ASG->SetCells(colPhone, i + 1, rows[i].PhoneNum);
        ASG->SetCells(colAlias, i + 1, rows[i].Alias);
        // In the rows from EmployeeRows the Third field carries the department.
        ASG->SetCells(colDepartment, i + 1, rows[i].Third);
    }
    ASG->EndUpdate();
    if (ASG->RowCount() > 1) {
        ASG->SetCurrentCell(colPhone, 1);
        // The card is loaded directly, as the grid need not report a change when the current cell
        // already was the first one.
        ShowEmployeeCard(ASG->Cells(colPhone, 1));
    }
    Renumber();
}

// Looks for the text in the current column, or in the phone column if there is none, and stops at
// the first row that contains it: "123" finds 8123456. Without a match the current cell stays, and
// the window is shown in either case.
void TfrmSotrudPhonesEditor::ShowPhone(const QString &PhoneNum) {
    if (!PhoneNum.isEmpty()) {
        const int col = ASG->Col() >= 0 ? ASG->Col() : colPhone;
        for (int r = 1; r < ASG->RowCount(); ++r)
            if (ASG->Cells(col, r).contains(PhoneNum, Qt::CaseInsensitive)) {
                ASG->SetCurrentCell(col, r);
                break;
            }
    }
    show();
}

// Takes the key button from the old cell and puts one into the new cell. A position of -1 skips
// its half, so callers pass -1, -1 as the target just to remove the button, or as the source just
// to add one.
void TfrmSotrudPhonesEditor::MoveKeyButton(int oldCol, int oldRow, int col, int row) {
    if (oldRow >= 1 && oldRow < ASG->RowCount() && oldCol >= 0 && ASG->HasButton(oldCol, oldRow))
        ASG->RemoveButton(oldCol, oldRow);
    // The header row and the number column get no button, since there is nothing to edit in them.
    if (row >= 1 && row < ASG->RowCount() && col >= 1) {
        // Built on the first call and then reused; a static at file level would be created before
        // the application object that pixmaps need.
        static const QPixmap glyph = DirectoryGrid::KeyGlyph();
        ASG->AddBitmapButton(col, row, 20, 20, glyph, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Moves the button with the current cell and loads the card when the row is another one; a step
// between columns of the same row costs no query.
void TfrmSotrudPhonesEditor::CurrentCellChanged(int oldCol, int oldRow, int col, int row) {
    if (oldCol == col && oldRow == row)
        return;
    MoveKeyButton(oldCol, oldRow, col, row);
    // Recorded before the card is loaded, so the remembered position matches the button even if
    // that query throws.
    FLastCol = col;
    FLastRow = row;
    if (row != oldRow && row >= 1 && row < ASG->RowCount())
        ShowEmployeeCard(ASG->Cells(colPhone, row));
}

// Used for changing a number as well as for adding one, since both can meet a number that exists
// already. A false result means the statement did not go through, and callers then leave the grid
// as it was.
bool TfrmSotrudPhonesEditor::RunInsert(const std::function<void()> &statement) {
    return FormMethods::RunRefusingDuplicate(
        statement, QStringLiteral("Такой телефон уже существует в базе данных!"),
        QStringLiteral("Ошибка добавления телефона"), this);
}

// Edits a cell from its key button or from the edit command. The department comes from the picker,
// the number and the name from an input dialog; the number column has no branch and so does
// nothing.
void TfrmSotrudPhonesEditor::ASGButtonClick(int col, int row) {
    if (row < 1 || row >= ASG->RowCount())
        return;
    const QString phone = ASG->Cells(colPhone, row);
    QString value = ASG->Cells(col, row);
    bool depNamesChanged = false;
    if (col == colDepartment) {
        if (QueryDepartment(FContext, value, depNamesChanged)) {
            // The database comes first: if the write throws, the cell still shows the stored
            // value.
            FPhones.SetText(QStringLiteral("Department"), value, phone);
            ASG->SetCells(col, row, value);
            ShowEmployeeCard(phone);
        }
    } else if (col == colPhone || col == colAlias) {
        Platform::InputRequest r;
        r.parent = this;
        r.caption = QStringLiteral("Редактор");
        r.prompt = col == colPhone ? QStringLiteral("Введите номер телефона")
                                   : QStringLiteral("Введите имя сотрудника");
        r.value = value;
        r.maxLength = col == colPhone ? 50 : 150;
        const std::optional<QString> v = Dialogs::Input(r);
        if (v) {
            if (col == colPhone) {
                // The number is itself the key, so the old one is passed along to find the record,
                // and the card is reloaded under the new one.
                if (RunInsert([&] { FPhones.SetNumber(*v, phone); })) {
                    ASG->SetCells(col, row, *v);
                    ShowEmployeeCard(*v);
                }
            } else {
                FPhones.SetText(QStringLiteral("Alias"), *v, phone);
                ASG->SetCells(col, row, *v);
                ShowEmployeeCard(phone);
            }
        }
    }
    // Checked apart from the picker's result, because the user can rename departments in the list
    // and then cancel.
    if (depNamesChanged) {
        // A renamed department may belong to many employees, so the column is refreshed for the
        // whole grid. Rows are matched by phone number, not by position, as the grid may be sorted
        // differently; here the Alias field carries the department.
        const QList<Storage::TDirectoryRow> deps = FPhones.EmployeeDepartments();
        for (int r = 1; r < ASG->RowCount(); ++r)
            for (const Storage::TDirectoryRow &d : deps)
                if (d.PhoneNum == ASG->Cells(colPhone, r)) {
                    ASG->SetCells(colDepartment, r, d.Alias);
                    break;
                }
    }
}

// Adds a phone in three steps: a lookup that can name the directory already holding the number,
// the insert, and a new row at the end of the grid.
void TfrmSotrudPhonesEditor::bnAddClick() {
    Platform::InputRequest r;
    r.parent = this;
    r.caption = QStringLiteral("Номер телефона");
    r.prompt = QStringLiteral("Введите номер телефона");
    r.maxLength = 50;
    const std::optional<QString> v = Dialogs::Input(r);
    if (!v)
        return;
    // Input of blanks alone ends up empty here and is treated like Cancel.
    const QString phone = v->trimmed();
    if (phone.isEmpty())
        return;
    // The lookup uses the number converted by PhoneNumTo10, while the number as typed is what the
    // grid shows; both are stored.
    const QString key = CommonMethods::PhoneNumTo10(phone);
    if (const auto known = FPhones.FindKey(key)) {
        Dialogs::MessageBox(
            QStringLiteral("Такой телефон уже существует в справочнике \"") +
                CommonMethods::PhoneSpravName(known->PhoneType) + QStringLiteral("\"!"),
            QStringLiteral("Ошибка добавления телефона"), MsgIcon::Warning, MsgButtons::Ok, this);
        return;
    }
    // The insert can still be refused as a duplicate after the lookup found nothing; no row is
    // added then.
    if (!RunInsert([&] { FPhones.Insert(key, phone, QStringLiteral("S")); }))
        return;
    // The row count includes the header, so it is both the index and the number of the new row:
    // with three employees it is 4, and the new one becomes row 4 with number 4.
    const int row = ASG->RowCount();
    ASG->SetRowCount(row + 1);
    ASG->SetCells(colNN, row, QString::number(row));
    ASG->SetCells(colPhone, row, phone);
    ASG->SetCells(colAlias, row, QString());
    ASG->SetCells(colDepartment, row, QString());
    ASG->SetCurrentCell(colPhone, row);
    ShowEmployeeCard(phone);
}

// Deletes the current phone after a confirmation, first in the database and then in the grid, so a
// failed delete leaves the row in place.
void TfrmSotrudPhonesEditor::bnDelClick() {
    const int row = ASG->Row();
    if (ASG->RowCount() < 2 || row < 1 || row >= ASG->RowCount())
        return;
    const QString phone = ASG->Cells(colPhone, row);
    if (Dialogs::MessageBox(Rtl::Format(QStringLiteral("Удалить телефон %s?"), {phone}),
                            QStringLiteral("Подтверждение"), MsgIcon::Question, MsgButtons::YesNo,
                            this) != MsgResult::Yes)
        return;
    FPhones.Delete(phone);
    // Must precede RemoveRows: afterwards the same row index would mean the next employee, or no
    // row.
    MoveKeyButton(FLastCol, FLastRow, -1, -1);
    FLastRow = FLastCol = -1;
    ASG->RemoveRows(row, 1);
    if (ASG->RowCount() > 1) {
        // The row that moved up becomes current, or the last one if the end was deleted. With five
        // employees, deleting row 2 stays on 2, while deleting row 5 gives min(5, 4) = 4.
        const int current = qMin(row, ASG->RowCount() - 1);
        // Keeps the column but goes no further left than the phone column, because the number
        // column takes no key button.
        ASG->SetCurrentCell(qMax(1, ASG->Col()), current);
        ShowEmployeeCard(ASG->Cells(colPhone, current));
    } else
        ShowEmployeeCard(QString());
    // Closes the gap in the numbers left by the removed row.
    Renumber();
}

// Typing and the Find button share one search routine and differ just in its last argument.
void TfrmSotrudPhonesEditor::edFindChange() {
    DirectoryGrid::FindInGrid(ASG, edFind, true);
}

void TfrmSotrudPhonesEditor::bnFindClick() {
    DirectoryGrid::FindInGrid(ASG, edFind, false);
}

// ---- Card --------------------------------------------------------------------------------

void TfrmSotrudPhonesEditor::SetDocsLook(QPushButton *button, QLabel *label, int count) {
    // Shows at a glance whether documents exist: bold blue text and a blue clip, or normal text
    // and a gray clip. Both states are set in full because the same widgets serve one employee
    // after another.
    QFont f = label->font();
    f.setBold(count > 0);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText,
                 count > 0 ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
    label->setPalette(pal);
    button->setIcon(QIcon(ClipGlyph(count > 0 ? QColor(Qt::blue) : QColor(Qt::gray))));
    // Keeps the state in words beside the icon, since a pixmap cannot easily be asked which colour
    // it was drawn in.
    button->setProperty("paperclip", count > 0 ? QStringLiteral("paperclip_blue")
                                               : QStringLiteral("paperclip_gray"));
}

// A negative value means no limit; 0 is a real limit and is shown as 0.
void TfrmSotrudPhonesEditor::ShowLimitValue(int value, TStaticText *text) {
    // The hint ("Без лимита" for no limit) is set again by the text's paint.
    text->setText(value < 0 ? QStringLiteral("Б/Л") : QString::number(value));
}

// Loads one employee into the card, limits, cost sharing and documents. An unknown or empty number
// is allowed: the fields become blank and the limits take their defaults, which is how bnDelClick
// clears the card after the last row.
void TfrmSotrudPhonesEditor::ShowEmployeeCard(const QString &PhoneNum) {
    std::unique_ptr<Platform::TADOQuery> q = FPhones.EmployeeCard(PhoneNum);
    const bool found = !q->Eof();
    // Reads a column only if a record was found; otherwise the same assignments below clear the
    // fields.
    auto text = [&](const char *name) {
        return found ? q->FieldByName(QString::fromLatin1(name)).AsString() : QString();
    };
    stPhoneNum->setText(text("PhoneNum"));
    stTabelNum->setText(text("TabelNum"));
    stAlias->setText(text("Alias"));
    stDepartment->setText(text("Department"));
    stPosition->setText(text("Posit"));
    stEMail->setText(text("EMail"));
    stSvodComment->setText(text("SvodComment"));
    memComments->setPlainText(text("Comments"));
    // Must run before the hint is set, because the scroll bar policies it leaves behind tell
    // whether the comments fit.
    FormMethods::UpdateMemoScrollBars(memComments);
    memComments->setToolTip(memComments->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                    memComments->horizontalScrollBarPolicy() ==
                                        Qt::ScrollBarAlwaysOff
                                ? QString()
                                : memComments->toPlainText());

    // Limits and who pays; selecting from here writes nothing.
    FUpdateLimitTypeInBase = false;
    // Without a record, the limits are reset, so those of the previous employee do not stay in
    // memory.
    if (found)
        FCurrentPhoneLimits->SetByDataBase(*q);
    else
        *FCurrentPhoneLimits = TLimits();
    // An empty or unknown letter falls through to the type where the employee pays for everything.
    const QString type = text("limit_type");
    QRadioButton *rb = type == QLatin1String("N")   ? rb_limit_None
                       : type == QLatin1String("T") ? rb_limit_total
                       : type == QLatin1String("M") ? rb_limit_money
                       : type == QLatin1String("V") ? rb_limit_volume
                       : type == QLatin1String("F") ? rb_limit_full
                                                    : rb_limit_all;
    rb->setChecked(true);
    FUpdateLimitTypeInBase = true;
    // Needs both the checked type and the loaded limits, since the visibility of the cost-sharing
    // rows depends on the total limit too.
    UpdateLimitControls();
    // Each control holds a pointer to its TLimits member, so one loop fills the twelve values.
    for (const TLimitControl &c : Limits)
        ShowLimitValue((*FCurrentPhoneLimits).*(c.Field), c.Text);
    FUpdateOrgPayInBase = false;
    // Both calls are needed: Qt refuses to uncheck the checked button of an exclusive pair. With
    // value false the first call may be ignored, and the second, checking the other button, then
    // clears it.
    const auto pair = [](QRadioButton *org, QRadioButton *sotr, bool value) {
        org->setChecked(value);
        sotr->setChecked(!value);
    };
    pair(rb_abon_plata_pay_org, rb_abon_plata_pay_sotr, FCurrentPhoneLimits->abon_plata_pay_org);
    pair(rb_other_plata_pay_org, rb_other_plata_pay_sotr, FCurrentPhoneLimits->other_plata_pay_org);
    pair(rb_call_to_sotrud_pay_org, rb_call_to_sotrud_pay_sotr,
         FCurrentPhoneLimits->call_to_sotrud_pay_org);
    pair(rb_call_to_partner_pay_org, rb_call_to_partner_pay_sotr,
         FCurrentPhoneLimits->call_to_partner_pay_org);
    FUpdateOrgPayInBase = true;

    // Documents of the phone and of the personnel number.
    const QString key10 = CommonMethods::PhoneNumTo10(PhoneNum);
    const QString tabNum = stTabelNum->text().trimmed();
    // An empty base stands in when no database is open. It is a local object, so the reference
    // below is good only within this call.
    const Classes::TBase fallback;
    const Classes::TBase &base = FContext.Base ? *FContext.Base : fallback;
    // Both are dropped before new ones are built; if building throws, the document handlers find a
    // null pointer and return instead of opening the previous employee's documents.
    FPhoneDocuments.reset();
    FTabelNumDocuments.reset();
    FPhoneDocuments =
        std::make_shared<TFileBasedAssignedDocumentsModel>(base.PhoneDocumentsDir(), key10);
    FTabelNumDocuments =
        std::make_shared<TFileBasedAssignedDocumentsModel>(base.TabelNumDocumentsDir(), tabNum);
    const int phoneDocs = int(FPhoneDocuments->DocumentsList().size());
    const int tabDocs = int(FTabelNumDocuments->DocumentsList().size());
    bnPhoneNumDocs->setText(Rtl::Format(QStringLiteral("Документы к телефону: %s"), {key10}));
    lblPhoneNumDocsCount->setText(Rtl::Format(QStringLiteral("%d шт."), {phoneDocs}));
    bnTabNumDocs->setText(
        Rtl::Format(QStringLiteral("Документы к табельному номеру: %s"), {tabNum}));
    lblTabNumDocsCount->setText(Rtl::Format(QStringLiteral("%d шт."), {tabDocs}));
    // Without a personnel number there is nothing to attach documents to, so its button and
    // counter are disabled; the phone's stay available.
    bnTabNumDocs->setEnabled(!tabNum.isEmpty());
    lblTabNumDocsCount->setEnabled(!tabNum.isEmpty());
    SetDocsLook(bnPhoneNumDocs, lblPhoneNumDocsCount, phoneDocs);
    SetDocsLook(bnTabNumDocs, lblTabNumDocsCount, tabDocs);
}

// Common path of the plain text fields: ask, write the column, show the value. The phone is read
// before the dialog opens, and Cancel changes nothing, while an empty answer is stored as entered.
void TfrmSotrudPhonesEditor::EditCardField(TStaticText *text, const QString &column,
                                           const QString &caption, const QString &prompt,
                                           int maxLength, bool proposals) {
    const QString phone = CurrentPhone();
    if (phone.isEmpty())
        return;
    Platform::InputRequest r;
    r.parent = this;
    r.caption = caption;
    r.prompt = prompt;
    r.value = text->text();
    r.maxLength = maxLength;
    // Offers the values already present in this column, so repeated entries such as positions can
    // be picked instead of typed again.
    if (proposals)
        r.values = FPhones.DistinctValues(column);
    const std::optional<QString> v = Dialogs::Input(r);
    if (!v)
        return;
    // Written before the label changes, so that after a failure the card still shows what is
    // stored.
    FPhones.SetText(column, *v, phone);
    text->setText(*v);
}

// Changes the number from the card. The row is remembered along with the old number, as the cell
// in that row must receive the new one.
void TfrmSotrudPhonesEditor::bnPhoneNumClick() {
    const QString phone = CurrentPhone();
    const int row = ASG->Row();
    if (phone.isEmpty())
        return;
    Platform::InputRequest r;
    r.parent = this;
    r.caption = QStringLiteral("Номер телефона");
    r.prompt = QStringLiteral("Введите новый номер телефона");
    r.value = stPhoneNum->text();
    r.maxLength = 50;
    if (const std::optional<QString> v = Dialogs::Input(r)) {
        bool done = false;
        try {
            done = RunInsert([&] { FPhones.SetNumber(*v, phone); });
        } catch (const std::exception &e) {
            // On failure the cell still has the old number, so the card returns to the stored
            // record before the error goes on, wrapped with an identifier, to Guarded.
            ShowEmployeeCard(ASG->Cells(colPhone, row));
            throw TxException(QString(), {QStringLiteral("{6A3F0F94-2B63-411B-BDCB-161AD8D1135F}")},
                              e);
        }
        if (done) {
            ASG->SetCells(colPhone, row, *v);
            stPhoneNum->setText(*v);
        }
    }
    // Runs after success, refusal and Cancel alike. The cell holds the number now valid in the
    // database, so the right record is read in each case.
    ShowEmployeeCard(ASG->Cells(colPhone, row));
}

void TfrmSotrudPhonesEditor::bnTabelNumClick() {
    if (CurrentPhone().isEmpty())
        return;
    EditCardField(stTabelNum, QStringLiteral("TabelNum"), QStringLiteral("Табельный номер"),
                  QStringLiteral("Введите табельный номер сотрудника"), 50, false);
    // The full reload is needed because the personnel number decides which documents are attached
    // and whether their button is enabled.
    ShowEmployeeCard(CurrentPhone());
}

void TfrmSotrudPhonesEditor::bnAliasClick() {
    const int row = ASG->Row();
    const QString before = stAlias->text();
    EditCardField(stAlias, QStringLiteral("Alias"), QStringLiteral("ФИО"),
                  QStringLiteral("Введите новое имя сотрудника"), 150, false);
    // EditCardField does not report a Cancel, so the label is compared with its earlier text; the
    // grid cell is written just when the two differ.
    if (row >= 1 && row < ASG->RowCount() && stAlias->text() != before)
        ASG->SetCells(colAlias, row, stAlias->text());
}

// Same picker as in the grid, started with the card's value. The card and the cell are updated
// directly, without reading the record again.
void TfrmSotrudPhonesEditor::bnDepartmentClick() {
    const QString phone = CurrentPhone();
    const int row = ASG->Row();
    if (phone.isEmpty())
        return;
    QString value = stDepartment->text();
    bool changed = false;
    if (!QueryDepartment(FContext, value, changed))
        return;
    FPhones.SetText(QStringLiteral("Department"), value, phone);
    stDepartment->setText(value);
    ASG->SetCells(colDepartment, row, value);
}

// The last argument turns on proposals, as it does for the report comment; e-mail, name and
// personnel number are typed freely.
void TfrmSotrudPhonesEditor::bnPositionClick() {
    EditCardField(stPosition, QStringLiteral("Posit"), QStringLiteral("Должность"),
                  QStringLiteral("Введите должность сотрудника"), 150, true);
}

void TfrmSotrudPhonesEditor::bnEMailClick() {
    EditCardField(stEMail, QStringLiteral("EMail"), QStringLiteral("E-Mail"),
                  QStringLiteral("Введите E-Mail сотрудника"), 150, false);
}

void TfrmSotrudPhonesEditor::bnSvodCommentClick() {
    EditCardField(stSvodComment, QStringLiteral("SvodComment"),
                  QStringLiteral("Комментарий для свода"),
                  QStringLiteral("Введите комментарий для сводного отчета"), 250, true);
}

// Reached from the "..." button and, through eventFilter, from a click on the memo.
void TfrmSotrudPhonesEditor::bnCommentsClick() {
    const QString phone = CurrentPhone();
    if (phone.isEmpty())
        return;
    // Removes a selection left in the memo, so it is not highlighted behind the dialog.
    QTextCursor cursor = memComments->textCursor();
    cursor.clearSelection();
    memComments->setTextCursor(cursor);
    Platform::InputRequest r;
    r.parent = this;
    r.caption = QStringLiteral("Комментарии");
    r.prompt = QStringLiteral("Введите комментарии");
    r.value = memComments->toPlainText();
    r.maxLength = 255;
    r.lines = 10;
    // The request keeps a pointer to the font, so this copy has to live until Input returns.
    const QFont font = memComments->font();
    r.font = &font;
    const std::optional<QString> v = Dialogs::Input(r);
    if (!v)
        return;
    FPhones.SetText(QStringLiteral("Comments"), *v, phone);
    memComments->setPlainText(*v);
    FormMethods::UpdateMemoScrollBars(memComments);
}

// Opens the documents of the phone. The dialog shares ownership of the model, so the model
// outlives a reload of the card that resets the member.
void TfrmSotrudPhonesEditor::bnPhoneNumDocsClick() {
    if (!FPhoneDocuments)
        return;
    AssignedDocuments::TFormAssignedDocuments form(window(), FPhoneDocuments,
                                                   QStringLiteral("Телефон"));
    form.Execute(stPhoneNum->text(), CommonMethods::PhoneNumTo10(stPhoneNum->text()),
                 stAlias->text());
    // Documents may have been added or removed, so the card is reloaded to rebuild the models and
    // bring the counters up to date.
    ShowEmployeeCard(CurrentPhone());
}

void TfrmSotrudPhonesEditor::bnTabNumDocsClick() {
    if (!FTabelNumDocuments)
        return;
    // The personnel number is free text, so characters unsuitable in a file name are replaced by
    // underscores before it is passed on.
    const QString tabNum =
        CommonMethods::ChangeBadLettersInFileName(stTabelNum->text().trimmed(), QLatin1Char('_'));
    AssignedDocuments::TFormAssignedDocuments form(window(), FTabelNumDocuments,
                                                   QStringLiteral("Таб.номер"));
    form.Execute(tabNum, tabNum, stAlias->text());
    ShowEmployeeCard(CurrentPhone());
}

// ---- Limits ------------------------------------------------------------------------------

void TfrmSotrudPhonesEditor::rb_limit_type_click(QRadioButton *Sender) {
    const QString phone = CurrentPhone();
    if (phone.isEmpty())
        return;
    if (FUpdateLimitTypeInBase)
        FPhones.SetText(QStringLiteral("limit_type"),
                        QString(QChar(Sender->property("Tag").toInt())), phone);
    UpdateLimitControls();
}

// Derives from the checked type which limits can be edited and which cost-sharing rows are
// visible. Call it after a change of the type or of the total limit.
void TfrmSotrudPhonesEditor::UpdateLimitControls() {
    const std::pair<QChar, QRadioButton *> types[] = {
        {QLatin1Char('A'), rb_limit_all},   {QLatin1Char('N'), rb_limit_None},
        {QLatin1Char('T'), rb_limit_total}, {QLatin1Char('F'), rb_limit_full},
        {QLatin1Char('M'), rb_limit_money}, {QLatin1Char('V'), rb_limit_volume}};
    // Goes by tag through the whole group, so it also disables the radio buttons of the types not
    // chosen; the next loop enables them again, or no other type could be selected.
    for (const auto &[letter, rb] : types)
        FormMethods::SetEnabledByTagID(letter.unicode(), rb->isChecked(), grpLimits);
    for (const auto &[letter, rb] : types)
        rb->setEnabled(true);
    // Starts from all four rows visible and then hides, so nothing remains hidden from the
    // previous type. Types A, M and V keep the four rows.
    for (int tag = 1; tag <= 4; ++tag)
        FormMethods::SetVisibleByTagID(tag, true, grpPayOrg);
    // With this type the organization pays for the calls anyway, so the questions about calls to
    // employees and to partners (rows 3 and 4) are dropped; the subscription fee and other
    // payments remain.
    if (rb_limit_None->isChecked()) {
        FormMethods::SetVisibleByTagID(3, false, grpPayOrg);
        FormMethods::SetVisibleByTagID(4, false, grpPayOrg);
    }
    // The full limit already includes the subscription fee and other payments, and no row is left
    // to ask about.
    if (rb_limit_full->isChecked())
        for (int tag = 1; tag <= 4; ++tag)
            FormMethods::SetVisibleByTagID(tag, false, grpPayOrg);
    // A total type without a set limit hides the same two rows as type N. The value comes from
    // FCurrentPhoneLimits, which therefore has to be up to date before this call.
    if (rb_limit_total->isChecked() &&
        TLimits::IsUnlimited(FCurrentPhoneLimits->limit_money_Total)) {
        FormMethods::SetVisibleByTagID(3, false, grpPayOrg);
        FormMethods::SetVisibleByTagID(4, false, grpPayOrg);
    }
}

// Edits one of the twelve limits by its index in Limits. The steps run from checking the input to
// the database, the text and the value in memory, so bad input stops before anything is changed.
void TfrmSotrudPhonesEditor::EditLimitField(int index) {
    const QString phone = CurrentPhone();
    if (phone.isEmpty() || index < 0 || index >= Limits.size())
        return;
    const TLimitControl &c = Limits.at(index);
    QString value = c.Text->text();
    bool confirmed = false;
    {
        // The inner block destroys the dialog before the value is converted and stored.
        TfrmLimitEditor dialog(window());
        confirmed = dialog.EditLimit(value, QStringLiteral("Лимит"), c.Prompt);
    }
    if (!confirmed)
        return;
    // An empty answer leaves the optional unset, meaning no limit: memory gets -1 and the field
    // shows "Б/Л". An answer of "500" stores and shows 500.
    std::optional<int> limit;
    if (!value.isEmpty()) {
        bool ok = false;
        const int v = value.toInt(&ok);
        // Text that is not an integer raises an error, which Guarded reports; the earlier limit
        // stays.
        if (!ok)
            throw Rtl::EConvertError(
                Rtl::Format(QStringLiteral("'%s' is not a valid integer value"), {value}));
        limit = v;
    }
    FPhones.SetLimit(c.Column, limit, phone);
    ShowLimitValue(limit ? *limit : -1, c.Text);
    (*FCurrentPhoneLimits).*(c.Field) = limit ? *limit : -1;
    // Setting or clearing the total limit can show or hide the rows about calls to employees and
    // partners.
    UpdateLimitControls();
}

// One handler for the eight buttons, which works out column and value from the object name. For
// example, rb_abon_plata_pay_sotr writes "N" to abon_plata_pay_org, and rb_abon_plata_pay_org
// writes "Y" to the same column.
void TfrmSotrudPhonesEditor::rb_org_pay_org_Click(QRadioButton *Sender) {
    const QString phone = CurrentPhone();
    if (!FUpdateOrgPayInBase || phone.isEmpty())
        return;
    // The prefixes must match those given in CreatePayOrg; a name outside the four ends in the
    // exception below instead of a write to a wrong column.
    const QString name = Sender->objectName();
    QString column;
    if (name.startsWith(QLatin1String("rb_call_to_sotrud_pay")))
        column = QStringLiteral("call_to_sotrud_pay_org");
    else if (name.startsWith(QLatin1String("rb_call_to_partner_pay")))
        column = QStringLiteral("call_to_partner_pay_org");
    else if (name.startsWith(QLatin1String("rb_abon_plata_pay")))
        column = QStringLiteral("abon_plata_pay_org");
    else if (name.startsWith(QLatin1String("rb_other_plata_pay")))
        column = QStringLiteral("other_plata_pay_org");
    else
        throw TxException(name + QStringLiteral(": нераспознанный параметр!"),
                          {QStringLiteral("{E3BCE776-B058-4CE0-BEFF-7F15B1027737}")});
    FPhones.SetText(column,
                    name.endsWith(QLatin1String("org")) ? QStringLiteral("Y") : QStringLiteral("N"),
                    phone);
}

// ---- Workbooks ---------------------------------------------------------------------------

void TfrmSotrudPhonesEditor::bnExportClick() {
    // Export and import use the same progress form member.
    PhoneWorkbooks::ExportEmployees(this, FPhones, FProgressForm);
}

void TfrmSotrudPhonesEditor::bnImportClick() {
    // FillTable goes along as a callback, so the workbook code can refresh the grid without
    // knowing this window.
    PhoneWorkbooks::ImportEmployees(this, FPhones, FProgressForm, [this] { FillTable(); });
}

} // namespace Korimo::Forms::SotrudPhones
