#pragma once

// What the commands of the summary report are given of its window: the window's context, the
// parent of their dialogs, menus and progress windows, the outer pages (the table page and the
// chart sheets) and the work that pumps events while the window is open.

class QWidget;

namespace Korimo::Forms {
struct TWindowContext;
}

namespace Korimo::Forms::SvodReport {

class TSvodPageHost {
public:
    virtual ~TSvodPageHost() = default;
    // The base, data module, settings and settings file the window was opened with.
    virtual const TWindowContext &Context() const = 0;
    // The parent of the commands' dialogs, menus, buttons and progress windows.
    virtual QWidget &DialogParent() = 0;

    // The page of the report sheets ("tsTable").
    virtual const QWidget &TablePage() const = 0;
    // Shows the table page.
    virtual void ShowTablePage() = 0;
    // Shows Sheet, one of the outer pages (a chart sheet or the table page).
    virtual void ShowSheet(QWidget &Sheet) = 0;
    // The outer page shown, null for none.
    virtual const QWidget *CurrentPage() const = 0;

    // Work besides the build that pumps events (the export, a custom report's program); the
    // work scope below begins and ends it.
    virtual void BeginWork() = 0;
    virtual void EndWork() = 0;
    // Set when a close asked the running work to stop; the stop flag of its progress window.
    virtual bool WorkStopped() const = 0;
    virtual bool *WorkStopFlag() = 0;

protected:
    TSvodPageHost() = default;
    TSvodPageHost(const TSvodPageHost &) = default;
    TSvodPageHost &operator=(const TSvodPageHost &) = default;
};

// A piece of work of the host for the life of the object: a close of the window meanwhile
// stops it, and the window closes once it returned.
class TSvodWorkScope {
public:
    explicit TSvodWorkScope(TSvodPageHost &Host) : FHost(Host) { FHost.BeginWork(); }
    ~TSvodWorkScope() { FHost.EndWork(); }
    TSvodWorkScope(const TSvodWorkScope &) = delete;
    TSvodWorkScope &operator=(const TSvodWorkScope &) = delete;

private:
    TSvodPageHost &FHost;
};

} // namespace Korimo::Forms::SvodReport
