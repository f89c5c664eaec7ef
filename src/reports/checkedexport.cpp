/*
 * Exports the details of a list of phones to Excel, one .xlsx per phone, from a small window where
 * the user picks the folder and the file naming. Execute takes the phones and the period and shows
 * the window; the button then runs the whole batch inside its own click, opening a hidden detail
 * window per phone and having it write its file. FProcessRunning says the batch may go on, while
 * FInBatch stays true until the loop has really ended. Closes requested in between are refused,
 * remembered and carried out afterwards. The settings are read in the constructor and written back
 * in the destructor.
 */
#include "reports/checkedexport.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/memini.h"
#include "reports/phonedetail.h"
#include "reports/phonedetailexport.h"
#include "reports/phonedetailregistration.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Korimo::Forms::Helpers::ExportCheckedPhones {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Exceptions::TxException;
using PhoneDetail::TfrmPhoneDetail;

namespace {

// The constructor reads and the destructor writes under this name, so changing it drops the
// settings users have saved.
const QString Section = QStringLiteral("Export Checked Phones");
const QString StartCaption = QStringLiteral("Экспортировать детализации");

} // namespace

// A negative PauseMs becomes 0, because RunBatch casts it to unsigned, where -1 would turn into a
// wait of 4294967295.
TfrmExportCheckedPhones::TfrmExportCheckedPhones(const TWindowContext &Context, QWidget *SvodWindow,
                                                 PhoneDetail::TPhoneDetailServices DetailServices,
                                                 TDetailWindowSeen OnDetailWindow, int PauseMs)
    : QWidget(nullptr, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FContext(Context), FSvodWindow(SvodWindow), FDetailServices(std::move(DetailServices)),
      FOnDetailWindow(std::move(OnDetailWindow)), FPauseMs(qMax(0, PauseMs)) {
    // An accepted close deletes the object, so it must live on the heap, and that deletion is what
    // gets the settings saved.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Экспорт детализаций по выбрынным телефонам в файлы Excel"));
    auto *root = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("Экспорт детализаций телефонов в файлы Excel"), this);
    root->addWidget(box);
    auto *g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("Выбрано телефонов:"), box), 0, 0);
    lblPhonesCount = new QLabel(box);
    g->addWidget(lblPhonesCount, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Папка для экспорта:"), box), 1, 0);
    edPath = new QLineEdit(box);
    edPath->setFocusPolicy(Qt::ClickFocus);
    g->addWidget(edPath, 1, 1);
    bnOpen = new QPushButton(QStringLiteral("..."), box);
    g->addWidget(bnOpen, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Названия файлов:"), box), 2, 0);
    rbPhone = new QRadioButton(QStringLiteral("<Номер телефона>.xlsx"), box);
    rbAlias = new QRadioButton(QStringLiteral("<Ф.И.О. сотрудника>.xlsx"), box);
    rbPhoneAlias =
        new QRadioButton(QStringLiteral("<Номер телефона> - <Ф.И.О. сотрудника>.xlsx"), box);
    rbAliasPhone =
        new QRadioButton(QStringLiteral("<Ф.И.О. сотрудника> - <Номер телефона>.xlsx"), box);
    // The first button shares row 2 with its label; the four take rows 2 to 5 and leave row at 6
    // for the progress line.
    int row = 2;
    for (QRadioButton *b : {rbPhone, rbAlias, rbPhoneAlias, rbAliasPhone})
        g->addWidget(b, row++, 1);
    g->addWidget(new QLabel(QStringLiteral("Экспорт:"), box), row, 0);
    lblCurrentCount = new QLabel(box);
    g->addWidget(lblCurrentCount, row, 1);
    bnStartStopExport = new QPushButton(StartCaption, this);
    FormMethods::SetObjectNames({
        {lblPhonesCount, "lblPhonesCount"},
        {edPath, "edPath"},
        {bnOpen, "bnOpen"},
        {rbPhone, "rbPhone"},
        {rbAlias, "rbAlias"},
        {rbPhoneAlias, "rbPhoneAlias"},
        {rbAliasPhone, "rbAliasPhone"},
        {lblCurrentCount, "lblCurrentCount"},
        {bnStartStopExport, "bnStartStopExport"},
    });
    root->addWidget(bnStartStopExport);
    connect(bnOpen, &QPushButton::clicked, this, [this] { bnOpenClick(); });
    connect(bnStartStopExport, &QPushButton::clicked, this, [this] {
        // RunBatch throws on failure, and an exception must not travel from a slot into Qt's event
        // loop, so it is reported here.
        try {
            bnStartStopExportClick();
        } catch (...) {
            TxException::ApplicationException(this, std::current_exception());
        }
    });

    // FormCreate
    Platform::TMemIniFile *ini = FContext.IniFile;
    FormMethods::LoadFormPosition(ini, this, Section, false);
    const QString names =
        ini ? ini->ReadString(Section, QStringLiteral("FileNames"), QString()) : QString();
    // A missing or unknown value ends in rbPhone, so one scheme is checked from the start.
    if (names == QLatin1String("Alias"))
        rbAlias->setChecked(true);
    else if (names == QLatin1String("PhoneAlias"))
        rbPhoneAlias->setChecked(true);
    else if (names == QLatin1String("AliasPhone"))
        rbAliasPhone->setChecked(true);
    else
        rbPhone->setChecked(true);
    edPath->setText(ini ? ini->ReadString(Section, QStringLiteral("Path"), QString()) : QString());
    // Lets eventFilter hold back a close of the summary window while a batch is using its data.
    if (FSvodWindow)
        FSvodWindow->installEventFilter(this);
}

TfrmExportCheckedPhones::~TfrmExportCheckedPhones() {
    if (FSvodWindow)
        FSvodWindow->removeEventFilter(this);
    Platform::TMemIniFile *ini = FContext.IniFile;
    if (!ini)
        return;
    FormMethods::SaveFormPosition(ini, this, Section);
    // These words must match the ones the constructor compares; "Phone" is not tested there but
    // reached through its final else.
    QString names = QStringLiteral("Phone");
    if (rbAlias->isChecked())
        names = QStringLiteral("Alias");
    else if (rbPhoneAlias->isChecked())
        names = QStringLiteral("PhoneAlias");
    else if (rbAliasPhone->isChecked())
        names = QStringLiteral("AliasPhone");
    ini->WriteString(Section, QStringLiteral("FileNames"), names);
    ini->WriteString(Section, QStringLiteral("Path"), edPath->text());
}

void TfrmExportCheckedPhones::Execute(const QList<TEntry> &Phones, const QString &DateBegin,
                                      const QString &DateEnd, bool AddNDS) {
    FPhones = Phones;
    FDateBegin = DateBegin;
    FDateEnd = DateEnd;
    FAddNDS = AddNDS;
    lblPhonesCount->setText(QString::number(FPhones.size()));
    FProcessRunning = false;
    // Centred only when the window is hidden and has no stored place: an open window stays where
    // the user put it, a stored place was loaded by the constructor.
    if (!isVisible() && !FormMethods::HasSavedPlace(FContext.IniFile, Section))
        FormMethods::CentreOnOwner(this);
    show();
    FormMethods::KeepOnScreen(this);
}

void TfrmExportCheckedPhones::bnOpenClick() {
    QString dir = edPath->text();
    if (Platform::Dialogs::SelectDirectory(QStringLiteral("Каталог для записи детализаций"), dir,
                                           this)) {
        // The slash is added here and again in RunBatch, because the path can also be typed by
        // hand.
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        edPath->setText(dir);
    }
}

// Without an alias each scheme gives the number alone. With number 123 and alias Office,
// PhoneAlias gives "123 - Office.xlsx" and AliasPhone "Office - 123.xlsx".
QString TfrmExportCheckedPhones::FileNameFor(TFileNames Scheme, const QString &PhoneNum,
                                             const QString &Alias) {
    QString name = PhoneNum;
    if (!Alias.isEmpty()) {
        switch (Scheme) {
        case TFileNames::Phone:
            break;
        case TFileNames::Alias:
            name = Alias;
            break;
        case TFileNames::PhoneAlias:
            name = PhoneNum + QStringLiteral(" - ") + Alias;
            break;
        case TFileNames::AliasPhone:
            name = Alias + QStringLiteral(" - ") + PhoneNum;
            break;
        }
    }
    // Only the file name goes through the replacement; RunBatch joins the folder afterwards, so
    // its separators stay untouched.
    return CommonMethods::ChangeBadLettersInFileName(name + QStringLiteral(".xlsx"),
                                                     QLatin1Char('_'));
}

void TfrmExportCheckedPhones::bnStartStopExportClick() {
    if (FProcessRunning) {
        FProcessRunning = false;
        // The loop notices the stop only at its next check, so the button stays disabled until
        // SetIdle enables it again.
        bnStartStopExport->setEnabled(false);
        return;
    }
    // A refused close clears FProcessRunning without disabling the button, so a click can arrive
    // here; starting now would nest a second batch inside the first.
    if (FInBatch)
        return; // stopped, but the batch is still on its way out
    if (edPath->text().isEmpty()) {
        Platform::Dialogs::Warning(QStringLiteral("Выберите папку для сохранения детализаций!"),
                                   QStringLiteral("Не выбран путь"), this);
        return;
    }
    // A path of blanks passes the test for empty above but is stopped here, as its trimmed form
    // names no directory.
    if (!QFileInfo(edPath->text().trimmed()).isDir()) {
        Platform::Dialogs::Warning(
            QStringLiteral("Папка \"%1\" не существует!").arg(edPath->text()),
            QStringLiteral("Нет папки"), this);
        return;
    }
    RunBatch();
}

// Shared by the normal and the failed end of a batch; the alert draws attention when the window is
// not the active one.
void TfrmExportCheckedPhones::SetIdle() {
    FProcessRunning = false;
    bnStartStopExport->setText(StartCaption);
    bnStartStopExport->setEnabled(true);
    QApplication::alert(this);
}

void TfrmExportCheckedPhones::RunBatch() {
    FProcessRunning = true;
    FInBatch = true;
    bnStartStopExport->setText(QStringLiteral("Остановить"));
    try {
        const int n = int(FPhones.size());
        for (int i = 0; i < n; ++i) {
            CommonMethods::wait(unsigned(FPauseMs));
            // A stop click or a close handled during the pause clears the flag, so it is read
            // again before work on the next phone begins.
            if (!FProcessRunning)
                break;
            const TEntry &e = FPhones[i];
            // One phone without a summary ends the whole batch; files written for earlier phones
            // stay.
            if (!e.Svod)
                throw TxException(
                    QStringLiteral("Не найдены сводные данные для номера: %1").arg(e.PhoneNum),
                    {QStringLiteral("{F55DBC2C-9CD9-4C60-A6F7-6EC6B3E3BF66}")});
            // The scheme and the folder are read anew for each phone, so a change made during the
            // batch applies from the next one.
            TFileNames scheme;
            if (rbPhone->isChecked())
                scheme = TFileNames::Phone;
            else if (rbAlias->isChecked())
                scheme = TFileNames::Alias;
            else if (rbPhoneAlias->isChecked())
                scheme = TFileNames::PhoneAlias;
            else if (rbAliasPhone->isChecked())
                scheme = TFileNames::AliasPhone;
            else
                throw TxException(
                    QStringLiteral("Не удалось распознать формат имени файлов для массового "
                                   "экспорта"),
                    {QStringLiteral("{6F45D899-B5BC-424D-8A72-BCCE0267D34A}")});
            QString dir = edPath->text().trimmed();
            if (!dir.endsWith(QLatin1Char('/')))
                dir += QLatin1Char('/');
            QString path = dir + FileNameFor(scheme, e.PhoneNum, e.Alias);
            QString label = QStringLiteral("%1/%2: %3").arg(i + 1).arg(n).arg(e.PhoneNum);
            if (!e.Alias.isEmpty())
                label += QStringLiteral(": ") + e.Alias;
            lblCurrentCount->setText(label);
            PhoneDetail::TPhoneDetailRequest request;
            request.Phone = CommonMethods::PhoneNumTo10(e.PhoneNum);
            request.Title = request.Suffix = request.Phone;
            request.DateBegin = FDateBegin;
            request.DateEnd = FDateEnd;
            request.AddNDS = FAddNDS;
            request.Svod = e.Svod;
            PhoneDetail::TPhoneDetailOpening opening;
            opening.Shown = false;
            opening.MySelf = &FDetailWindow;
            opening.Services = FDetailServices;
            opening.BeforeReport = [this, i](TfrmPhoneDetail &w) {
                FDetailWindow = &w;
                if (FOnDetailWindow)
                    FOnDetailWindow(w, i + 1);
            };
            // Takes ownership of the window, so it is destroyed at the end of the pass, on a break
            // and on an exception alike, and windows do not pile up over a long list.
            const std::unique_ptr<TfrmPhoneDetail> window(
                PhoneDetail::OpenPhoneDetail(request, FContext, std::move(opening)).data());
            // A stop that came while the window was being opened discards it, and this phone gets
            // no file.
            if (!FProcessRunning)
                break;
            window->Export().ExportToExcel(path);
        }
    } catch (const std::exception &e) {
        // Must be reset before the throw: left true, it would make closeEvent refuse every later
        // close and the button ignore every start.
        FInBatch = false;
        SetIdle();
        // The closes are queued because this function still has to throw; by the time they run
        // FInBatch is false, so they are accepted.
        QTimer::singleShot(0, this, [this] {
            if (FCloseSvodAfterBatch && FSvodWindow)
                FSvodWindow->close();
            if (FCloseAfterBatch)
                close();
        });
        throw TxException(QStringLiteral("Ошибка при массовом экспорте детализаций в Excel"),
                          {QStringLiteral("{8CF7EDE1-6BB9-4D1F-B27A-FC70F80A7BE9}")}, e);
    }
    // Reached after a full run and after a stop. It is cleared before the message, so a close
    // arriving from then on is accepted directly.
    FInBatch = false;
    SetIdle();
    Platform::Dialogs::Information(QStringLiteral("Экспорт детализаций в Excel завершен"),
                                   QStringLiteral("Экспорт..."), this);
    // The timer hangs on the summary window, not on this one, so the close still happens if this
    // window is deleted first and lapses if the summary window is gone.
    if (FCloseSvodAfterBatch && FSvodWindow)
        QTimer::singleShot(0, FSvodWindow.data(), [w = FSvodWindow] {
            if (w)
                w->close();
        });
    if (FCloseAfterBatch)
        QTimer::singleShot(0, this, [this] { close(); });
}

void TfrmExportCheckedPhones::closeEvent(QCloseEvent *event) {
    if (FInBatch) {
        // The batch runs inside this window's own event: stop it, close when it is over.
        FProcessRunning = false;
        FCloseAfterBatch = true;
        event->ignore();
        return;
    }
    event->accept();
}

bool TfrmExportCheckedPhones::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FSvodWindow && event->type() == QEvent::Close && FInBatch) {
        // The summaries of the batch belong to that window: stop first, close it afterwards.
        FProcessRunning = false;
        FCloseSvodAfterBatch = true;
        // Returning true only keeps the event from the window; a close event starts out accepted,
        // so without ignore() Qt would go on and close it.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Korimo::Forms::Helpers::ExportCheckedPhones
