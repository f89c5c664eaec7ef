/*
 * Runs hand-typed SQL against the detail database from a window with a fixed number of query tabs,
 * each with its own editor, result model, grid and counters. Executing takes the current tab's
 * text, blanks its comment lines, sends it through the console storage layer and puts either rows
 * or a count into that tab's model. The model also works in reverse: an edited cell is written
 * back through the connection that produced the result. Query texts travel to and from ANSI files,
 * and results go out as tab-separated text or a workbook. The window reads its layout from the ini
 * file when built and stores it when destroyed, and the last routine registers it with the window
 * table.
 */
#include "shell/sqltool.h"

#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/gridexcel.h"
#include "platform/codepage/codepage.h"
#include "platform/db/dberror.h"
#include "platform/dialogs/dialogs.h"
#include "platform/editor/codeeditor.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/rtl/sysutils.h"
#include "resources/resources.h"
#include "shell/openprompt.h"
#include "shell/rawexport.h"
#include "shell/windowtable.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Generated by Qt's resource compiler at global scope, so it has to be declared outside the
// namespaces below. SampleText calls it before looking up a sample.
int qInitResources_sqlsamples();

namespace Korimo::Forms::SQLTool {

using Classes::Common::FormMethods;
using Classes::Exceptions::TxException;
using Platform::Dialogs;

namespace {

const QString kDescription = QStringLiteral(
    "Сервис предназначен для полного управления базой данных с загруженной детализацией и "
    "базой, содержащей все справочники. Использовать с осторожностью!\r\n--------------------\r\n"
    "В качестве дополнительного бонуса, данный сервис позволяет получать почти произвольные "
    "отчеты, недоступные в основном функционале программы");
// The three captions of the record counter. Which one a tab shows depends on how its last run
// ended; kGot also stands in for a tab that has not run anything.
const QString kGot = QStringLiteral("Получено записей:");
const QString kChanged = QStringLiteral("Изменено записей:");
const QString kError = QStringLiteral("Ошибка:");

// One entry of the samples menu. Caption is UTF-8 text for the menu; Resource serves just as the
// action's tooltip, because LoadSample builds the resource name from the entry's position.
struct TSample {
    const char *Caption;
    const char *Resource;
};
// Order matters: entry 0 loads SQL_SAMPLE_1, entry 1 loads SQL_SAMPLE_2 and so on. The menu loop
// in CreateControls has its own bound of three, which must change together with this table.
const TSample kSamples[] = {
    {"Выбрать первые 100 записей из текущей детализации", "SQL_SAMPLE_1"},
    {"Показать таблицу reestr_Phones из базы Reestr", "SQL_SAMPLE_2"},
    {"Связать детализацию и таблицу reestr_Phones", "SQL_SAMPLE_3"},
};

// Whatever follows the last dot counts as an extension, so "report.2024" is left as it is while
// "report" gets the default one from the Ask methods.
bool HasExtension(const QString &fileName) {
    return !QFileInfo(fileName).suffix().isEmpty();
}

// The text of a value as a cell shows it; numbers with the locale's decimal separator when
// asked.
QString ValueText(const QVariant &v, bool localeDecimal) {
    // A database NULL and an empty string look the same as text; setData relies on this when it
    // compares the old and new text of a cell.
    if (v.isNull())
        return QString();
    // Fifteen significant digits hide binary rounding noise: a stored 0.30000000000000004 is shown
    // as 0.3.
    if (v.typeId() == QMetaType::Double) {
        QString s = QString::number(v.toDouble(), 'g', 15);
        // QString::number writes a point whatever the locale, so the separator is swapped
        // afterwards. With a decimal comma 1.5 becomes "1,5"; values of other types are not
        // touched.
        if (localeDecimal)
            s.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
        return s;
    }
    return v.toString();
}

QStringList SplitLines(const QString &text) {
    // "\r\n" comes first in the alternation so that a Windows line end counts as one break and not
    // as two with an empty line between them.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // A final line break would otherwise yield an extra empty line: "a\r\nb\r\n" gives two lines,
    // "a" and "b". Just one is removed, so blank lines before it survive, and an empty text gives
    // an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Reads the whole file at once. A file that does not open raises EInOutError with the system's
// reason, which the calling click handlers turn into a message.
QString ReadAnsiFile(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Rtl::EInOutError(
            QStringLiteral("Не удается открыть файл \"%1\": %2").arg(fileName, f.errorString()));
    return Platform::CodePage::DecodeAnsi(f.readAll());
}

// Replaces the whole content of the file. The condition opens first and writes second, so the
// write is tried just on an open file, and either failure raises the same error with the reason
// the file object reports.
void WriteAnsiFile(const QString &fileName, const QString &text) {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(Platform::CodePage::EncodeAnsi(text)) < 0)
        throw Rtl::EInOutError(
            QStringLiteral("Не удается записать файл \"%1\": %2").arg(fileName, f.errorString()));
}

} // namespace

// ---- result model ----

void TConsoleResultModel::SetResult(Platform::TADOConnection *connection,
                                    Storage::TConsoleResult result) {
    // The reset brackets are needed because a new result may change the number of columns as well
    // as rows; views drop their old indexes and ask for everything again. The connection is kept
    // beside the rows for later write-back.
    beginResetModel();
    FConnection = connection;
    FResult = std::move(result);
    endResetModel();
}

void TConsoleResultModel::Clear() {
    // With no connection and an empty result the model reports no rows and no columns, and flags()
    // makes nothing editable.
    SetResult(nullptr, Storage::TConsoleResult());
}

// Text of a cell in grid coordinates, where column 0 is the row number and the data starts at
// column 1: column 3 shows value 2 of the row. The exports and the column sizing use it too, so
// they agree with the grid.
QString TConsoleResultModel::CellText(int col, int row) const {
    if (col == 0)
        return QString::number(row + 1);
    // A row may hold fewer values than there are headings; the missing ones read as empty text.
    if (row < 0 || row >= FResult.Rows.size() || col - 1 >= FResult.Rows.at(row).size())
        return QString();
    // The grid keeps the decimal point whatever the locale; just the text export asks for the
    // local separator.
    return ValueText(FResult.Rows.at(row).at(col - 1), false);
}

int TConsoleResultModel::rowCount(const QModelIndex &parent) const {
    // A table has no child items, so a valid parent has to answer zero, here and in columnCount.
    return parent.isValid() ? 0 : int(FResult.Rows.size());
}

int TConsoleResultModel::columnCount(const QModelIndex &parent) const {
    // A statement that returned no row set has no columns at all, not even the number column. A
    // query that found nothing still has HasRows set and keeps its headings.
    if (parent.isValid() || !FResult.HasRows)
        return 0;
    return int(FResult.FieldNames.size()) + 1;
}

QVariant TConsoleResultModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    // The editor starts from the same text the cell displays. setData depends on this to recognise
    // a cell that was opened and left unchanged.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return CellText(index.column(), index.row());
    if (role == Qt::TextAlignmentRole && index.column() == 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // The reason a column is read-only is asked for by field index, hence the minus one; the
    // number column has no field and gets no tooltip.
    if (role == Qt::ToolTipRole && index.column() > 0)
        return FResult.ReadOnlyReason(index.column() - 1);
    return {};
}

QVariant TConsoleResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    // value() yields an empty string for a section beyond the field names instead of failing.
    if (role == Qt::DisplayRole)
        return section == 0 ? QString() : FResult.FieldNames.value(section - 1);
    // A column that cannot be written says why.
    if (role == Qt::ToolTipRole && section > 0)
        return FResult.ReadOnlyReason(section - 1);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // Headings are bold, which is why bnExecClick measures them with a bold font when it fits the
    // columns.
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

Qt::ItemFlags TConsoleResultModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editing needs both a connection to write through and a column the result can trace back for
    // writing. A cleared model has no connection and is read-only.
    if (index.isValid() && FConnection && FResult.ColumnEditable(index.column() - 1))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TConsoleResultModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // Asking flags() again keeps the rule in one place, so a caller that bypasses the view's
    // editor meets the same restriction.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Compared as text, so leaving an editor without a change sends nothing to the database. A
    // NULL cell left empty also stays NULL, because both sides are empty strings.
    if (CellText(index.column(), index.row()) == value.toString())
        return false;
    // WriteBack gets the result itself along with the field index, which is the grid column minus
    // one. If it throws, the view is told the edit was refused and no change is announced.
    try {
        Storage::TSqlConsole::WriteBack(*FConnection, FResult, index.row(), index.column() - 1,
                                        value);
    } catch (const std::exception &e) {
        // The model has no window of its own for a message, so the owner supplies the handler;
        // without one the failure shows just as the refused edit.
        if (OnWriteError)
            OnWriteError(e);
        return false;
    }
    // The whole data part of the row is announced, not just the edited cell. Column 0 is left out
    // because the row number depends on position alone.
    Q_EMIT dataChanged(this->index(index.row(), 1), this->index(index.row(), columnCount() - 1));
    return true;
}

// ---- pure routines ----

QString TfrmSQLTool::TabCaption(int n, const QStringList &lines) {
    // Blank lines are dropped and the rest are trimmed and joined with spaces: tab 2 with "select
    // *", an empty line and "  from t" is captioned "2: select * from t".
    QStringList parts;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty())
            parts << l.trimmed();
    const QString joined = parts.join(QLatin1Char(' '));
    // The cut comes before the space clean-up, so a caption may end up shorter than 50 characters.
    QString text = joined.left(50);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    // The length is tested on the uncut text: 50 characters fit exactly and get no dots, 51 are
    // cut to 50 and get them.
    if (joined.size() > 50)
        text += QStringLiteral("...");
    return QString::number(n) + QStringLiteral(": ") + text;
}

QString TfrmSQLTool::SqlText(const QStringList &lines) {
    QStringList out;
    // A comment line becomes an empty line instead of disappearing, so the remaining lines keep
    // their numbers. A comment that follows code on the same line is passed on as typed.
    for (const QString &l : lines)
        out << (l.trimmed().startsWith(QLatin1String("--")) ? QString() : l);
    return out.join(QStringLiteral("\r\n"));
}

// Writes the format OpenAllLines reads. With "a" in tab 1, nothing in tab 2 and "b" in tab 3 the
// text is "-- 1:", "a", "-- 3:", "b", one per line.
QString TfrmSQLTool::SaveAllText(const QStringList &queries) {
    QString s;
    for (int i = 0; i < queries.size(); ++i) {
        const QString text = queries.at(i).trimmed();
        // The header carries the tab's number and not a running count, so skipping an empty tab
        // does not shift the later queries when the file is loaded.
        if (text.isEmpty())
            continue;
        s += QStringLiteral("-- ") + QString::number(i + 1) + QStringLiteral(":\r\n") + text +
             QStringLiteral("\r\n");
    }
    return s;
}

// Sorts the lines of a saved file into one query per tab. A header line picks the tab for the
// lines after it and is itself dropped; a number that occurs twice adds to the same query.
void TfrmSQLTool::OpenAllLines(const QStringList &lines, QStringList &queries) {
    static const QRegularExpression tabLine(QStringLiteral("-- (\\d+)"));
    // The output gets an entry for each tab before anything can fail, so the caller can index it
    // even after an exception.
    queries = QStringList();
    for (int i = 0; i < TabCount; ++i)
        queries << QString();
    QList<QStringList> collected(TabCount);
    // Runs on both ways out, at the end and before the throw, so the queries read up to a bad
    // header still reach the caller.
    auto finish = [&] {
        for (int i = 0; i < TabCount; ++i)
            queries[i] = collected[i].join(QStringLiteral("\r\n")).trimmed();
    };
    // Lines ahead of the first header belong to tab 1, so a plain SQL file without headers loads
    // there whole.
    int target = 1;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = tabLine.match(line);
        if (m.hasMatch()) {
            bool ok = false;
            const int n = m.captured(1).toInt(&ok);
            // The pattern admits digits alone, so the conversion fails just on a number too large
            // for an int, such as "-- 99999999999".
            if (!ok) {
                finish();
                throw Rtl::EConvertError(
                    QStringLiteral("'%1' is not a valid integer value").arg(m.captured(1)));
            }
            target = n;
            continue;
        }
        // Lines under a number with no matching tab, 0 for example, are skipped until the next
        // header.
        if (target >= 1 && target <= TabCount)
            collected[target - 1] << line;
    }
    finish();
}

QString TfrmSQLTool::SampleText(const QString &resourceName) {
    // Registers the embedded sample data with Qt, so it has to come before the lookup.
    qInitResources_sqlsamples();
    QByteArray bytes;
    if (!Resources::Read(resourceName, QStringLiteral("FILES"), bytes))
        throw TxException(QStringLiteral("Не найден ресурс %1").arg(resourceName),
                          {QStringLiteral("{5D0C51F2-7E3B-4A8E-9C61-2B7F04E9A3D5}")});
    return Platform::CodePage::DecodeAnsi(bytes);
}

// ---- window ----

TfrmSQLTool::TfrmSQLTool(const TWindowContext &Context, QWidget *parent)
    : QWidget(parent, Qt::Window), FContext(Context) {
    // Closing the window destroys it, and the destructor is what saves the settings. The object
    // must therefore be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SQL Tool: Администрирование базы данных"));
    CreateControls();
    // First opened: a designed size within the screen, centred on it.
    const QRect avail = screen()->availableGeometry();
    // On an available area of 1366 by 728 this gives 1000 by 668, placed 183 from the left and 30
    // from the top. A stored position, loaded below, takes over from it.
    resize(qMin(1000, avail.width() - 20), qMin(720, avail.height() - 60));
    move(avail.x() + (avail.width() - width()) / 2, avail.y() + (avail.height() - height()) / 2);
    // A failure while building the tabs or reading settings is shown as a message and does not
    // leave the constructor, so the caller still gets a window.
    try {
        if (FContext.IniFile)
            FormMethods::LoadFormPosition(FContext.IniFile, this, SettingsSection());
        for (int i = 0; i < TabCount; ++i) {
            // Building the editors takes a while; pending events are handled between tabs so the
            // application keeps responding.
            QCoreApplication::processEvents();
            TQueryList &q = FQueryList[size_t(i)];
            q.TabSheet = new QWidget(PageControl1);
            auto *l = new QVBoxLayout(q.TabSheet);
            l->setContentsMargins(0, 0, 0, 0);
            q.Memo = new Platform::TCodeEditor(q.TabSheet);
            q.Memo->SetLanguage(Platform::TEditorLanguage::Sql);
            // Room for a few lines of a statement.
            q.Memo->setMinimumHeight(q.Memo->fontMetrics().lineSpacing() * 5 + 8);
            l->addWidget(q.Memo);
            PageControl1->addTab(q.TabSheet, QString());
            // Owned by the window through its parent. Each tab keeps its own model, so switching
            // tabs brings back that tab's last result without running the query again.
            q.DataSource = new TConsoleResultModel(this);
            q.DataSource->OnWriteError = [this](const std::exception &e) {
                TxException::ApplicationException(this, e);
            };
            q.DbASG = new QTableView(gbResult);
            q.DbASG->setModel(q.DataSource);
            q.DbASG->verticalHeader()->hide();
            // The header and a few rows of the result.
            q.DbASG->setMinimumHeight(q.DbASG->verticalHeader()->defaultSectionSize() * 6 + 8);
            q.DbASG->setEditTriggers(QAbstractItemView::DoubleClicked |
                                     QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed);
            // The grids of all tabs share the one layout of the result box; they start hidden and
            // just the current tab's grid is shown.
            gbResult->layout()->addWidget(q.DbASG);
            q.DbASG->hide();
            connect(q.Memo, &Platform::TCodeEditor::Changed, this, [this] { UpdateTabCaptions(); });
        }
        // Tab 0 is already current, so no change signal would reveal its grid; it is shown by
        // hand.
        FQueryList[0].DbASG->show();
        FQueryList[0].Memo->setFocus();
        PageControl1->setCurrentIndex(0);
        // Connected after the loop because adding the first tab already emits this signal, and
        // TabChanged goes through the grids of all tabs.
        connect(PageControl1, &QTabWidget::currentChanged, this, [this] { TabChanged(); });
        UpdateTabCaptions();
        ShowCounters();
        if (FContext.IniFile) {
            Platform::TMemIniFile &ini = *FContext.IniFile;
            // The stored height goes to the SQL half and the rest to the result, with at least 100
            // left for it: a window 720 high and the default 237 give 237 and 483.
            const int h = ini.ReadInteger(SettingsSection(), QStringLiteral("SQLHeight"), 237);
            Splitter->setSizes({h, std::max(100, height() - h)});
            const bool collapsed =
                ini.ReadBool(SettingsSection(), QStringLiteral("Description Collapsed"), false);
            // Checking the button fires its toggled handler, which hides the description, so the
            // stored state needs no further step.
            bnCollapse->setChecked(collapsed);
            cbAutoSizeColumns->setChecked(
                ini.ReadBool(SettingsSection(), QStringLiteral("AutoSizeColumns"), false));
        }
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
    // Installed on the application, not on this window, so that F5 and F9 work whichever child
    // widget has the focus.
    qApp->installEventFilter(this);
}

TfrmSQLTool::~TfrmSQLTool() {
    // Taken off first, so that no application event is routed into a window that is being torn
    // down.
    qApp->removeEventFilter(this);
    // An exception leaving a destructor would end the program, so a failure to save the layout is
    // dropped silently.
    try {
        if (FContext.IniFile) {
            Platform::TMemIniFile &ini = *FContext.IniFile;
            FormMethods::SaveFormPosition(FContext.IniFile, this, SettingsSection());
            // The child widgets still exist here, since the base class deletes them after this
            // body. The keys must match those the constructor reads.
            ini.WriteInteger(SettingsSection(), QStringLiteral("SQLHeight"), gbSQL->height());
            ini.WriteBool(SettingsSection(), QStringLiteral("Description Collapsed"),
                          bnCollapse->isChecked());
            ini.WriteBool(SettingsSection(), QStringLiteral("AutoSizeColumns"),
                          cbAutoSizeColumns->isChecked());
        }
    } catch (...) {
    }
}

// Builds the fixed controls. It has to run before the constructor's tab loop, which puts editors
// into PageControl1 and grids into the layout of gbResult.
void TfrmSQLTool::CreateControls() {
    auto *main = new QVBoxLayout(this);

    plDescription = new QWidget(this);
    auto *dl = new QVBoxLayout(plDescription);
    dl->setContentsMargins(0, 0, 0, 0);
    bnCollapse = new QToolButton(plDescription);
    bnCollapse->setText(QStringLiteral("Описание сервиса"));
    bnCollapse->setCheckable(true);
    bnCollapse->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bnCollapse->setArrowType(Qt::DownArrow);
    lblDescription = new QLabel(kDescription, plDescription);
    lblDescription->setWordWrap(true);
    // Serves both a click and the state restored from the ini file, keeping the arrow and the
    // label in step.
    connect(bnCollapse, &QToolButton::toggled, this, [this](bool collapsed) {
        lblDescription->setVisible(!collapsed);
        bnCollapse->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    });
    dl->addWidget(bnCollapse);
    dl->addWidget(lblDescription);
    main->addWidget(plDescription);

    auto *bar = new QHBoxLayout;
    // Takes the member pointer by reference, so the new button is stored in the member before the
    // click handlers are connected further down.
    auto button = [this, bar](QPushButton *&b, const QString &text, const QString &hint) {
        b = new QPushButton(text, this);
        b->setToolTip(hint);
        bar->addWidget(b);
    };
    button(bnSaveAll, QStringLiteral("Сохранить все"),
           QStringLiteral("Сохранить ВСЕ запросы в файл"));
    button(bnOpenAll, QStringLiteral("Загрузить все"),
           QStringLiteral("Загрузить ВСЕ запросы из файла"));
    button(bnSaveOne, QStringLiteral("Сохранить"),
           QStringLiteral("Сохранить текущий запрос в файл"));
    button(bnOpenOne, QStringLiteral("Загрузить"), QStringLiteral("Загрузить запрос из файла"));
    button(bnClearAll, QStringLiteral("Очистить все"), QStringLiteral("Очистить ВСЕ запросы"));
    button(bnExec, QStringLiteral("Выполнить"), QStringLiteral("F5, F9"));
    bnSamples = new QToolButton(this);
    bnSamples->setText(QStringLiteral("Примеры SQL-выражений"));
    bnSamples->setPopupMode(QToolButton::InstantPopup);
    auto *ppmSQLSamples = new QMenu(bnSamples);
    for (int i = 0; i < 3; ++i) {
        QAction *a = ppmSQLSamples->addAction(QString::fromUtf8(kSamples[i].Caption));
        a->setToolTip(QString::fromLatin1(kSamples[i].Resource));
        // The index is captured by value, because the loop variable is gone when the action fires.
        // Adding one turns it into the sample's number.
        connect(a, &QAction::triggered, this, [this, i] { LoadSample(i + 1); });
    }
    bnSamples->setMenu(ppmSQLSamples);
    bar->addWidget(bnSamples);
    bar->addStretch();
    main->addLayout(bar);

    connect(bnSaveAll, &QPushButton::clicked, this, [this] { bnSaveAllClick(); });
    connect(bnOpenAll, &QPushButton::clicked, this, [this] { bnOpenAllClick(); });
    connect(bnSaveOne, &QPushButton::clicked, this, [this] { bnSaveOneClick(); });
    connect(bnOpenOne, &QPushButton::clicked, this, [this] { bnOpenOneClick(); });
    connect(bnClearAll, &QPushButton::clicked, this, [this] { bnClearAllClick(); });
    connect(bnExec, &QPushButton::clicked, this, [this] { bnExecClick(); });

    Splitter = new QSplitter(Qt::Vertical, this);
    gbSQL = new QGroupBox(QStringLiteral("SQL выражение"), Splitter);
    auto *sl = new QVBoxLayout(gbSQL);
    PageControl1 = new QTabWidget(gbSQL);
    sl->addWidget(PageControl1);
    auto *counters = new QHBoxLayout;
    counters->addWidget(new QLabel(QStringLiteral("Время выполнения запроса (ms):"), gbSQL));
    lblExecTime = new QLabel(gbSQL);
    counters->addWidget(lblExecTime);
    lblRecordsCountCaption = new QLabel(kGot, gbSQL);
    counters->addWidget(lblRecordsCountCaption);
    lblRecordsCount = new QLabel(gbSQL);
    counters->addWidget(lblRecordsCount);
    counters->addStretch();
    cbAutoSizeColumns = new QCheckBox(QStringLiteral("Автоподбор ширины столбцов"), gbSQL);
    counters->addWidget(cbAutoSizeColumns);
    sl->addLayout(counters);
    gbResult = new QGroupBox(QStringLiteral("Результат"), Splitter);
    // The layout is not kept in a variable because its constructor installs it in gbResult; the
    // tab loop fetches it with layout().
    new QVBoxLayout(gbResult);
    Splitter->addWidget(gbSQL);
    Splitter->addWidget(gbResult);
    // Neither half can be dragged down to nothing, and the stretch factor below gives extra window
    // height to the result.
    Splitter->setChildrenCollapsible(false);
    Splitter->setStretchFactor(1, 1);
    main->addWidget(Splitter, 1);

    auto *gbExport = new QGroupBox(QStringLiteral("Экспорт"), this);
    auto *el = new QHBoxLayout(gbExport);
    bnExportToText = new QPushButton(QStringLiteral("Экспорт в текстовый файл"), gbExport);
    bnExportToExcel = new QPushButton(QStringLiteral("Экспорт в Excel"), gbExport);
    el->addWidget(bnExportToText);
    el->addWidget(bnExportToExcel);
    el->addStretch();
    main->addWidget(gbExport);
    connect(bnExportToText, &QPushButton::clicked, this, [this] { bnExportToTextClick(); });
    connect(bnExportToExcel, &QPushButton::clicked, this, [this] { bnExportToExcelClick(); });
}

bool TfrmSQLTool::eventFilter(QObject *watched, QEvent *event) {
    // Acting on the release, and ignoring auto-repeat, makes one press run the query once even
    // when the key is held down.
    if (event->type() == QEvent::KeyRelease) {
        auto *w = qobject_cast<QWidget *>(watched);
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The filter sees events of the entire application, so the window check keeps F5 and F9 in
        // other windows from running a query here.
        if (w && w->window() == this && (key == Qt::Key_F5 || key == Qt::Key_F9) &&
            !static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
            // While a query runs the button is disabled and the key does nothing, but the event is
            // still consumed so no other handler reacts to it.
            if (bnExec->isEnabled())
                bnExec->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int TfrmSQLTool::Current() const {
    // A tab widget without pages reports -1; zero keeps the result usable as an index into
    // FQueryList.
    return std::max(0, PageControl1->currentIndex());
}

QStringList TfrmSQLTool::QueryTexts() const {
    QStringList out;
    for (const TQueryList &q : FQueryList)
        out << q.Memo->Text();
    return out;
}

void TfrmSQLTool::UpdateTabCaptions() {
    for (int i = 0; i < TabCount; ++i)
        PageControl1->setTabText(i, TabCaption(i + 1, FQueryList[size_t(i)].Memo->Lines()));
}

void TfrmSQLTool::TabChanged() {
    // Hiding all the grids first avoids having to remember which tab was left.
    for (const TQueryList &q : FQueryList)
        q.DbASG->hide();
    FQueryList[size_t(Current())].DbASG->show();
    ShowCounters();
}

void TfrmSQLTool::ShowCounters() {
    const TCounter &c = FQueryList[size_t(Current())].Counters;
    lblExecTime->setText(c.ExecTime);
    lblRecordsCount->setText(c.RecCount);
    // A tab that has not run since it was created or cleared has an empty caption and gets the
    // default one.
    lblRecordsCountCaption->setText(c.RecCountCaption.isEmpty() ? kGot : c.RecCountCaption);
}

void TfrmSQLTool::bnExecClick() {
    // Disabled before events are processed below; otherwise a queued click or F5 could start a
    // second run inside this one.
    bnExec->setEnabled(false);
    // The tab is fixed here. If the user switches tabs while events are processed, the text and
    // the result still belong to the same tab.
    TQueryList &q = FQueryList[size_t(Current())];
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    // The time shown covers more than the statement: attaching, filling the model and fitting the
    // columns are counted too.
    timer.start();
    const QString sql = SqlText(q.Memo->Lines());
    QString error;
    try {
        Platform::TADOConnection *c = FContext.DM ? FContext.DM->ADOConnectionDetail : nullptr;
        // Thrown inside the try, so a missing connection ends like a failed statement, with the
        // error caption, a cleared grid and a message.
        if (!c)
            throw TxException(QStringLiteral("Модуль соединений с базами данных не создан"),
                              {QStringLiteral("{3F7A2C19-8D4E-4B61-A0C5-6E92B13D7F48}")});
        // These preparations come before the run, on the same connection, so that they are in
        // place when the typed statement executes.
        if (FContext.DM->ADOConnectionReestr)
            Storage::TSqlConsole::AttachReestr(*c,
                                               FContext.DM->ADOConnectionReestr->DatabaseFile());
        if (FContext.Base && c->Driver() == Platform::TDbDriver::PostgreSQL)
            Storage::TSqlConsole::ShowServerDetail(*c, FContext.Base->CurrentDetailTable());
        Storage::TConsoleResult r = Storage::TSqlConsole::Run(*c, sql);
        if (r.HasRows) {
            q.Counters.RecCountCaption = kGot;
            // The count must be read before the next line moves the result into the model.
            q.Counters.RecCount = QString::number(r.Rows.size());
            q.DataSource->SetResult(c, std::move(r));
            if (cbAutoSizeColumns->isChecked()) {
                const QFontMetrics fm(q.DbASG->font());
                QFont bold = q.DbASG->font();
                bold.setBold(true);
                const QFontMetrics bm(bold);
                // Each column becomes as wide as its bold heading or its widest cell, plus four
                // pixels. Each row is measured, so the cost grows with the size of the result.
                for (int col = 0; col < q.DataSource->columnCount(); ++col) {
                    int w = bm.horizontalAdvance(
                        q.DataSource->headerData(col, Qt::Horizontal).toString());
                    for (int row = 0; row < q.DataSource->rowCount(); ++row)
                        w = std::max(w, fm.horizontalAdvance(q.DataSource->CellText(col, row)));
                    q.DbASG->setColumnWidth(col, w + 4);
                }
            }
        } else {
            q.Counters.RecCountCaption = kChanged;
            q.Counters.RecCount = QString::number(r.RowsAffected);
            // The statement returned no rows, so those of the previous query are removed instead
            // of being left beside the new count.
            q.DataSource->Clear();
        }
    } catch (const std::exception &e) {
        // The text is kept and shown at the very end: the message box waits for the user, and by
        // then the time is taken, the counters are up to date and the button is enabled again.
        error = Rtl::ExceptionMessage(e);
        q.Counters.RecCountCaption = kError;
        q.Counters.RecCount.clear();
        q.DataSource->Clear();
    }
    q.Counters.ExecTime = Rtl::Format(QStringLiteral("%.n"), {double(timer.elapsed())});
    ShowCounters();
    bnExec->setEnabled(true);
    if (!error.isEmpty())
        Dialogs::Error(error, QStringLiteral("Ошибка"), this);
}

// Gives the file name to write, or an empty string when the user cancels, declines to replace the
// file, or the old file cannot be removed. Callers treat empty as a reason to stop without a
// message.
QString TfrmSQLTool::AskSaveFile(const QString &filter, const QString &ext) {
    Platform::FileRequest req;
    req.parent = this;
    req.filter = filter;
    const std::optional<QString> chosen = Dialogs::SaveFile(req);
    if (!chosen || chosen->isEmpty())
        return QString();
    QString name = *chosen;
    // The extension is added before the existence check, so "report" is tested as "report.txt",
    // the name that will really be written.
    if (!HasExtension(name))
        name += ext;
    if (QFileInfo::exists(name)) {
        if (Dialogs::MessageBox(QStringLiteral("Файл существует. Заменить?"),
                                QStringLiteral("Заменить?"), Platform::MsgIcon::Question,
                                Platform::MsgButtons::YesNo, this) != Platform::MsgResult::Yes)
            return QString();
        // Removing the old file now reveals one held open by another program before the export
        // work begins.
        if (!QFile::remove(name)) {
            Dialogs::Warning(QStringLiteral("Нет доступа к файлу. Возможно, он уже открыт!"),
                             QStringLiteral("Невозможно заменить файл"), this);
            return QString();
        }
    }
    return name;
}

// Unlike AskSaveFile it does not look at the disk; a name that does not exist is reported when
// ReadAnsiFile fails to open it.
QString TfrmSQLTool::AskOpenFile(const QString &filter, const QString &ext) {
    QString name = Dialogs::OpenFile(QString(), filter, QString(), this);
    if (name.isEmpty())
        return QString();
    if (!HasExtension(name))
        name += ext;
    return name;
}

void TfrmSQLTool::OfferOpen(const QString &fileName) {
    Forms::OfferToOpen(QStringLiteral("Экспорт успешно завершен. Открыть файл?"), fileName, this);
}

void TfrmSQLTool::ExportText(const QString &fileName) {
    const TConsoleResultModel &m = *FQueryList[size_t(Current())].DataSource;
    const Storage::TConsoleResult &r = m.Result();
    QString text;
    // Works from the stored values and not from CellText, so there is no row number column and
    // decimals follow the locale: 5 and 1.5 become "5", a tab and "1,5" where the comma is used.
    // Without a row set the file is written empty.
    if (r.HasRows) {
        text += r.FieldNames.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
        for (const QVariantList &row : r.Rows) {
            QStringList values;
            for (const QVariant &v : row)
                values << ValueText(v, true);
            text += values.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
        }
    }
    WriteAnsiFile(fileName, text);
}

void TfrmSQLTool::bnExportToTextClick() {
    try {
        const QString name =
            AskSaveFile(QStringLiteral("*.txt|*.txt|*.*|*.*"), QStringLiteral(".txt"));
        if (name.isEmpty())
            return;
        ExportText(name);
        OfferOpen(name);
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

void TfrmSQLTool::bnExportToExcelClick() {
    try {
        const QString name =
            AskSaveFile(QStringLiteral("*.xlsx|*.xlsx|*.*|*.*"), QStringLiteral(".xlsx"));
        if (name.isEmpty())
            return;
        const TConsoleResultModel &m = *FQueryList[size_t(Current())].DataSource;
        // The result as the grid shows it: the title row, then the rows.
        Platform::TAdvStringGrid grid;
        // The model has no columns when there is no result, while the grid is given at least one.
        // The extra row in the next line is for the headings.
        grid.SetColCount(std::max(1, m.columnCount()));
        grid.SetRowCount(m.rowCount() + 1);
        grid.SetFixedRows(1);
        for (int col = 0; col < m.columnCount(); ++col) {
            grid.SetCells(col, 0, m.headerData(col, Qt::Horizontal).toString());
            for (int row = 0; row < m.rowCount(); ++row)
                grid.SetCells(col, row + 1, m.CellText(col, row));
        }
        Classes::Common::TAdvGridExcelIO io(&grid);
        // Row 0 brings the headings along, and starting at column 1 leaves out the row number
        // column.
        io.GridStartRow = 0;
        io.GridStartCol = 1;
        io.Options.ExportCellProperties = false;
        // The workbook is committed once the export has gone through. On any failure it is
        // discarded and the exception passed on to the outer handler, which shows it, so the user
        // is not offered a file that failed.
        try {
            io.XLSExport(name);
            Platform::TWorkbook::Commit(name);
        } catch (...) {
            Platform::TWorkbook::Discard(name);
            throw;
        }
        OfferOpen(name);
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

void TfrmSQLTool::bnSaveAllClick() {
    try {
        const QString name =
            AskSaveFile(QStringLiteral("*.sql|*.sql|*.*|*.*"), QStringLiteral(".sql"));
        if (name.isEmpty())
            return;
        // Queries are saved as typed, comments included, since the text does not pass through
        // SqlText.
        WriteAnsiFile(name, SaveAllText(QueryTexts()));
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

void TfrmSQLTool::bnOpenAllClick() {
    try {
        const QString name =
            AskOpenFile(QStringLiteral("*.sql|*.sql|*.*|*.*"), QStringLiteral(".sql"));
        if (name.isEmpty())
            return;
        const QStringList lines = SplitLines(ReadAnsiFile(name));
        QStringList queries;
        // Captures the list by reference because it is filled after this point. All tabs are
        // overwritten, so one without a query in the file becomes empty, while results and
        // counters stay.
        auto fill = [this, &queries] {
            for (int i = 0; i < TabCount; ++i)
                FQueryList[size_t(i)].Memo->SetText(queries.value(i));
            PageControl1->setCurrentIndex(0);
            UpdateTabCaptions();
        };
        try {
            OpenAllLines(lines, queries);
        } catch (...) {
            // A bad header still leaves the queries read before it in the tabs; the exception then
            // goes on to the handler that reports it.
            fill();
            throw;
        }
        fill();
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

void TfrmSQLTool::bnSaveOneClick() {
    try {
        const QString name =
            AskSaveFile(QStringLiteral("*.sql|*.sql|*.*|*.*"), QStringLiteral(".sql"));
        if (name.isEmpty())
            return;
        QString text;
        // Each line gets a line end, the last one too; SplitLines removes that final one on
        // loading, so saving and loading do not add a blank line.
        for (const QString &l : FQueryList[size_t(Current())].Memo->Lines())
            text += l + QStringLiteral("\r\n");
        WriteAnsiFile(name, text);
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

void TfrmSQLTool::bnOpenOneClick() {
    try {
        const QString name =
            AskOpenFile(QStringLiteral("*.sql|*.sql|*.*|*.*"), QStringLiteral(".sql"));
        if (name.isEmpty())
            return;
        // Splitting and joining brings any style of line end in the file to "\r\n" before the text
        // reaches the editor.
        FQueryList[size_t(Current())].Memo->SetText(
            SplitLines(ReadAnsiFile(name)).join(QStringLiteral("\r\n")));
        UpdateTabCaptions();
        ShowCounters();
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

void TfrmSQLTool::bnClearAllClick() {
    if (Dialogs::MessageBox(QStringLiteral("Очистить все запросы?"), QStringLiteral("Очистить?"),
                            Platform::MsgIcon::Question, Platform::MsgButtons::YesNo,
                            this) != Platform::MsgResult::Yes)
        return;
    // Results and counters go together with the texts, so no tab keeps a count for a query that is
    // no longer there.
    for (TQueryList &q : FQueryList) {
        q.Memo->Clear();
        q.DataSource->Clear();
        q.Counters = TCounter();
    }
    PageControl1->setCurrentIndex(0);
    UpdateTabCaptions();
    // Needed even after the switch to tab 0: if that tab was current already, no change signal
    // comes and the old counters would stay on screen.
    ShowCounters();
}

// Replaces the text of the current tab with a sample; number starts at 1, as in the resource
// names. Nothing is executed.
void TfrmSQLTool::LoadSample(int number) {
    try {
        const QString text = SampleText(QStringLiteral("SQL_SAMPLE_%1").arg(number));
        FQueryList[size_t(Current())].Memo->SetText(SplitLines(text).join(QStringLiteral("\r\n")));
        UpdateTabCaptions();
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

// ---- registration ----

void RegisterAdminWindows() {
    // Each window is described by a record with a factory, so nothing is built until the factory
    // is called. The export window is declared modal, the SQL window below top-level.
    TWindowKind exportKind;
    exportKind.Id = RawExport::TfrmExportDetailToTextFile::WindowId();
    exportKind.MenuPlace = TMenuPlace::Admin;
    exportKind.MenuCaption = QStringLiteral("Выгрузить базу в текстовый файл");
    exportKind.Single = false;
    exportKind.Show = TWindowShow::Modal;
    exportKind.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        return new RawExport::TfrmExportDetailToTextFile(Context, Owner);
    };
    TWindowTable::Register(std::move(exportKind));

    TWindowKind sql;
    sql.Id = TfrmSQLTool::WindowId();
    sql.MenuPlace = TMenuPlace::Admin;
    sql.MenuCaption = QStringLiteral("SQL администрирование базы");
    sql.Single = false;
    sql.Show = TWindowShow::TopLevel;
    // The caller gets a plain pointer, but the window deletes itself on closing, so the pointer
    // must not be used after that.
    sql.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        return new TfrmSQLTool(Context, Owner);
    };
    TWindowTable::Register(std::move(sql));
}

} // namespace Korimo::Forms::SQLTool
