/*
 * Runs the user's own Pascal report programs, which are kept in the database by name and fill the
 * page's grid. Picking a list entry loads its program into the editor, and edits go back to the
 * store under FCurrentCustomReportName, which has to stay in step with the editor's text. A run
 * compiles the editor's text with the detail-table placeholder replaced, hands the grid and the
 * queries to the script engine, then executes it. Positions of errors are mapped back from the
 * compiled text to the editor. The engine handles events while a program runs, so FRunning keeps a
 * second compile or run out.
 */
#include "reports/svodcustom.h"

#include "core/commonmethods.h"
#include "core/iprogress.h"
#include "core/txexception.h"
#include "forms/flowlayout.h"
#include "forms/formmethods.h"
#include "forms/gridexcel.h"
#include "platform/codepage/codepage.h"
#include "platform/db/dberror.h"
#include "platform/dialogs/dialogs.h"
#include "platform/editor/codeeditor.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"
#include "platform/os/shellopen.h"
#include "platform/pascal/engine.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "reports/svodpagehost.h"
#include "reports/svodreportmodel.h"
#include "reports/upsi_tromyadvstringgrid.h"
#include "scripting/reportclasses.h"
#include "scripting/scriptbinding.h"
#include "scripting/troadoquery.h"
#include "scripting/upsi_application.h"
#include "scripting/upsi_forms.h"
#include "shell/scriptforms.h"
#include "storage/customreports.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Korimo::Forms::SvodReport {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Exceptions::TxException;
using Classes::Plugins::TROADOQuery::TROADOQuery;
using Platform::Dialogs;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;
using namespace Platform::Pascal;
namespace Plugins = Korimo::Classes::Plugins;

namespace {

// Found without regard to case. It stands in a program where the base's detail-table expression
// belongs, and it stays unexpanded in the editor and in the stored text.
const QString Placeholder = QStringLiteral("<%DETAIL_TABLE%>");
const QString ScriptsPage = QStringLiteral("https://www.korimo.example/tarvexa/reports/");
const QString CrLf = QStringLiteral("\r\n");
const QString FormClass = QStringLiteral("TForm");

QString Section() {
    return QString::fromUtf8(TSvodCustomReports::SettingsSection);
}

// The character offset of a caret place with every line break counted as CR LF.
int CrLfOffset(const QStringList &lines, const Platform::TCaretPos &pos) {
    int offset = 0;
    for (int i = 0; i < pos.Line && i < lines.size(); ++i)
        offset += int(lines[i].size()) + 2;
    return offset + pos.Column;
}

// The offset of a place given by line and column (from 1) in a text.
int OffsetOfLine(const QString &text, int line, int column) {
    int offset = 0;
    for (int l = 1; l < line && offset < text.size(); ++l) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), offset);
        // A line number beyond the last line ends at the end of the text.
        if (lf < 0)
            return int(text.size());
        offset = int(lf) + 1;
    }
    // Column 0 or less is taken as the start of the line, and a column past the end of the text is
    // cut to its length.
    return std::min(int(text.size()), offset + std::max(0, column - 1));
}

// Replaces the last suffix only: "a.b.txt" with ".xlsx" becomes "a.b.xlsx", and "report" becomes
// "report.xlsx".
QString WithExtension(const QString &fileName, const QString &ext) {
    const QFileInfo fi(fileName);
    const QString dir = fi.path();
    const QString base = fi.completeBaseName();
    // QFileInfo reports "." as the path of a bare file name. Such a name gets no directory in
    // front, while one written with "./" keeps it.
    return (dir == QLatin1String(".") && !fileName.startsWith(QLatin1String("./"))
                ? QString()
                : dir + QLatin1Char('/')) +
           base + ext;
}

} // namespace

// ---- program text ----

TCustomReportSource::TCustomReportSource(const QString &EditorText, const QString &FromExpression) {
    // Copies the text in stretches between placeholders and notes for every replacement where it
    // lies in both texts. If "FROM <%DETAIL_TABLE%> d" gets the expression "T1", the compiled text
    // is "FROM T1 d" and the piece holds offset 5 in both texts, with length 2 compiled and 16 in
    // the editor.
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = EditorText.indexOf(Placeholder, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        FCompiled += EditorText.mid(from, at - from);
        // The piece must be recorded between the two appends: at this moment the size of FCompiled
        // is exactly the place where the expression will start.
        FPieces.push_back(
            {int(FCompiled.size()), int(at), int(FromExpression.size()), int(Placeholder.size())});
        FCompiled += FromExpression;
        // The search goes on behind the placeholder in the editor's text, so the inserted
        // expression is not itself searched for placeholders.
        from = at + Placeholder.size();
    }
    FCompiled += EditorText.mid(from);
}

// Relies on FPieces being in ascending order, as the constructor builds them. In the example "FROM
// T1 d", the "d" at compiled offset 8 lies behind the piece, whose shift is 5 + 16 - (5 + 2) = 14,
// so it maps to editor offset 22.
int TCustomReportSource::EditorOffset(int CompiledOffset) const {
    int shift = 0;
    for (const TPiece &p : FPieces) {
        if (CompiledOffset < p.Compiled)
            break;
        // A place inside the inserted expression has no counterpart in the editor, so it maps to
        // the start of the placeholder.
        if (CompiledOffset < p.Compiled + p.CompiledLength)
            return p.Editor;
        shift = p.Editor + p.EditorLength - (p.Compiled + p.CompiledLength);
    }
    return CompiledOffset + shift;
}

// ---- page ----

TSvodCustomReports::TSvodCustomReports(TSvodReport &Report, TSvodPageHost &Host, QWidget *Sheet,
                                       Platform::TAdvStringGrid *Grid)
    : QWidget(Sheet), ASG_CUSTOM(Grid), FReport(Report), FHost(Host), FContext(Host.Context()),
      FPSScript(std::make_unique<Engine>()) {
    // The page takes the grid's place in the sheet's layout; the grid itself moves into the
    // splitter further down.
    if (QLayout *l = Sheet->layout()) {
        l->removeWidget(Grid);
        l->addWidget(this);
    }
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    auto *left = new QVBoxLayout();
    lbScriptList = new QListWidget(this);
    bnCustomReport_CreateNew = new QPushButton(QStringLiteral("Создать новый отчет"), this);
    bnCustomReport_ChangeName = new QPushButton(QStringLiteral("Изменить название"), this);
    bnCustomReport_Delete = new QPushButton(QStringLiteral("Удалить отчет"), this);
    bnCustomReport_Execute = new QPushButton(QStringLiteral("Формировать отчет"), this);
    bnExportCustom = new QPushButton(QStringLiteral("Экспорт"), this);
    bnShowHideScriptText = new QToolButton(this);
    bnShowHideScriptText->setText(QStringLiteral("Программа"));
    bnShowHideScriptText->setCheckable(true);
    lblHomePage = new QLabel(
        QStringLiteral("Подготовленные скрипты отчетов можно загрузить с этой страницы"), this);
    lblHomePage->setWordWrap(true);
    lblHomePage->setCursor(Qt::PointingHandCursor);
    lblHomePage->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    // A label has no click signal, so its hover colours and its click are handled in eventFilter.
    lblHomePage->installEventFilter(this);
    left->addWidget(lbScriptList, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{
             bnCustomReport_CreateNew, bnCustomReport_ChangeName, bnCustomReport_Delete,
             bnCustomReport_Execute, bnExportCustom, bnShowHideScriptText, lblHomePage})
        left->addWidget(w);
    root->addLayout(left);

    Splitter = new QSplitter(Qt::Vertical, this);
    gbScriptText = new QGroupBox(Splitter);
    auto *gl = new QVBoxLayout(gbScriptText);
    auto *barHost = new QWidget(gbScriptText);
    auto *bar = new Classes::Common::TFlowLayout(barHost);
    bnScriptSave = new QPushButton(QStringLiteral("Сохранить (CTRL-S)"), gbScriptText);
    bnScriptSaveAs =
        new QPushButton(QStringLiteral("Сохранить текст программы в файл"), gbScriptText);
    bnScriptLoadFrom =
        new QPushButton(QStringLiteral("Загрузить программу из файла"), gbScriptText);
    bnScriptCompile =
        new QPushButton(QStringLiteral("Компилировать (CTRL-F5 или CTRL-F9)"), gbScriptText);
    bnScriptExecute =
        new QPushButton(QStringLiteral("Выполнить (F5 или F9 или CTRL-ENTER)"), gbScriptText);
    for (QPushButton *b :
         {bnScriptSave, bnScriptSaveAs, bnScriptLoadFrom, bnScriptCompile, bnScriptExecute})
        bar->addWidget(b);
    gl->addWidget(barHost);
    auto *inner = new QSplitter(Qt::Vertical, gbScriptText);
    ScriptEditor = new Platform::TCodeEditor(inner);
    ScriptEditor->SetLanguage(Platform::TEditorLanguage::Pascal);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    ScriptEditor->SetEditorFont(font);
    ScriptEditor->SetTabWidth(2);
    auto *messages = new QWidget(inner);
    auto *ml = new QVBoxLayout(messages);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(new QLabel(QStringLiteral("Ошибки / сообщения компилятора"), messages));
    lbCompilerErrors = new QListWidget(messages);
    ml->addWidget(lbCompilerErrors);
    gl->addWidget(inner, 1);
    Grid->setParent(Splitter);
    // The order counts: the program panel must be entry 0 of the splitter's sizes, because the
    // height is read from and written to that entry.
    Splitter->addWidget(gbScriptText);
    Splitter->addWidget(Grid);
    Splitter->setHandleWidth(5);
    root->addWidget(Splitter, 1);
    const QList<QPair<QObject *, const char *>> names = {
        {lbScriptList, "lbScriptList"},
        {bnCustomReport_CreateNew, "bnCustomReport_CreateNew"},
        {bnCustomReport_ChangeName, "bnCustomReport_ChangeName"},
        {bnCustomReport_Delete, "bnCustomReport_Delete"},
        {bnCustomReport_Execute, "bnCustomReport_Execute"},
        {bnExportCustom, "bnExportCustom"},
        {bnShowHideScriptText, "bnShowHideScriptText"},
        {lblHomePage, "lblHomePage"},
        {Splitter, "Splitter"},
        {gbScriptText, "gbScriptText"},
        {bnScriptSave, "bnScriptSave"},
        {bnScriptSaveAs, "bnScriptSaveAs"},
        {bnScriptLoadFrom, "bnScriptLoadFrom"},
        {bnScriptCompile, "bnScriptCompile"},
        {bnScriptExecute, "bnScriptExecute"},
        {ScriptEditor, "ScriptEditor"},
        {lbCompilerErrors, "lbCompilerErrors"}};
    for (const auto &[object, name] : names)
        object->setObjectName(QString::fromLatin1(name));

    Platform::TMemIniFile *ini = FContext.IniFile;
    FScriptEditorHeight =
        ini ? ini->ReadInteger(Section(), QStringLiteral("ScriptEditorHeight"), 200) : 200;
    // A stored height of zero or less would open the panel with no room for the editor, so the
    // default is used instead.
    if (FScriptEditorHeight <= 0)
        FScriptEditorHeight = 200;
    gbScriptText->hide();
    // The height is remembered only while the panel is shown and has some size. Dragging it shut
    // therefore keeps the last usable height for the next opening.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        if (gbScriptText->isVisible() && Splitter->sizes().value(0) > 0)
            FScriptEditorHeight = Splitter->sizes().value(0);
    });

    connect(ScriptEditor, &Platform::TCodeEditor::Changed, this,
            [this] { bnScriptSave->setEnabled(ScriptEditor->Modified()); });
    ScriptEditor->SetKeyDownHandler([this](QKeyEvent *e) { return ScriptKeyDown(e); });
    // The message list shares the editor's shortcuts: eventFilter passes its key presses to
    // ScriptKeyDown.
    lbCompilerErrors->installEventFilter(this);
    // This signal also comes when code changes the current row. Methods that change the list while
    // name and editor are not yet in step therefore block the list's signals.
    connect(lbScriptList, &QListWidget::currentRowChanged, this, [this] { lbScriptListClick(); });
    connect(lbScriptList, &QListWidget::itemDoubleClicked, this,
            [this] { bnCustomReport_ExecuteClick(); });
    // Wraps a command so that its exception ends in an error box and does not leave the slot,
    // which Qt does not support. Only members that take nothing and return void fit; CompileScript
    // returns bool and so has its own handler below, and bnCustomReport_ExecuteClick catches for
    // itself.
    const auto guarded = [this](void (TSvodCustomReports::*command)()) {
        return [this, command] {
            try {
                (this->*command)();
            } catch (...) {
                TxException::ApplicationException(this, std::current_exception());
            }
        };
    };
    connect(bnCustomReport_CreateNew, &QPushButton::clicked, this,
            guarded(&TSvodCustomReports::bnCustomReport_CreateNewClick));
    connect(bnCustomReport_ChangeName, &QPushButton::clicked, this,
            guarded(&TSvodCustomReports::bnCustomReport_ChangeNameClick));
    connect(bnCustomReport_Delete, &QPushButton::clicked, this,
            guarded(&TSvodCustomReports::bnCustomReport_DeleteClick));
    connect(bnCustomReport_Execute, &QPushButton::clicked, this,
            [this] { bnCustomReport_ExecuteClick(); });
    connect(bnScriptExecute, &QPushButton::clicked, this,
            [this] { bnCustomReport_ExecuteClick(); });
    connect(bnScriptCompile, &QPushButton::clicked, this, [this] {
        try {
            CompileScript();
        } catch (...) {
            TxException::ApplicationException(this, std::current_exception());
        }
    });
    connect(bnScriptSave, &QPushButton::clicked, this,
            guarded(&TSvodCustomReports::SaveCustomReportScript));
    connect(bnScriptSaveAs, &QPushButton::clicked, this,
            guarded(&TSvodCustomReports::bnScriptSaveAsClick));
    connect(bnScriptLoadFrom, &QPushButton::clicked, this,
            guarded(&TSvodCustomReports::bnScriptLoadFromClick));
    connect(bnExportCustom, &QPushButton::clicked, this,
            guarded(&TSvodCustomReports::bnExportCustomClick));
    connect(bnShowHideScriptText, &QToolButton::clicked, this,
            [this] { bnShowHideScriptTextClick(); });

    // Without a connection or a base the queries stay null, and PSScriptExecute then hands the
    // program nil for them.
    if (FContext.DM && FContext.Base)
        for (auto &q : FQueries)
            q = std::make_unique<TROADOQuery>(FContext.DM->ADOConnectionReestr, FContext.Base);
    // The order matters: PSScriptCompile declares variables of the classes that PSScriptCompImport
    // registers.
    PSScriptCompImport();
    PSScriptCompile();
    PSScriptExecImport();
    // The progress window's stop, or a close of the window during a run, ends the run.
    FPSScript->setStopCheck([this] { return FScriptStopped || FHost.WorkStopped(); });
    // Handling events during a run is what lets a click on the stop or a close of the window reach
    // the stop check. It also lets clicks on this page through, which is why compiling and running
    // test FRunning first.
    FPSScript->setEventPump(&Plugins::PumpScriptEvents);
    // A report program is the user's own: it reads and writes files as the user may.
    FPSScript->setFileReading(true);
    FPSScript->setFileWriting(true);

    // Without a data module the list stays empty, and loading and saving then return at once for
    // want of a current item.
    if (FContext.DM) {
        LoadCustomReportList();
        const QString last =
            ini ? ini->ReadString(Section(), QStringLiteral("Last Script Name"), QString())
                : QString();
        const QList<QListWidgetItem *> hit = lbScriptList->findItems(last, Qt::MatchExactly);
        // LoadCustomReportList has already opened the first report, so the remembered one is
        // loaded only if it still exists and is a different one.
        if (!last.isEmpty() && !hit.isEmpty() && last != FCurrentCustomReportName) {
            lbScriptList->setCurrentItem(hit.first());
            FCurrentCustomReportName = last;
            LoadCustomReportScript();
        }
    }
    UpdateCustomReportButtons();
}

// Saves without asking whether the text was modified, so the latest caret place is stored too. A
// failed save is only logged, since an exception must not leave a destructor, and the settings are
// still written afterwards.
TSvodCustomReports::~TSvodCustomReports() {
    try {
        SaveCustomReportScript();
    } catch (const std::exception &e) {
        qWarning("custom report not saved: %s", e.what());
    }
    if (Platform::TMemIniFile *ini = FContext.IniFile) {
        ini->WriteInteger(Section(), QStringLiteral("ScriptEditorHeight"), FScriptEditorHeight);
        ini->WriteString(Section(), QStringLiteral("Last Script Name"), FCurrentCustomReportName);
    }
}

// ---- the report store ----

void TSvodCustomReports::LoadCustomReportList() {
    try {
        // Filling the list and setting the row would otherwise call lbScriptListClick, which may
        // save the editor's text under the name it held before. The first report is therefore
        // selected silently and loaded explicitly below.
        const QSignalBlocker block(lbScriptList);
        lbScriptList->clear();
        lbScriptList->addItems(Storage::CustomReportNames(*FContext.DM->ADOConnectionReestr));
        if (lbScriptList->count() == 0) {
            // With no report there is nothing to save a text under, so the editor refuses typing
            // until bnCustomReport_CreateNewClick lifts this.
            ScriptEditor->SetReadOnly(true);
            return;
        }
        ScriptEditor->SetReadOnly(false);
        lbScriptList->setCurrentRow(0);
        FCurrentCustomReportName = lbScriptList->item(0)->text();
        LoadCustomReportScript();
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("LoadCustomReportList: Ошибка загрузки списка отчетов"),
                          {QStringLiteral("{6E2B9F41-0C7A-4D35-A8E2-93B1F5D4C027}")}, e);
    }
}

void TSvodCustomReports::UpdateCustomReportButtons() {
    // Controls not named here, such as the create button, stay usable with an empty list.
    const bool any = lbScriptList->count() > 0;
    for (QPushButton *b : {bnCustomReport_ChangeName, bnCustomReport_Delete, bnScriptSave,
                           bnScriptSaveAs, bnScriptLoadFrom, bnScriptCompile, bnScriptExecute})
        b->setEnabled(any);
}

void TSvodCustomReports::SetEditorText(const QString &text) {
    ScriptEditor->SetText(text);
}

void TSvodCustomReports::LoadCustomReportScript() {
    if (!lbScriptList->currentItem() || FCurrentCustomReportName.isEmpty())
        return;
    try {
        const std::optional<QString> text = Storage::CustomReportScriptText(
            *FContext.DM->ADOConnectionReestr, FCurrentCustomReportName);
        if (text) {
            // The stored text holds both the program and the caret place, as
            // ComposeCustomReportText put them together on saving.
            const Storage::TCustomReportScript s = Storage::SplitCustomReportText(*text);
            // Joined with CR LF to match CursorPos, which CrLfOffset counted with two characters
            // for every line break.
            SetEditorText(s.Lines.join(CrLf));
            ScriptEditor->SetCaretOffset(s.CursorPos);
            ScriptEditor->EnsureCaretVisible();
        }
        // Filling the editor is not an edit by the user. Left set, the flag would make the next
        // change of report or the next run write the text back for nothing.
        ScriptEditor->SetModified(false);
        bnScriptSave->setEnabled(false);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("LoadCustomReportScript: Ошибка загрузки отчета"),
                          {QStringLiteral("{A93D0E6C-5B17-4F82-9C4E-17D8B2A6F350}")}, e);
    }
}

void TSvodCustomReports::SaveCustomReportScript() {
    // The text is saved under FCurrentCustomReportName, not under the selected row's caption.
    // lbScriptListClick depends on this, as the row has already moved when it saves the previous
    // report.
    if (!lbScriptList->currentItem() || FCurrentCustomReportName.isEmpty())
        return;
    const QStringList lines = ScriptEditor->Lines();
    const QString text =
        Storage::ComposeCustomReportText(lines, CrLfOffset(lines, ScriptEditor->CaretPos()));
    bool found = false;
    try {
        found = Storage::SetCustomReportScriptText(*FContext.DM->ADOConnectionReestr,
                                                   FCurrentCustomReportName, text);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("SaveCustomReportScript: Ошибка сохранения отчета"),
                          {QStringLiteral("{2F7C5A90-E413-4B6D-8D21-C05E9A7B3F18}")}, e);
    }
    // Thrown outside the try block above, so this message reaches the user as it is and not
    // wrapped in the general save error.
    if (!found)
        throw TxException::CreateFmt(QStringLiteral("Отчет \"%s\" в базе данных не найден!"),
                                     {Rtl::OutsideText(FCurrentCustomReportName)},
                                     {QStringLiteral("{D5816B3E-27F9-4C0A-B6E4-8A3F1D92C765}")});
    // Reached only after the store took the text. After a failure the editor still counts as
    // modified, and a later change of report or run tries to save again.
    ScriptEditor->SetModified(false);
    bnScriptSave->setEnabled(false);
}

void TSvodCustomReports::lbScriptListClick() {
    QListWidgetItem *item = lbScriptList->currentItem();
    if (!item)
        return;
    try {
        // The order is the point: the old text is saved while FCurrentCustomReportName still names
        // the old report, then the name changes, then the new text is loaded. If the save throws,
        // the name and the editor's text both stay with the old report.
        if (ScriptEditor->Modified())
            SaveCustomReportScript();
        FCurrentCustomReportName = item->text();
        LoadCustomReportScript();
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

// False tells the caller that the name was not stored. Both callers then return before they touch
// the list or FCurrentCustomReportName, so the page keeps matching the database.
bool TSvodCustomReports::RunNameStatement(const std::function<void()> &statement) {
    return FormMethods::RunRefusingDuplicate(
        statement, QStringLiteral("Отчет с таким названием уже существует!"),
        QStringLiteral("Ошибка добавления нового отчета"), this);
}

void TSvodCustomReports::bnCustomReport_CreateNewClick() {
    Platform::InputRequest r;
    r.parent = this;
    r.caption = QStringLiteral("Новый отчет");
    r.prompt = QStringLiteral("Название отчета");
    r.maxLength = 100;
    const std::optional<QString> answer = Dialogs::Input(r);
    if (!answer)
        return;
    // The open report must be saved before its name and text are replaced below. If that fails,
    // the exception ends the command before anything is inserted.
    SaveCustomReportScript();
    const QString name = answer->left(100).trimmed();
    if (!RunNameStatement(
            [&] { Storage::InsertCustomReport(*FContext.DM->ADOConnectionReestr, name); }))
        return;
    FCurrentCustomReportName = name;
    {
        // With signals on, selecting the new row would run lbScriptListClick, which could save the
        // previous report's text under the new name, since FCurrentCustomReportName has already
        // changed.
        const QSignalBlocker block(lbScriptList);
        lbScriptList->addItem(name);
        lbScriptList->setCurrentRow(lbScriptList->count() - 1);
    }
    SetEditorText(QString::fromUtf8(NewReportText));
    // The insert was given only the name. Marking the starting text as modified makes the next
    // change of report or the next successful run store it.
    ScriptEditor->SetModified(true);
    ScriptEditor->SetReadOnly(false);
    bnScriptSave->setEnabled(true);
    UpdateCustomReportButtons();
}

void TSvodCustomReports::bnCustomReport_ChangeNameClick() {
    QListWidgetItem *item = lbScriptList->currentItem();
    if (!item)
        return;
    Platform::InputRequest r;
    r.parent = this;
    r.caption = QStringLiteral("Изменить название");
    r.prompt = QStringLiteral("Новое название отчета");
    r.value = FCurrentCustomReportName;
    r.maxLength = 100;
    const std::optional<QString> answer = Dialogs::Input(r);
    if (!answer)
        return;
    const QString name = answer->left(100).trimmed();
    // An unchanged name needs no statement.
    if (name == FCurrentCustomReportName)
        return;
    const QString old = FCurrentCustomReportName;
    if (!RunNameStatement(
            [&] { Storage::RenameCustomReport(*FContext.DM->ADOConnectionReestr, old, name); }))
        return;
    // Name and caption follow only after the database accepted the change. Setting the caption
    // leaves the current row alone, so no signal has to be blocked, and unsaved edits in the
    // editor remain.
    FCurrentCustomReportName = name;
    item->setText(name);
}

void TSvodCustomReports::bnCustomReport_DeleteClick() {
    QListWidgetItem *item = lbScriptList->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    if (!Dialogs::Question(QStringLiteral("Удалить отчет \"") + name + QStringLiteral("\"?"),
                           QStringLiteral("Удалить отчет?"), this))
        return;
    // The database goes first: if it throws, the list and the editor still show the report.
    Storage::DeleteCustomReport(*FContext.DM->ADOConnectionReestr, name);
    const int index = lbScriptList->row(item);
    {
        // Taking the item out moves the current row. An unblocked signal would make
        // lbScriptListClick try to save modified text under the name just deleted, which fails
        // because the report is no longer found.
        const QSignalBlocker block(lbScriptList);
        // takeItem passes the ownership of the item to the caller, so it has to be deleted here.
        delete lbScriptList->takeItem(index);
    }
    // Cleared before another report is chosen, so that the deleted name cannot be used for a save
    // or be remembered as the last script.
    FCurrentCustomReportName.clear();
    if (lbScriptList->count() > 0) {
        {
            const QSignalBlocker block(lbScriptList);
            // Selects the report that moved up into the gap, or the new last one. Deleting row 2
            // of three gives min(2, 1) = 1; deleting row 0 stays at 0.
            lbScriptList->setCurrentRow(std::min(index, lbScriptList->count() - 1));
        }
        FCurrentCustomReportName = lbScriptList->currentItem()->text();
        LoadCustomReportScript();
    } else {
        ScriptEditor->Clear();
        ScriptEditor->SetModified(false);
        ScriptEditor->SetReadOnly(true);
    }
    UpdateCustomReportButtons();
}

// ---- compiling and running ----

bool TSvodCustomReports::CompileScript() {
    // The compile button can be clicked while a program runs, because events are handled then.
    // Compiling at that moment would replace the program and FSource under the running one.
    if (FRunning)
        return false;
    try {
        // Kept as a member because the offsets in compiler messages, and later in a runtime error,
        // refer to this compiled text and are mapped back through it. Without a base the
        // placeholders are replaced by nothing.
        FSource = std::make_unique<TCustomReportSource>(
            ScriptEditor->Text(),
            FContext.Base ? FContext.Base->OneOrManyDetailTablesForSelect() : QString());
        lbCompilerErrors->clear();
        const bool ok = FPSScript->compile(FSource->Compiled());
        if (ok)
            lbCompilerErrors->addItem(QStringLiteral("Succesfully compiled"));
        else
            ShowCompilerMessages();
        return ok;
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("CompileScript: Ошибка компиляции"),
                          {QStringLiteral("{0B4E7D12-9A6C-4E58-B3F7-5C21A8D9E064}")}, e);
    }
}

void TSvodCustomReports::MoveCaretToCompiled(int compiledOffset, int line, int column) {
    if (!FSource)
        return;
    // A negative offset means that only line and column are known. They count in the compiled
    // text, so the offset is worked out there before it is mapped to the editor.
    if (compiledOffset < 0)
        compiledOffset = OffsetOfLine(FSource->Compiled(), line, column);
    ScriptEditor->SetCaretOffset(FSource->EditorOffset(compiledOffset));
    ScriptEditor->EnsureCaretVisible();
}

void TSvodCustomReports::ShowCompilerMessages() {
    bool moved = false;
    for (const Message &m : FPSScript->messages()) {
        lbCompilerErrors->addItem(QStringLiteral("Compiler: ") + m.toString());
        // Only the first error without a file name moves the caret; later ones are just listed, so
        // the user starts at the earliest error reported.
        if (!moved && m.isError() && m.file.isEmpty()) {
            MoveCaretToCompiled(m.offset, m.line, m.column);
            moved = true;
        }
    }
}

bool TSvodCustomReports::ExecuteScript() {
    // Every run compiles afresh, so it uses the text as it stands in the editor, saved or not.
    if (!CompileScript())
        return false;
    try {
        // After a successful compile CompileScript lists only its success line, so any remaining
        // messages of the compiler are added here.
        ShowCompilerMessages();
        PSScriptExecute();
        // Covers the run alone: set once the variables are in place and released right after
        // execute, before the results are shown. If execute throws, leaving the block releases it.
        std::optional<Storage::TCustomReportStatementGuard> guard;
        if (FContext.DM)
            guard.emplace(*FContext.DM->ADOConnectionReestr);
        // The program runs with a progress window whose stop (or Esc) ends it; the window
        // stays responsive meanwhile (the engine pumps events at its polling points).
        std::unique_ptr<Classes::Common::IProgress> progress = Classes::Common::BeginProgress(
            QStringLiteral("Формирование отчета"), FCurrentCustomReportName, &FScriptStopped,
            QStringLiteral("Остановить выполнение отчета?"));
        // The stop check reads this flag. Left set by an earlier stop, it would end the new run at
        // its first check.
        FScriptStopped = false;
        FRunning = true;
        // Clears FRunning on every way out, exceptions included. Otherwise the page would refuse
        // every later compile and run.
        struct TRunning {
            bool &Flag;
            ~TRunning() { Flag = false; }
        } running{FRunning};
        const bool ok = FPSScript->execute();
        guard.reset();
        if (progress)
            progress->End();
        progress.reset();
        if (ok) {
            lbCompilerErrors->addItem(QStringLiteral("Succesfully executed"));
            return true;
        }
        const RuntimeError &err = FPSScript->runtimeError();
        // A run stopped by a close of the window leaves no message: the window is going.
        if (err.stopped && FHost.WorkStopped())
            return false;
        QString where;
        if (err.offset > 0 || err.line > 0) {
            MoveCaretToCompiled(err.offset, err.line, err.column);
            const Platform::TCaretPos pos = ScriptEditor->CaretPos();
            where = QStringLiteral("%1:%2").arg(pos.Line + 1).arg(pos.Column + 1);
        } else {
            where = QStringLiteral("0:0");
        }
        lbCompilerErrors->addItem(err.message + QStringLiteral(" at ") + where);
        return false;
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("ExecuteScript: Ошибка выполнения"),
                          {QStringLiteral("{7C3A1F58-D2E9-4B06-A4C8-E69F0B5D2137}")}, e);
    }
}

// The queries belong to the page and outlive the run, so a data set that a program left open is
// closed here.
void TSvodCustomReports::CloseScriptQueries() {
    for (auto &q : FQueries)
        if (q && q->Active())
            q->Close();
}

void TSvodCustomReports::bnCustomReport_ExecuteClick() {
    // Tested before the work scope is opened, so a second click during a run has no effect at all.
    if (FRunning)
        return;
    // The program may process events: closing the window meanwhile stops it, and the window
    // goes once it returned.
    const TSvodWorkScope work(FHost);
    try {
        // Closes the queries on every way out of the block, after a failed run too. The destructor
        // swallows errors because one thrown while another exception is on its way would end the
        // process.
        struct TCloseQueries {
            TSvodCustomReports *P;
            ~TCloseQueries() {
                try {
                    P->CloseScriptQueries();
                } catch (const std::exception &) {
                }
            }
        } closeQueries{this};
        if (!ExecuteScript())
            return;
        // The program may have written new captions into the fixed rows; only these rows are
        // fitted in height.
        for (int r = 0; r < ASG_CUSTOM->FixedRows(); ++r)
            ASG_CUSTOM->AutoSizeRow(r);
        // Reached only after a successful run. After a compile or runtime error the edits stay
        // unsaved in the editor and still count as modified.
        if (ScriptEditor->Modified())
            SaveCustomReportScript();
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

// ---- the script surface ----

void TSvodCustomReports::PSScriptCompImport() {
    Engine &e = *FPSScript;
    Plugins::uPSI_Application::SIRegister_TApplication(e);
    // Forms, controls and graphics; "Self" is a TForm too, the summary window.
    Plugins::uPSI_Forms::SIRegister_Forms(e);
    // Data sets, TROADOQuery and the grid, each with both halves, in that order.
    Plugins::RegisterReportClasses(
        e, {&Plugins::uPSI_TROMyAdvStringGrid::SIRegister_TROMyAdvStringGrid,
            &Plugins::uPSI_TROMyAdvStringGrid::RIRegister_TROMyAdvStringGrid});
}

void TSvodCustomReports::PSScriptExecImport() {
    // The runtime half for the classes that PSScriptCompImport declared. The data sets and the
    // grid are absent here because RegisterReportClasses was given both halves at once.
    Engine &e = *FPSScript;
    Plugins::uPSI_Application::RIRegister_TApplication(e);
    Plugins::uPSI_Forms::RIRegister_Forms(e);
    // The page always runs in a window: its programs get the widgets themselves.
    Forms::ScriptForms::BindScriptForms(e);
}

void TSvodCustomReports::PSScriptCompile() {
    // Declares names and types only. The variables get their values in PSScriptExecute before each
    // run, so a variable added here needs a line there too.
    Engine &e = *FPSScript;
    e.registerVariable(QStringLiteral("Application"), QStringLiteral("TApplication"));
    e.registerVariable(QStringLiteral("Self"), FormClass);
    Classes::Plugins::RegisterInputQueries(e, this);
    e.registerFunction(QStringLiteral("procedure ShowMessage(const Msg: string);"),
                       [this](CallArgs &a) {
                           Dialogs::ShowMessage(a.str(0), this);
                           return Value();
                       });
    e.registerFunction(QStringLiteral("procedure CommonMethods.wait (msec: cardinal);"),
                       [](CallArgs &a) {
                           CommonMethods::wait(unsigned(a.integer(0)));
                           return Value();
                       });
    // Format is the engine's own routine: "function Format(const Format: string; const Args:
    // array of const): string;".
    e.registerFunction(QStringLiteral("function Setup_AddNDS: boolean;"),
                       [this](CallArgs &) { return Value::Bool(FReport.AddNDS()); });
    // The Setup_ functions read FReport when the program calls them, so it sees the settings of
    // that moment and not those from when the page was built.
    e.registerFunction(QStringLiteral("function Setup_PeriodBegin: string;"),
                       [this](CallArgs &) { return Value::Str(FReport.DateBegin()); });
    e.registerFunction(QStringLiteral("function Setup_PeriodEnd: string;"),
                       [this](CallArgs &) { return Value::Str(FReport.DateEnd()); });
    e.registerVariable(QStringLiteral("Grid"), QStringLiteral("TROMyAdvStringGrid"));
    e.registerVariable(QStringLiteral("Query"), QStringLiteral("TROADOQuery"));
    // Together with Query these are six names, matched to FQueries by index: 0 is Query, 1 to 5
    // are Query1 to Query5. The loop in PSScriptExecute repeats this numbering, so a change of the
    // count has to be made in both.
    for (int i = 1; i <= 5; ++i)
        e.registerVariable(QStringLiteral("Query%1").arg(i), QStringLiteral("TROADOQuery"));
}

void TSvodCustomReports::PSScriptExecute() {
    // Called after compiling and before executing. The grid and the queries are lent to the
    // program: it works directly on the page's own objects, while the page goes on owning them.
    Engine &e = *FPSScript;
    e.setVariable(QStringLiteral("Application"), Plugins::uPSI_Application::ApplicationObject(e));
    e.setVariable(QStringLiteral("Self"),
                  Forms::ScriptForms::WindowObject(e, &FHost.DialogParent()));
    e.setVariable(QStringLiteral("Grid"),
                  BorrowObject(e.findClass(QStringLiteral("TROMyAdvStringGrid")), ASG_CUSTOM));
    const HostClass *queryCls = e.findClass(QStringLiteral("TROADOQuery"));
    for (int i = 0; i < 6; ++i) {
        const QString name = i == 0 ? QStringLiteral("Query") : QStringLiteral("Query%1").arg(i);
        e.setVariable(name, FQueries[size_t(i)] ? BorrowObject(queryCls, FQueries[size_t(i)].get())
                                                : Value::Nil());
    }
}

// ---- program files ----

void TSvodCustomReports::bnScriptSaveAsClick() {
    Platform::FileRequest r;
    r.parent = this;
    r.filter = QString::fromUtf8(ScriptFilter);
    // Counted from 1. The dialog writes the user's choice back through the pointer, and the
    // extension below follows from it.
    int filter = 1;
    r.selectedFilter = &filter;
    const std::optional<QString> chosen = Dialogs::SaveFile(r);
    if (!chosen || chosen->isEmpty())
        return;
    const QString ext = filter == 1   ? QStringLiteral(".txpas")
                        : filter == 2 ? QStringLiteral(".pas")
                                      : QString();
    const QString fileName = WithExtension(*chosen, ext);
    // Every line gets a CR LF, the last one included; bnScriptLoadFromClick takes that final break
    // off again.
    QString text;
    for (const QString &line : ScriptEditor->Lines())
        text += line + CrLf;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an existing file as it was. The byte-order mark lets a later load recognise UTF-8
    // without testing the bytes.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(Platform::CodePage::Bom(Platform::TextEncoding::Utf8) + text.toUtf8()) < 0 ||
        !f.commit())
        throw Rtl::Exception(
            QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

void TSvodCustomReports::bnScriptLoadFromClick() {
    const QString fileName =
        Dialogs::OpenFile(QString(), QString::fromUtf8(ScriptFilter), QString(), this);
    if (fileName.isEmpty())
        return;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Rtl::Exception(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    // A byte-order mark names the encoding; otherwise UTF-8 when the bytes are, else ANSI.
    const Platform::TextEncoding fallback = Platform::CodePage::IsValidUtf8(bytes)
                                                ? Platform::TextEncoding::Utf8
                                                : Platform::CodePage::Ansi;
    QString text = Platform::CodePage::DecodeText(bytes, fallback);
    // Removes one final line break, 2 characters for CR LF or 1 for a lone LF. The lines "a" and
    // "b" are saved with two breaks and come back with one, so saving and loading does not add an
    // empty line each time.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(text.endsWith(CrLf) ? 2 : 1);
    SetEditorText(text);
    // The loaded text replaces the program of the current report, whose name stays the same. The
    // database keeps the old program until the next save.
    ScriptEditor->SetModified(true);
    bnScriptSave->setEnabled(true);
}

// ---- grid export ----

void TSvodCustomReports::bnExportCustomClick() {
    Platform::FileRequest r;
    r.parent = this;
    r.filter = QStringLiteral("*.xlsx|*.xlsx");
    r.fileName = QStringLiteral("Сводный отчет.xlsx");
    r.defaultExt = QStringLiteral("xlsx");
    const std::optional<QString> chosen = Dialogs::SaveFile(r);
    if (!chosen || chosen->isEmpty())
        return;
    const QString fileName = WithExtension(*chosen, QStringLiteral(".xlsx"));
    const QFileInfo fi(fileName);
    // exists() follows a link and is false when its target is gone, so the link itself is tested
    // as well.
    if (fi.exists() || fi.isSymLink()) {
        if (Dialogs::MessageBox(QStringLiteral("Файл существует. Заменить?"),
                                QStringLiteral("Заменить?"), MsgIcon::Question, MsgButtons::YesNo,
                                this) != MsgResult::Yes)
            return;
        // Removing the old file first shows that another program holds it before any export work
        // is done.
        if (!QFile::remove(fileName)) {
            Dialogs::MessageBox(QStringLiteral("Нет доступа к файлу. Возможно, он уже открыт!"),
                                QStringLiteral("Невозможно заменить файл"), MsgIcon::Warning,
                                MsgButtons::Ok, this);
            return;
        }
    }
    Classes::Common::TAdvGridExcelIO io(ASG_CUSTOM);
    // Starting at row 0 and column 0 takes the fixed rows and columns with the captions into the
    // workbook.
    io.GridStartRow = 0;
    io.GridStartCol = 0;
    // The workbook counts as finished only with Commit. On any exception Discard is called for it,
    // and the exception goes on to the button's wrapper, which shows it.
    try {
        io.XLSExport(fileName);
        Platform::TWorkbook::Commit(fileName);
    } catch (...) {
        Platform::TWorkbook::Discard(fileName);
        throw;
    }
    if (Dialogs::MessageBox(QStringLiteral("Отчет успешно сформирован. Открыть?"),
                            QStringLiteral("Открыть?"), MsgIcon::Question, MsgButtons::YesNo,
                            this) == MsgResult::Yes)
        Platform::TShellOpen::Open(QUrl::fromLocalFile(fileName));
}

// ---- panel, keys and link ----

void TSvodCustomReports::bnShowHideScriptTextClick() {
    // The focus is moved only when the page is on screen.
    const bool onCustomTab = isVisible();
    if (bnShowHideScriptText->isChecked()) {
        gbScriptText->show();
        // Leaves the grid at least 50. A splitter 600 high with a panel of 200 gives 200 and 400;
        // one only 100 high gives a total of 250, so 200 and 50, which QSplitter scales down to
        // the real height.
        const int total = std::max(Splitter->height(), FScriptEditorHeight + 50);
        Splitter->setSizes({FScriptEditorHeight, total - FScriptEditorHeight});
        if (onCustomTab)
            ScriptEditor->setFocus();
    } else {
        gbScriptText->hide();
        if (onCustomTab)
            lbScriptList->setFocus();
    }
}

bool TSvodCustomReports::ScriptKeyDown(QKeyEvent *event) {
    // True means the key was used up here, false lets the editor or the list treat it as usual.
    // Shortcuts for compiling and running go through click(), which does nothing on a disabled
    // button, so they obey UpdateCustomReportButtons.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_F5:
    case Qt::Key_F9:
        (ctrl ? bnScriptCompile : bnScriptExecute)->click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter without CTRL has to reach the editor, where it starts a new line.
        if (!ctrl)
            return false;
        bnScriptExecute->click();
        return true;
    case Qt::Key_S:
        if (!ctrl)
            return false;
        // Calls the save directly and not through the button, so it also works while that button
        // is disabled, and it needs its own handler for exceptions.
        try {
            SaveCustomReportScript();
        } catch (...) {
            TxException::ApplicationException(this, std::current_exception());
        }
        return true;
    default:
        return false;
    }
}

bool TSvodCustomReports::eventFilter(QObject *watched, QEvent *event) {
    // Keys that ScriptKeyDown does not use fall through to the list, so moving through the
    // messages with the arrow keys still works.
    if (watched == lbCompilerErrors && event->type() == QEvent::KeyPress) {
        if (ScriptKeyDown(static_cast<QKeyEvent *>(event)))
            return true;
    } else if (watched == lblHomePage) {
        if (event->type() == QEvent::Enter)
            lblHomePage->setStyleSheet(QStringLiteral("color: red; text-decoration: underline;"));
        else if (event->type() == QEvent::Leave)
            lblHomePage->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
        else if (event->type() == QEvent::MouseButtonRelease)
            Platform::TShellOpen::Open(QUrl(ScriptsPage));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Korimo::Forms::SvodReport
