/*
 * Builds a dialog with two number filters and a masking option, and writes the matching rows of
 * the chosen details to a text file. One click runs the whole export: choose a name, read and
 * filter the rows through the storage layer, settle the question of an existing file, write, then
 * offer to open the result. Reading comes before the old file is removed, so a failed query leaves
 * that file untouched. Errors thrown on the way are caught at the button's connection and shown
 * from there.
 */
#include "shell/rawexport.h"

#include "core/txexception.h"
#include "forms/formmethods.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/exception.h"
#include "shell/openprompt.h"
#include "storage/datbaseconnections.h"
#include "storage/rawexport.h"
#include "storage/tbase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Korimo::Forms::RawExport {

using Classes::Exceptions::TxException;
using Platform::Dialogs;

TfrmExportDetailToTextFile::TfrmExportDetailToTextFile(const TWindowContext &Context,
                                                       QWidget *parent)
    : QDialog(parent), FContext(Context) {
    setWindowTitle(QStringLiteral("Экспорт базы в текстовый файл"));
    auto *l = new QVBoxLayout(this);
    auto *about = new QLabel(
        QStringLiteral("Данный сервис предназначен в первую очередь для решения проблем, "
                       "возникающих при обработке детализаций. Полученный файл можно отправить "
                       "в службу поддержки разработчика. Выгружаются только те звонки, номер "
                       "сотрудника и номер собеседника которых соответствуют полям ниже."),
        this);
    about->setWordWrap(true);
    l->addWidget(about);
    l->addWidget(new QLabel(QStringLiteral("Разные варианты по вводу номеров телефона:"), this));
    l->addWidget(new QLabel(
        QStringLiteral("1) Пустое поле - все номера\r\n2) Можно вводить частично (к примеру, "
                       "916123)\r\n3) Можно использовать регулярные выражения (к примеру, "
                       "916.*?789"),
        this));
    l->addWidget(new QLabel(QStringLiteral("Номер сотрудника"), this));
    edSotrud = new QLineEdit(this);
    l->addWidget(edSotrud);
    l->addWidget(new QLabel(QStringLiteral("Номер собеседника"), this));
    edAbon = new QLineEdit(this);
    l->addWidget(edAbon);
    cbSecurity =
        new QCheckBox(QStringLiteral("Заменять последние 4 цифры номеров звездочками"), this);
    l->addWidget(cbSecurity);
    bnExport = new QPushButton(QStringLiteral("Экспорт в текстовый файл"), this);
    l->addWidget(bnExport);
    ProgressBar1 = new QProgressBar(this);
    // The pointers are copied into this list, so the call has to follow the creation of all five
    // widgets.
    Classes::Common::FormMethods::SetObjectNames({
        {edSotrud, "edSotrud"},
        {edAbon, "edAbon"},
        {cbSecurity, "cbSecurity"},
        {bnExport, "bnExport"},
        {ProgressBar1, "ProgressBar1"},
    });
    l->addWidget(ProgressBar1);
    // The dialog is held at the size its layout asks for, and the user cannot resize it.
    l->setSizeConstraint(QLayout::SetFixedSize);
    connect(bnExport, &QPushButton::clicked, this, [this] {
        // An exception must not pass through Qt's signal delivery, so everything bnExportClick
        // throws stops here.
        try {
            bnExportClick();
        } catch (...) {
            TxException::ApplicationException(this, std::current_exception());
        }
    });
}

TfrmExportDetailToTextFile::~TfrmExportDetailToTextFile() = default;

QString TfrmExportDetailToTextFile::TxtName(const QString &fileName) {
    const int slash = int(
        std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))));
    // A dot counts as the start of an extension only after the last slash of either kind.
    // "report.csv" becomes "report.txt", while in "C:\a.b\file" the dot at 4 lies before the slash
    // at 6, so the whole name is kept and becomes "C:\a.b\file.txt".
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    const QString stem = dot > slash ? fileName.left(dot) : fileName;
    return stem + QStringLiteral(".txt");
}

void TfrmExportDetailToTextFile::bnExportClick() {
    // Both are needed below: Base gives the caption and the tables to select from, DM the
    // connection to read them through.
    if (!FContext.Base || !FContext.DM)
        throw TxException(QStringLiteral("Модуль соединений с базами данных не создан"),
                          {QStringLiteral("{A6E1F0C3-52B9-4D7E-8F14-3C9B72D0E6A1}")});
    Platform::FileRequest req;
    req.parent = this;
    req.filter = QStringLiteral("*.txt|*.txt");
    req.fileName = TxtName(FContext.Base->CurrentDetailsCaption());
    const std::optional<QString> chosen = Dialogs::SaveFile(req);
    // A cancelled dialog and an empty name both end the export quietly.
    if (!chosen || chosen->isEmpty())
        return;
    // The user may have typed another extension: "calls.csv" is written as "calls.txt". The name
    // checked and written from here on can therefore differ from the one the save dialog saw, so
    // replacement is asked about below.
    const QString target = TxtName(*chosen);

    Storage::TRawExportOptions options;
    options.PhoneNumFilter = edSotrud->text();
    options.AbonentFilter = edAbon->text();
    options.Mask = cbSecurity->isChecked();
    // Every row is read and filtered before the file is touched.
    const QStringList lines = Storage::TRawExport::Lines(
        *FContext.DM->ADOConnectionDetail, FContext.Base->OneOrManyDetailTablesForSelect(), options,
        [this](int n, int total) {
            // The maximum is set before the value because QProgressBar ignores a value outside its
            // range. A negative total is taken as 0.
            ProgressBar1->setMaximum(std::max(total, 0));
            ProgressBar1->setValue(n);
            QCoreApplication::processEvents();
        });

    if (QFileInfo::exists(target)) {
        if (Dialogs::MessageBox(QStringLiteral("Файл существует. Заменить?"),
                                QStringLiteral("Заменить?"), Platform::MsgIcon::Question,
                                Platform::MsgButtons::YesNo, this) != Platform::MsgResult::Yes)
            return;
        // If the old file cannot be removed, the export ends with a warning and nothing is
        // written.
        if (!QFile::remove(target)) {
            Dialogs::Warning(QStringLiteral("Нет доступа к файлу. Возможно, он уже открыт!"),
                             QStringLiteral("Невозможно заменить файл"), this);
            return;
        }
    }
    QFile f(target);
    // The write is tried only when the file has opened, and f.errorString() describes whichever of
    // the two steps failed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(Storage::TRawExport::Encode(lines)) < 0)
        throw Rtl::EInOutError(
            QStringLiteral("Не удается записать файл \"%1\": %2").arg(target, f.errorString()));
    // Closing flushes the buffered text, so the application that opens the file next finds it
    // complete.
    f.close();
    Forms::OfferToOpen(QStringLiteral("Отчет успешно сформирован. Открыть?"), target, this);
}

} // namespace Korimo::Forms::RawExport
