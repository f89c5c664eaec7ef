#pragma once

// The administrator's SQL console: ten query tabs run on the detail connection, results in an
// editable grid, query files, samples and exports.

#include "shell/windowcontext.h"
#include "storage/sqlconsole.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;

namespace Platform {
class TCodeEditor;
class TADOConnection;
} // namespace Platform

namespace Korimo::Forms::SQLTool {

// The three result texts of one tab.
struct TCounter {
    QString ExecTime;
    QString RecCount;
    QString RecCountCaption;
};

// The result of one tab: column 0 numbers the rows, the others are the result's fields;
// a cell of a field that comes from one keyed table is edited in place and written back.
class TConsoleResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TConsoleResultModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void SetResult(Platform::TADOConnection *connection, Storage::TConsoleResult result);
    void Clear();
    const Storage::TConsoleResult &Result() const { return FResult; }
    // The text a cell shows (col 0: the row number).
    QString CellText(int col, int row) const;
    // Called with the error of a failed write-back (the value is not taken).
    std::function<void(const std::exception &)> OnWriteError;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    Platform::TADOConnection *FConnection = nullptr;
    Storage::TConsoleResult FResult;
};

// One tab's parts.
struct TQueryList {
    TCounter Counters;
    TConsoleResultModel *DataSource = nullptr;
    Platform::TCodeEditor *Memo = nullptr;
    QWidget *TabSheet = nullptr;
    QTableView *DbASG = nullptr;
};

class TfrmSQLTool : public QWidget {
    Q_OBJECT
public:
    static constexpr int TabCount = 10;
    static QString SettingsSection() { return QStringLiteral("SQLTool"); }
    static QString WindowId() { return QStringLiteral("SQLTool"); }

    TfrmSQLTool(const TWindowContext &Context, QWidget *parent = nullptr);
    ~TfrmSQLTool() override;

    // "n: " + the query's non-blank lines, trimmed and joined by one blank, cut at 50
    // characters with "..." when longer.
    static QString TabCaption(int n, const QStringList &lines);
    // The statement of an editor's lines: comment lines ("--" first) become empty, CR LF joins.
    static QString SqlText(const QStringList &lines);
    // A query file of the tabs' texts: "-- n:" and the trimmed text of each non-empty tab.
    static QString SaveAllText(const QStringList &queries);
    // The tabs' texts from a query file's lines: "-- " and digits anywhere in a line switch
    // the tab (and drop the line), lines before the first go to tab 1, lines of a number
    // outside 1..10 are dropped; each text trimmed. A number too large raises EConvertError
    // with queries holding what was read before it.
    static void OpenAllLines(const QStringList &lines, QStringList &queries);
    // The sample query of a resource, decoded from the ANSI code page.
    static QString SampleText(const QString &resourceName);

    // The parts, for the program and its tests.
    const TQueryList &Query(int i) const { return FQueryList[size_t(i)]; }
    QTabWidget *PageControl() const { return PageControl1; }
    QLabel *ExecTimeLabel() const { return lblExecTime; }
    QLabel *RecordsCountLabel() const { return lblRecordsCount; }
    QLabel *RecordsCountCaptionLabel() const { return lblRecordsCountCaption; }
    QCheckBox *AutoSizeColumnsBox() const { return cbAutoSizeColumns; }
    QPushButton *ExecButton() const { return bnExec; }
    QStringList QueryTexts() const;

    // The commands.
    void bnExecClick();
    void bnSaveAllClick();
    void bnOpenAllClick();
    void bnSaveOneClick();
    void bnOpenOneClick();
    void bnClearAllClick();
    void bnExportToTextClick();
    void bnExportToExcelClick();
    void LoadSample(int number);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void UpdateTabCaptions();
    void TabChanged();
    void ShowCounters();
    int Current() const;
    // The chosen file name for a save, with the extension appended; empty when cancelled or
    // when an existing file may not be replaced.
    QString AskSaveFile(const QString &filter, const QString &ext);
    QString AskOpenFile(const QString &filter, const QString &ext);
    void ExportText(const QString &fileName);
    void OfferOpen(const QString &fileName);

    TWindowContext FContext;
    std::array<TQueryList, TabCount> FQueryList;

    QWidget *plDescription = nullptr;
    QToolButton *bnCollapse = nullptr;
    QLabel *lblDescription = nullptr;
    QPushButton *bnSaveAll = nullptr;
    QPushButton *bnOpenAll = nullptr;
    QPushButton *bnSaveOne = nullptr;
    QPushButton *bnOpenOne = nullptr;
    QPushButton *bnClearAll = nullptr;
    QPushButton *bnExec = nullptr;
    QToolButton *bnSamples = nullptr;
    QSplitter *Splitter = nullptr;
    QGroupBox *gbSQL = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QLabel *lblExecTime = nullptr;
    QLabel *lblRecordsCountCaption = nullptr;
    QLabel *lblRecordsCount = nullptr;
    QCheckBox *cbAutoSizeColumns = nullptr;
    QGroupBox *gbResult = nullptr;
    QPushButton *bnExportToText = nullptr;
    QPushButton *bnExportToExcel = nullptr;
};

// Registers the administrator's windows (raw export, SQL console) in the window table.
void RegisterAdminWindows();

} // namespace Korimo::Forms::SQLTool
