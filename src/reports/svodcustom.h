#pragma once

// The custom reports page of the summary report window: report programs kept in the registry,
// edited, compiled and run into the page's grid, saved to and loaded from files, and the grid
// exported to a workbook.

#include "shell/windowcontext.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QToolButton;

namespace Platform {
class TAdvStringGrid;
class TCodeEditor;
} // namespace Platform
namespace Platform::Pascal {
class Engine;
}
namespace Korimo::Classes::Plugins::TROADOQuery {
class TROADOQuery;
}

namespace Korimo::Forms::SvodReport {

class TSvodPageHost;
class TSvodReport;

// The program text the engine compiles: "<%DETAIL_TABLE%>" (any letter case) replaced by the
// FROM expression, with the places of the replacements so that a position in the compiled text
// maps back to the editor's text.
class TCustomReportSource {
public:
    TCustomReportSource(const QString &EditorText, const QString &FromExpression);
    const QString &Compiled() const { return FCompiled; }
    // The editor offset of a compiled offset; one inside a replacement maps to its start.
    int EditorOffset(int CompiledOffset) const;

private:
    struct TPiece {
        int Compiled;
        int Editor;
        int CompiledLength;
        int EditorLength;
    };
    QString FCompiled;
    std::vector<TPiece> FPieces;
};

class TSvodCustomReports : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *SettingsSection = "SvodReport: Custom";
    static constexpr const char *ScriptFilter = "*.txpas|*.txpas|*.pas|*.pas|*.*|*.*";
    static constexpr const char *NewReportText = "begin\r\nend.";

    // Builds the page into Sheet around the report's result grid and loads the report list.
    // Its controls carry their field names as object names.
    TSvodCustomReports(TSvodReport &Report, TSvodPageHost &Host, QWidget *Sheet,
                       Platform::TAdvStringGrid *Grid);
    // Stores the current program and writes the page's settings.
    ~TSvodCustomReports() override;

    void LoadCustomReportList();
    void UpdateCustomReportButtons();
    void SaveCustomReportScript();
    void LoadCustomReportScript();
    // Switches to the report of the list's current row.
    void lbScriptListClick();
    void bnCustomReport_CreateNewClick();
    void bnCustomReport_ChangeNameClick();
    void bnCustomReport_DeleteClick();
    bool CompileScript();
    bool ExecuteScript();
    void bnCustomReport_ExecuteClick();
    void ShowCompilerMessages();
    void bnScriptSaveAsClick();
    void bnScriptLoadFromClick();
    void bnExportCustomClick();
    void bnShowHideScriptTextClick();
    // The shortcuts of the editor and the message list; true when the key was consumed.
    bool ScriptKeyDown(QKeyEvent *event);

    const QString &CurrentCustomReportName() const { return FCurrentCustomReportName; }
    bool Running() const { return FRunning; }
    Platform::Pascal::Engine &Script() { return *FPSScript; }
    // Query (0) and Query1 to Query5.
    Classes::Plugins::TROADOQuery::TROADOQuery &ScriptQuery(int Index) {
        return *FQueries[size_t(Index)];
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QListWidget *lbScriptList;
    QPushButton *bnCustomReport_CreateNew, *bnCustomReport_ChangeName, *bnCustomReport_Delete,
        *bnCustomReport_Execute, *bnExportCustom;
    QToolButton *bnShowHideScriptText;
    QLabel *lblHomePage;
    QSplitter *Splitter;
    QGroupBox *gbScriptText;
    QPushButton *bnScriptSave, *bnScriptSaveAs, *bnScriptLoadFrom, *bnScriptCompile,
        *bnScriptExecute;
    Platform::TCodeEditor *ScriptEditor;
    QListWidget *lbCompilerErrors;
    Platform::TAdvStringGrid *ASG_CUSTOM;

    void PSScriptCompImport();
    void PSScriptExecImport();
    void PSScriptCompile();
    void PSScriptExecute();
    void CloseScriptQueries();
    // Runs a registry statement of new or rename; false (after the warning) for a name taken.
    bool RunNameStatement(const std::function<void()> &statement);
    void SetEditorText(const QString &text);
    void MoveCaretToCompiled(int compiledOffset, int line, int column);

    TSvodReport &FReport;
    TSvodPageHost &FHost;
    TWindowContext FContext;
    QString FCurrentCustomReportName;
    std::unique_ptr<Platform::Pascal::Engine> FPSScript;
    std::array<std::unique_ptr<Classes::Plugins::TROADOQuery::TROADOQuery>, 6> FQueries;
    std::unique_ptr<TCustomReportSource> FSource;
    // A program runs (it may process events): compiling and running wait for its end.
    bool FRunning = false;
    // The stop flag of the running program's progress window.
    bool FScriptStopped = false;
    // The window was closed while a program ran: it closes when the program has stopped.
    // The program panel's height, kept while the panel is hidden.
    int FScriptEditorHeight = 200;
};

} // namespace Korimo::Forms::SvodReport
