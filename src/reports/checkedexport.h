#pragma once

// "Экспорт детализаций по выбрынным телефонам в файлы Excel": one call-detail workbook per
// checked phone of the summary, written into a folder under a chosen naming scheme.

#include "reports/phonedetailservices.h"
#include "shell/windowcontext.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {
class TfrmPhoneDetail;
}

namespace Korimo::Forms::Helpers::ExportCheckedPhones {

// The naming schemes, as the settings keep them.
enum class TFileNames { Phone, Alias, PhoneAlias, AliasPhone };

class TfrmExportCheckedPhones : public QWidget {
    Q_OBJECT
public:
    struct TEntry {
        QString PhoneNum;                                   // as the summary shows it
        QString Alias;                                      // may be empty
        Classes::CalcPhoneSvod::TPhoneSvod *Svod = nullptr; // not owned
    };

    // Told of each phone's call-detail window once it is created (index from 1).
    using TDetailWindowSeen = std::function<void(PhoneDetail::TfrmPhoneDetail &, int Index)>;

    // SvodWindow: the summary window the phones' summaries belong to; closing it during a
    // batch stops the batch first and closes it afterwards. DetailServices are given to each
    // call-detail window; OnDetailWindow (may be empty) is told of each one. PauseMs: the pause
    // before each phone (milliseconds), in which a stop click is seen.
    explicit TfrmExportCheckedPhones(const TWindowContext &Context, QWidget *SvodWindow = nullptr,
                                     PhoneDetail::TPhoneDetailServices DetailServices = {},
                                     TDetailWindowSeen OnDetailWindow = {}, int PauseMs = 500);
    ~TfrmExportCheckedPhones() override;

    // Takes a copy of the entries, the period ("yyyymmdd", empty for the whole period) and the
    // VAT choice, and shows the window modelessly.
    void Execute(const QList<TEntry> &Phones, const QString &DateBegin, const QString &DateEnd,
                 bool AddNDS);

    void bnOpenClick();
    // Starts the batch, or stops it between phones while it runs.
    void bnStartStopExportClick();

    bool ProcessRunning() const { return FProcessRunning; }
    // The file name of one phone by a scheme (bad characters replaced), ".xlsx" at the end.
    static QString FileNameFor(TFileNames Scheme, const QString &PhoneNum, const QString &Alias);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *lblPhonesCount;
    QLineEdit *edPath;
    QPushButton *bnOpen;
    QRadioButton *rbPhone, *rbAlias, *rbPhoneAlias, *rbAliasPhone;
    QLabel *lblCurrentCount;
    QPushButton *bnStartStopExport;

    void RunBatch();
    void SetIdle();

    TWindowContext FContext;
    QPointer<QWidget> FSvodWindow;
    QList<TEntry> FPhones;
    QString FDateBegin, FDateEnd;
    bool FAddNDS = false;
    bool FProcessRunning = false;
    bool FInBatch = false;
    bool FCloseAfterBatch = false;
    bool FCloseSvodAfterBatch = false;
    PhoneDetail::TfrmPhoneDetail *FDetailWindow = nullptr;
    PhoneDetail::TPhoneDetailServices FDetailServices;
    TDetailWindowSeen FOnDetailWindow;
    int FPauseMs;
};

} // namespace Korimo::Forms::Helpers::ExportCheckedPhones
