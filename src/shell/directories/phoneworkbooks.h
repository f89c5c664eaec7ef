#pragma once

// The directories as workbooks: the employee workbook (25 columns from row 3) and the simple
// workbook (number, name, comment from row 2), each written into a copy of its template, and
// the replacement of a directory by the rows of such a workbook in one transaction.

#include "platform/excel/workbook.h"

#include <QString>

#include <functional>

class QWidget;

namespace Platform {
class TAdvStringGrid;
}
namespace Korimo::Storage {
class TReestrPhones;
}
namespace Korimo::Forms::Progress {
class TProgressForm;
}

namespace Korimo::Forms::PhoneWorkbooks {

// The template file names in WorkDir, which take precedence over the built-in templates.
QString EmployeeTemplateFileName(); // "Список телефонов сотрудников.xls"
QString SimpleTemplateFileName();   // "Простой список телефонов.xls"
// The template: the file of that name in WorkDir (or its .xlsx twin) when there is one, else
// the built-in resource ("sotrud_phone_editor_xls", "simple_phone_editor_xls").
Platform::TWorkbook LoadTemplate(const QString &FileName, const QString &ResourceName);

// The first allowed value equal to Text without regard to case, as the list writes it; else
// Default.
QString PickAllowedValue(const QString &Text, const QStringList &Allowed, const QString &Default);

// Export and import of the employee directory; Progress points at the running progress window.
void ExportEmployees(QWidget *Owner, Storage::TReestrPhones &Phones,
                     Progress::TProgressForm *&ProgressForm);
void ImportEmployees(QWidget *Owner, Storage::TReestrPhones &Phones,
                     Progress::TProgressForm *&ProgressForm,
                     const std::function<void()> &FillTable);
// Export of a simple directory's grid (in its shown order) and import into its type.
void ExportSimple(QWidget *Owner, Platform::TAdvStringGrid *Grid, const QString &Caption,
                  Progress::TProgressForm *&ProgressForm);
void ImportSimple(QWidget *Owner, Storage::TReestrPhones &Phones, const QString &Caption,
                  const QString &PhoneType, Progress::TProgressForm *&ProgressForm,
                  const std::function<void()> &FillTable);

} // namespace Korimo::Forms::PhoneWorkbooks
