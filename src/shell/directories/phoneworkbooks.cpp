/*
 * Moves phone directories between the database and Excel workbooks. An export asks for a target,
 * clears the way for it, loads a template, writes the rows of a grid into it through
 * TAdvGridExcelIO, saves and offers to open the file. Both imports fill a TDirectoryImport with
 * what differs between them and hand it to ImportDirectory, which replaces a directory inside one
 * transaction. ProgressForm is the caller's pointer: it is set while TProgressScope lives and null
 * again afterwards, so the callbacks test it before use.
 */
#include "shell/directories/phoneworkbooks.h"

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/gridexcel.h"
#include "forms/progress.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "shell/openprompt.h"
#include "storage/reestrphones.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The resource initialiser that Qt's rcc generates for a collection named directories. It is a
// global function, so the declaration has to stand outside the namespace.
int qInitResources_directories();

namespace Korimo::Forms::PhoneWorkbooks {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Common::TAdvGridExcelIO;
using Classes::Common::TInsertInSheet;
using Classes::Exceptions::TxException;
using Platform::Dialogs;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;
using Progress::TProgressForm;

namespace {

const QString kSheet = QStringLiteral("Список телефонов");
const QString kStopQuestion = QStringLiteral("Остановить формирование отчета?");
const QString kFilter = QStringLiteral("Excel|*.xlsx;*.xls");

// Frees the progress window and forgets it, whatever happens.
struct TProgressScope {
    TProgressForm *&Ref;
    TProgressScope(TProgressForm *&ref, QWidget *center, const QString &caption,
                   const QString &message)
        : Ref(ref) {
        Ref = new TProgressForm(center, caption, message, nullptr, kStopQuestion);
    }
    ~TProgressScope() {
        delete Ref;
        Ref = nullptr;
    }
};

QString ErrorMessage(const std::exception &e) {
    if (auto *rtl = dynamic_cast<const Rtl::Exception *>(&e))
        return rtl->Message();
    return QString::fromUtf8(e.what());
}

// The chosen name with the workbook extension.
QString WithExt(const QString &name, const QString &ext) {
    // Only the last suffix is replaced: "D:/a/list.old.xls" becomes "D:/a/list.old.xlsx". A name
    // without a folder gets "./" in front.
    const QFileInfo fi(name);
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + ext;
}

// Asks before replacing an existing target; false when it stays.
bool MayReplace(const QString &target, QWidget *owner) {
    const QFileInfo fi(target);
    // exists() follows a link and is false for one whose target is gone, so the link itself is
    // tested too.
    if (!fi.exists() && !fi.isSymLink())
        return true;
    if (Dialogs::MessageBox(QStringLiteral("Файл существует. Заменить?"),
                            QStringLiteral("Заменить?"), MsgIcon::Question, MsgButtons::YesNo,
                            owner) != MsgResult::Yes)
        return false;
    // A link is removed itself, never what it points to.
    if (!QFile::remove(target)) {
        Dialogs::MessageBox(QStringLiteral("Нет доступа к файлу. Возможно, он уже открыт!"),
                            QStringLiteral("Невозможно заменить файл"), MsgIcon::Warning,
                            MsgButtons::Ok, owner);
        return false;
    }
    return true;
}

// Gives nothing when the dialog is cancelled. The answer ends in .xlsx whatever suffix was typed,
// so MayReplace must be given this name and not the typed one.
std::optional<QString> AskTarget(QWidget *owner, const QString &proposed) {
    Platform::FileRequest r;
    r.parent = owner;
    r.filter = QStringLiteral("*.xlsx|*.xlsx");
    r.fileName = proposed;
    r.defaultExt = QStringLiteral("xlsx");
    const std::optional<QString> chosen = Dialogs::SaveFile(r);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return WithExt(*chosen, QStringLiteral(".xlsx"));
}

QString AskSource(QWidget *owner, const QString &proposed) {
    Platform::FileRequest r;
    r.parent = owner;
    r.filter = kFilter;
    r.fileName = proposed;
    const QStringList files = Dialogs::OpenFiles(r);
    return files.isEmpty() ? QString() : files.first();
}

void OfferToOpen(const QString &target, QWidget *owner) {
    Forms::OfferToOpen(QStringLiteral("Отчет успешно сформирован. Открыть?"), target, owner);
}

void SetExportOptions(TAdvGridExcelIO &io) {
    io.Options.ExportFormulas = false;
    io.Options.ExportCellFormats = false;
    io.Options.ExportCellProperties = false;
    io.Options.ExportCellSizes = false;
    io.Options.ExportHTMLTags = false;
    io.Options.ExportRawRTF = false;
    io.Options.ExportPrintOptions = false;
    io.Options.UseExcelStandardColorPalette = false;
    io.Options.UseUnicode = false;
}

// The name of the directory a found number belongs to, as the import question gives it.
QString ImportSpravName(const QString &type) {
    if (type == QLatin1String("S"))
        return QStringLiteral("Сотрудники");
    if (type == QLatin1String("P"))
        return QStringLiteral("Партнеры");
    if (type == QLatin1String("K"))
        return QStringLiteral("Известные");
    return QStringLiteral("ОШИБКА: Не определен");
}

QString RepeatQuestion(const QString &prefix, const QString &shown, const QString &phone,
                       const QString &key, const Storage::TKnownPhone &found) {
    QString q = prefix + QStringLiteral("Телефон ") + shown;
    // The key is added only when it differs from the number as written, so the user can see why
    // two spellings count as the same phone.
    if (phone != key)
        q += QStringLiteral(" (") + key + QStringLiteral(") ");
    q += QStringLiteral(" уже присутствует в справочнике \"") + ImportSpravName(found.PhoneType) +
         QStringLiteral("\" под именем \"") + found.Alias + QStringLiteral("\"") +
         QStringLiteral("\r\n") +
         QStringLiteral("\"ОК\" - пропустить и продолжить загрузку, \"Отмена\" - прервать "
                        "загрузку телефонов");
    return q;
}

// Asks about a repeated number over the main window; true: skip the row and go on.
bool SkipRepeated(const QString &question, TProgressForm *progress) {
    // The progress window is put away so that it does not stand over the question. It comes back
    // only if the import goes on; after Cancel it stays hidden until TProgressScope deletes it.
    if (progress)
        progress->Hide();
    const bool skip =
        Dialogs::MessageBox(question, QStringLiteral("Повтор телефона"), MsgIcon::Question,
                            MsgButtons::OkCancel, FormMethods::MainWindow()) == MsgResult::Ok;
    if (skip && progress)
        progress->Show();
    return skip;
}

// Called after TProgressScope has ended, so the progress window is gone before the box appears.
// The table is filled again after an interrupted import too, when the old rows are back. count
// holds the added rows only, not the skipped ones.
void Finish(bool interrupted, int count, const std::function<void()> &FillTable, QWidget *owner) {
    CommonMethods::wait(300);
    FillTable();
    CommonMethods::wait(100);
    if (!interrupted)
        Dialogs::MessageBox(QStringLiteral("Импорт успешно завершен!\r\nТелефонов: ") +
                                QString::number(count),
                            QStringLiteral("Импорт успешно завершен!"), MsgIcon::Information,
                            MsgButtons::Ok, owner);
    else
        Dialogs::MessageBox(QStringLiteral("Импорт телефонов прерван!"),
                            QStringLiteral("Импорт прерван"), MsgIcon::Information, MsgButtons::Ok,
                            owner);
}

// A text cell as stored: a cell the workbook does not fill is the empty text, not NULL.
QString StoredText(const QString &text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// A limit cell: NULL when empty, else a 32-bit integer.
QVariant LimitValue(const QString &cell) {
    const QString t = cell.trimmed();
    // An empty cell gives a null that still carries the type int, so it stays apart from 0, which
    // would be a limit of zero.
    if (t.isEmpty())
        return QVariant(QMetaType(QMetaType::Int));
    bool ok = false;
    const int v = t.toInt(&ok);
    // Text such as "12a" or a number over 2147483647 throws; ImportDirectory catches it, rolls the
    // replacement back and names the line.
    if (!ok)
        throw Rtl::EConvertError(
            Rtl::Format(QStringLiteral("'%s' is not a valid integer value"), {t}));
    return v;
}

// A value the database gives as an integer (a limit), written as the number it is.
bool IsInteger(const QVariant &Value) {
    switch (Value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A null may still carry an integer type, and toLongLong would make it 0, so it is
        // reported as no integer and its cell stays empty.
        return !Value.isNull();
    default:
        return false;
    }
}

} // namespace

QString EmployeeTemplateFileName() {
    return QStringLiteral("Список телефонов сотрудников.xls");
}

QString SimpleTemplateFileName() {
    return QStringLiteral("Простой список телефонов.xls");
}

Platform::TWorkbook LoadTemplate(const QString &FileName, const QString &ResourceName) {
    // A workbook in WorkDir goes before the built-in template. The name as given is tried first,
    // then the same name with .xlsx. WorkDir is joined without a separator, so it has to end in
    // one.
    for (const QString &name : {FileName, WithExt(FileName, QStringLiteral(".xlsx"))}) {
        const QString file = Korimo::WorkDir + QFileInfo(name).fileName();
        if (QFileInfo(file).isFile())
            return Platform::TWorkbook::LoadFromFile(file);
    }
    // Registers the resources with Qt by hand; in a static library the linker may drop the
    // automatic registration, and the open below would then fail.
    qInitResources_directories();
    QFile res(QStringLiteral(":/FILES/") + ResourceName.toLower());
    if (!res.open(QIODevice::ReadOnly))
        throw TxException::CreateFmt(QStringLiteral("Ресурс \"%s\" не найден"), {ResourceName},
                                     {QStringLiteral("{5C0A7E39-61B4-4D2A-93F8-E2B14D6A07C5}")});
    const QJsonObject root = QJsonDocument::fromJson(res.readAll()).object();
    Platform::TWorkbook wb;
    for (const QJsonValue &sv : root.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject so = sv.toObject();
        Platform::TWorksheet &sheet = wb.AddSheet(so.value(QStringLiteral("name")).toString());
        for (const QJsonValue &cv : so.value(QStringLiteral("cells")).toArray()) {
            // A cell is an array of two position numbers, its text and a style name. A style other
            // than header or bold, or none at all, leaves the default format.
            const QJsonArray c = cv.toArray();
            Platform::TCellFormat f;
            const QString style = c.at(3).toString();
            if (style == QLatin1String("header")) {
                f.Bold = true;
                f.Wrap = true;
                f.Border = true;
                f.Align = Qt::AlignCenter;
            } else if (style == QLatin1String("bold"))
                f.Bold = true;
            sheet.SetCell(c.at(0).toInt(), c.at(1).toInt(),
                          Platform::TExcelValue::FromText(c.at(2).toString()), f);
        }
        for (const QJsonValue &mv : so.value(QStringLiteral("merges")).toArray()) {
            const QJsonArray m = mv.toArray();
            sheet.Merge(m.at(0).toInt(), m.at(1).toInt(), m.at(2).toInt(), m.at(3).toInt());
        }
        const QJsonObject widths = so.value(QStringLiteral("widths")).toObject();
        for (auto it = widths.begin(); it != widths.end(); ++it)
            sheet.SetColumnWidth(it.key().toInt(), it.value().toDouble());
    }
    wb.SetActiveSheet(1);
    return wb;
}

// Gives the spelling from the list, not the one passed in: with Y and N allowed and N as default,
// "y" gives "Y", while "" and "x" give "N".
QString PickAllowedValue(const QString &Text, const QStringList &Allowed, const QString &Default) {
    for (const QString &a : Allowed)
        if (a.compare(Text, Qt::CaseInsensitive) == 0)
            return a;
    return Default;
}

void ExportEmployees(QWidget *Owner, Storage::TReestrPhones &Phones, TProgressForm *&ProgressForm) {
    const std::optional<QString> target = AskTarget(
        Owner, Rtl::Format(QStringLiteral("Телефоны сотрудников [%s].xlsx"),
                           {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))}));
    // After this line an existing file of that name is already gone, and SaveToFile further down
    // writes a new one.
    if (!target || !MayReplace(*target, Owner))
        return;
    Platform::TWorkbook wb =
        LoadTemplate(EmployeeTemplateFileName(), QStringLiteral("sotrud_phone_editor_xls"));
    {
        // The inner block ends the progress window before the question whether to open the file.
        TProgressScope progress(ProgressForm, Owner, QStringLiteral("Экспорт"),
                                QStringLiteral("Экспорт списка в Excel"));
        const QList<QVariantList> rows = Phones.EmployeeExportRows();
        Platform::TAdvStringGrid grid;
        grid.hide();
        grid.SetFixedRows(0);
        grid.SetFixedCols(0);
        grid.SetColCount(25);
        // The grid keeps at least one row; when the list is empty that blank row is not written,
        // as the export below is skipped and the bare template is saved.
        grid.SetRowCount(qMax(1, int(rows.size())));
        const QStringList types = {QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("T"),
                                   QStringLiteral("M"), QStringLiteral("V"), QStringLiteral("F")};
        const QStringList flags = {QStringLiteral("Y"), QStringLiteral("N")};
        for (int r = 0; r < rows.size(); ++r) {
            const QVariantList &row = rows.at(r);
            // Columns 0 to 7 are text, 8 is a type letter, 9 to 20 are limits and 21 to 24 are Y
            // or N flags. ImportEmployees reads the same 25 columns back, so a change here has to
            // be made there too, and in OnExportColumnFormat.
            for (int c = 0; c < 25; ++c) {
                const QString text = row.value(c).isNull() ? QString() : row.value(c).toString();
                if (c == 8)
                    grid.SetCells(c, r, PickAllowedValue(text, types, QStringLiteral("A")));
                else if (c >= 21)
                    grid.SetCells(c, r, PickAllowedValue(text, flags, QStringLiteral("N")));
                else if (c >= 9 && IsInteger(row.value(c)))
                    grid.SetCells(c, r, text,
                                  Platform::TCellData::Integer(row.value(c).toLongLong()));
                else
                    grid.SetCells(c, r, text);
            }
        }
        if (!rows.isEmpty()) {
            TAdvGridExcelIO io(&grid);
            SetExportOptions(io);
            io.GridStartCol = 0;
            io.GridStartRow = 0;
            io.XlsStartCol = 1;
            // Rows 1 and 2 of the sheet stay as the template has them; ImportEmployees starts at
            // row 3 as well.
            io.XlsStartRow = 3;
            // The limits are numbers, every other column text.
            io.OnExportColumnFormat = [](int col, int, const QString &, bool &asString) {
                asString = col < 9 || col > 20;
            };
            const int total = int(rows.size());
            io.OnProgress = [&ProgressForm, total](int row, int) {
                if (ProgressForm)
                    ProgressForm->Progress(row, total + 1);
            };
            io.XLSExport(wb, kSheet, -1, 1, TInsertInSheet::InsertInSheet_OverwriteCells);
        }
        wb.SetActiveSheet(1);
        wb.SaveToFile(*target);
    }
    OfferToOpen(*target, Owner);
}

void ExportSimple(QWidget *Owner, Platform::TAdvStringGrid *Grid, const QString &Caption,
                  TProgressForm *&ProgressForm) {
    const std::optional<QString> target = AskTarget(
        Owner, Rtl::Format(QStringLiteral("%s [%s].xlsx"),
                           {Caption, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))}));
    if (!target || !MayReplace(*target, Owner))
        return;
    Platform::TWorkbook wb =
        LoadTemplate(SimpleTemplateFileName(), QStringLiteral("simple_phone_editor_xls"));
    {
        TProgressScope progress(ProgressForm, Owner, QStringLiteral("Экспорт в Excel"),
                                QStringLiteral("Экспорт списка в Excel"));
        // Row 0 of the visible grid is its header, so a grid of one row has no data and the
        // template is saved as it stands.
        if (Grid->RowCount() > 1) {
            TAdvGridExcelIO io(Grid);
            SetExportOptions(io);
            // Column 0 is the grid's fixed column and row 0 holds the captions; both are left out,
            // and row 1 of the sheet stays as the template has it.
            io.GridStartCol = 1;
            io.GridStartRow = 1;
            io.XlsStartCol = 1;
            io.XlsStartRow = 2;
            io.OnExportColumnFormat = [](int, int, const QString &, bool &asString) {
                // Everything goes out as text, so a phone number keeps its plus sign and leading
                // zeros.
                asString = true;
            };
            io.OnProgress = [&ProgressForm](int row, int total) {
                if (ProgressForm)
                    ProgressForm->Progress(row, total + 1);
            };
            io.XLSExport(wb, kSheet, -1, 1, TInsertInSheet::InsertInSheet_OverwriteCells);
        }
        wb.SetActiveSheet(1);
        wb.SaveToFile(*target);
    }
    OfferToOpen(*target, Owner);
}

namespace {

// What differs between the imports of the two directory workbooks.
struct TDirectoryImport {
    QString ProposedName;
    QString PhoneType;
    // The sheet's first row read (1-based) and the line number counted before it.
    int XlsStartRow = 1;
    int LineBefore = 0;
    QString ErrorGuid;
    // The number of a grid row as written; empty skips the row.
    std::function<QString(const Platform::TAdvStringGrid &, int Row)> Phone;
    // The question about a number already in a directory.
    std::function<QString(const QString &Phone, const QString &Key,
                          const Storage::TKnownPhone &Found, int Line)>
        Repeated;
    // Adds the row under its key.
    std::function<void(const Platform::TAdvStringGrid &, int Row, const QString &Key,
                       const QString &Phone)>
        Append;
};

// Replaces a directory by the rows of a workbook in one transaction: the source file, the
// confirmation, the sheet read from its start row, a question for each repeated number (Cancel
// gives the directory back as it was), the summary box.
void ImportDirectory(QWidget *Owner, Storage::TReestrPhones &Phones, const TDirectoryImport &How,
                     TProgressForm *&ProgressForm, const std::function<void()> &FillTable) {
    // The directory is not touched before BeginReplace: leaving the file dialog, answering No, or
    // a workbook whose reading throws ends the import with the old rows intact.
    const QString source = AskSource(Owner, How.ProposedName);
    if (source.isEmpty())
        return;
    if (Dialogs::MessageBox(
            QStringLiteral("Внимание! Все данные в справочнике будут заменены новыми. Продолжить?"),
            QStringLiteral("Подтверждение"), MsgIcon::Question, MsgButtons::YesNo,
            Owner) != MsgResult::Yes)
        return;
    int count = 0;
    bool interrupted = false;
    {
        TProgressScope progress(ProgressForm, Owner, QStringLiteral("Импорт"),
                                QStringLiteral("Импорт справочника"));
        Platform::TAdvStringGrid grid;
        grid.hide();
        grid.SetFixedRows(0);
        grid.SetFixedCols(0);
        {
            TAdvGridExcelIO io(&grid);
            io.GridStartCol = 0;
            io.GridStartRow = 0;
            io.XlsStartCol = 1;
            io.XlsStartRow = How.XlsStartRow;
            io.XLSImport(source, 1);
        }
        // One blank row is added at the end; its number is empty, so the loop passes over it.
        grid.SetRowCount(grid.RowCount() + 1);
        int line = How.LineBefore;
        // Stands outside the try, so the rollback in the handler is reached only once BeginReplace
        // has succeeded.
        Phones.BeginReplace(How.PhoneType);
        try {
            for (int r = 0; r < grid.RowCount(); ++r) {
                ++line;
                const QString phone = How.Phone(grid, r);
                if (phone.isEmpty())
                    continue;
                // The number is looked up by its key and not as written, so different spellings
                // that PhoneNumTo10 brings to one key count as one phone.
                const QString key = CommonMethods::PhoneNumTo10(phone);
                if (const auto found = Phones.FindKey(key)) {
                    if (!SkipRepeated(How.Repeated(phone, key, *found, line), ProgressForm)) {
                        // Cancel undoes the whole replacement, including rows already added; the
                        // flag then keeps CommitReplace from running after the loop.
                        Phones.RollbackReplace();
                        interrupted = true;
                        break;
                    }
                    continue;
                }
                How.Append(grid, r, key, phone);
                ++count;
                if (ProgressForm)
                    ProgressForm->Progress(r, grid.RowCount() - 1);
            }
            if (!interrupted)
                Phones.CommitReplace();
        } catch (const std::exception &e) {
            // Undone before the new exception is thrown, since its text tells the user that the
            // list is back as it was. Finish, and with it FillTable, is not reached in this case.
            Phones.RollbackReplace();
            throw TxException::CreateFmt(
                QStringLiteral("При загрузке списка телефонов, на строке %d произошла "
                               "ошибка:\r\n----------\r\n%s\r\n----------\r\nСписок телефонов "
                               "возвращен к первоначальному."),
                {line, ErrorMessage(e)}, {How.ErrorGuid}, &e);
        }
    }
    Finish(interrupted, count, FillTable, Owner);
}

} // namespace

void ImportEmployees(QWidget *Owner, Storage::TReestrPhones &Phones, TProgressForm *&ProgressForm,
                     const std::function<void()> &FillTable) {
    const QStringList columns = Storage::EmployeeWorkbookColumns();
    TDirectoryImport how;
    how.ProposedName = QStringLiteral("Телефоны сотрудников.xlsx");
    how.PhoneType = QStringLiteral("S");
    how.XlsStartRow = 3;
    how.LineBefore = 2;
    how.ErrorGuid = QStringLiteral("{9FF0E37D-DA8A-438B-9AF4-F11712AB9500}");
    how.Phone = [](const Platform::TAdvStringGrid &grid, int r) {
        // Trimmed, so a cell holding just blanks counts as empty and its row is skipped.
        return grid.Cells(0, r).trimmed().left(50);
    };
    how.Repeated = [](const QString &phone, const QString &key, const Storage::TKnownPhone &found,
                      int line) {
        return RepeatQuestion(QStringLiteral("Ошибка при импорте на строке: ") +
                                  QString::number(line) + QStringLiteral("\r\n\r\n"),
                              QStringLiteral("\"") + phone + QStringLiteral("\""), phone, key,
                              found);
    };
    // Phones and columns are captured by reference, which holds because ImportDirectory runs these
    // functions before it returns.
    how.Append = [&Phones, &columns](const Platform::TAdvStringGrid &grid, int r,
                                     const QString &key, const QString &phone) {
        // The longest text kept for grid columns 1 to 7; a longer one is cut without a message, so
        // 160 characters in column 1 become 150.
        const int widths[] = {150, 150, 150, 50, 150, 250, 255};
        const QStringList types = {QStringLiteral("A"), QStringLiteral("F"), QStringLiteral("M"),
                                   QStringLiteral("N"), QStringLiteral("T"), QStringLiteral("V")};
        auto cell = [&](int c) { return grid.Cells(c, r).trimmed(); };
        // The values go in parallel to columns, so their order must follow
        // EmployeeWorkbookColumns: seven texts, the type, twelve limits and four flags, 24 in all.
        // Column 0 is the number and is passed on its own.
        QVariantList values;
        for (int c = 0; c < 7; ++c)
            values << StoredText(cell(c + 1).left(widths[c]));
        // Only the first letter counts and its case matters: "Mobile" gives M, while "m" or an
        // empty cell gives A.
        const QString type = cell(8).left(1);
        values << (types.contains(type) ? type : QStringLiteral("A"));
        for (int c = 9; c <= 20; ++c)
            values << LimitValue(grid.Cells(c, r));
        // Just an exact capital Y sets a flag; "y", "1" and an empty cell are stored as N.
        for (int c = 21; c <= 24; ++c)
            values << (cell(c) == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N"));
        Phones.Append(key, phone, QStringLiteral("S"), columns, values);
    };
    ImportDirectory(Owner, Phones, how, ProgressForm, FillTable);
}

void ImportSimple(QWidget *Owner, Storage::TReestrPhones &Phones, const QString &Caption,
                  const QString &PhoneType, TProgressForm *&ProgressForm,
                  const std::function<void()> &FillTable) {
    TDirectoryImport how;
    how.ProposedName = Caption + QStringLiteral(".xlsx");
    how.PhoneType = PhoneType;
    // Row 1 is read as well, though ExportSimple starts its data at row 2, so a sheet without
    // captions does not lose its first number; Phone drops the row when it is the caption.
    how.XlsStartRow = 1;
    how.LineBefore = 0;
    how.ErrorGuid = QStringLiteral("{4E6CC81A-D5A3-4C0E-8B20-29E299B9996B}");
    // The caption row of the sheet is not a number.
    how.Phone = [](const Platform::TAdvStringGrid &grid, int r) {
        const QString phone = grid.Cells(0, r).left(50);
        return r == 0 && phone.toLower() == QStringLiteral("номер телефона") ? QString() : phone;
    };
    how.Repeated = [](const QString &phone, const QString &key, const Storage::TKnownPhone &found,
                      int) { return RepeatQuestion(QString(), phone, phone, key, found); };
    // Only the alias and the comment come from the sheet, cut to 150 and 255 characters; the type
    // is the caller's.
    how.Append = [&Phones, &PhoneType](const Platform::TAdvStringGrid &grid, int r,
                                       const QString &key, const QString &phone) {
        Phones.Append(
            key, phone, PhoneType, {QStringLiteral("Alias"), QStringLiteral("Comments")},
            {StoredText(grid.Cells(1, r).left(150)), StoredText(grid.Cells(2, r).left(255))});
    };
    ImportDirectory(Owner, Phones, how, ProgressForm, FillTable);
}

} // namespace Korimo::Forms::PhoneWorkbooks
