#pragma once

// The report filter pickers: departments of the employee directory, phones of the open
// detail and service types of the chosen details. Each reads the base, data module and
// settings file of its window context.

#include "platform/grid/advstringgrid.h"
#include "platform/rtl/currency.h"
#include "shell/windowcontext.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QMenu;
class QPushButton;

namespace Platform {
class TField;
}

namespace Korimo::Forms::Lists {

// The common part: a grid with one fixed row and column, "Выбрать" and "Отмена".
class TfrmGridPicker : public QDialog {
    Q_OBJECT
public:
    // Multiple choice: ticks the rows whose column 1 text is in List; on OK List gets the
    // ticked texts in grid order.
    bool QueryList(QStringList &List);

    virtual void bnSelectClick();
    // Ticked column 1 texts in grid order.
    QStringList CheckedNames() const;
    // Ticks the row with that column 1 text; false when none has it.
    bool CheckName(const QString &name, bool state = true);

protected:
    TfrmGridPicker(QWidget *owner, const QString &caption, const QString &section,
                   const QStringList &headers, const TWindowContext &context);
    ~TfrmGridPicker() override;

    // Fills the grid rows (the header row stays).
    virtual void Fill() = 0;
    void Prepare(bool multiple);
    int Run();
    Korimo::DataModules::DatBaseConnections::TfrmDM *DM() const;
    int AppendRow();
    void UpdateSelectEnabled();
    void keyPressEvent(QKeyEvent *event) override;

    QString FSection;
    bool FMultiple = false;
    // Fill found nothing to offer and has said so in its own box: the picker is not shown.
    bool FRefused = false;
    TWindowContext FContext;
    Platform::TAdvStringGrid *ASG;
    QPushButton *bnSelect;
    QPushButton *bnCancel;
};

namespace DepartmentsList {

class TfrmDepList : public TfrmGridPicker {
    Q_OBJECT
public:
    TfrmDepList(QWidget *owner, const TWindowContext &context);

    // Single choice; with ShowAddEdit a name can be added and a department renamed.
    bool QueryName(QString &Value, bool ShowAddEdit);

    void bnSelectClick() override;
    void bnAddClick();
    void bnEditClick();
    // Whether a department was added or renamed during the last QueryName.
    bool DepNamesChanged() const { return FDepNamesChanged; }

protected:
    void Fill() override;

private:
    bool FDepNamesChanged = false;
    QPushButton *bnAdd;
    QPushButton *bnEdit;
    QMenu *PopupMenu;

    QString FValue;
};

} // namespace DepartmentsList

namespace PhonesInDetail {

class TfrmPhonesInDetail : public TfrmGridPicker {
    Q_OBJECT
public:
    TfrmPhonesInDetail(QWidget *owner, const TWindowContext &context);

protected:
    void Fill() override;
};

} // namespace PhonesInDetail

namespace ServicesList {

class TfrmServTypesList : public TfrmGridPicker {
    Q_OBJECT
public:
    TfrmServTypesList(QWidget *owner, const TWindowContext &context);

    // A sum of costs from the database as money; EOverflow past the money range.
    static Rtl::Currency SumOfCosts(const Platform::TField &sum);
    // The picker's box when a service's costs sum past the money range.
    static QString MoneyRangeText(const QString &Service);

protected:
    void Fill() override;

private:
    Korimo::Classes::TBase *FBase;
};

} // namespace ServicesList

} // namespace Korimo::Forms::Lists
