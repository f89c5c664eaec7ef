#pragma once

// A base folder with a registry and details, the data module and base over it, and a reader
// that delivers records prepared by the test.

#include "core/callrec.h"
#include "import/customloader.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "shell/windowcontext.h"
#include "storage/datbaseconnections.h"
#include "storage/schema.h"
#include "storage/tbase.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace LoadKit {

struct Env {
    QTemporaryDir Tmp;
    QString BaseDir;
    std::unique_ptr<Korimo::DataModules::DatBaseConnections::TfrmDM> DM;
    std::unique_ptr<Korimo::Classes::TBase> Base;

    Env() {
        BaseDir = Tmp.path() + QStringLiteral("/Base/");
        QDir().mkpath(BaseDir);
        Korimo::Storage::TSchema::CreateReestrDatabase(
            Korimo::Classes::TBase::ReestrFileName(BaseDir), false);
        DM = std::make_unique<Korimo::DataModules::DatBaseConnections::TfrmDM>();
        DM->SetLocalReestr(Korimo::Classes::TBase::ReestrFileName(BaseDir));
        Base = std::make_unique<Korimo::Classes::TBase>(DM.get());
        Base->SetCurrentBaseDir(BaseDir);
    }
    ~Env() {
        Base.reset();
        DM.reset();
    }
    // The window context over this base and data module (no settings, no settings file).
    Korimo::Forms::TWindowContext Context() const {
        Korimo::Forms::TWindowContext c;
        c.Base = Base.get();
        c.DM = DM.get();
        return c;
    }
    QString DetailFile(const QString &name) const {
        return Korimo::Classes::TBase::DetailFileName(BaseDir, name);
    }
    void CreateDetail(const QString &name) const {
        Korimo::Storage::TSchema::CreateDetailDatabase(DetailFile(name));
    }
    // Runs a statement on a database file through a connection of its own.
    static void Exec(const QString &file, const QString &sql, const QVariantList &params = {},
                     bool create = false) {
        Platform::TADOConnection c(QStringLiteral("loadkit_exec"));
        c.SetDatabaseFile(file, create);
        c.Execute(sql, params);
        c.Close();
    }
    // The rows of a query as texts, fields joined by "|".
    static QStringList Rows(const QString &file, const QString &sql) {
        Platform::TADOConnection c(QStringLiteral("loadkit_rows"));
        c.SetDatabaseFile(file);
        QStringList rows;
        {
            Platform::TADOQuery q(&c);
            q.SetSQL(sql);
            q.Open();
            while (!q.Eof()) {
                QStringList f;
                for (int i = 0; i < q.FieldCount(); ++i)
                    f << q.Fields(i).AsString();
                rows << f.join(QLatin1Char('|'));
                q.Next();
            }
        }
        c.Close();
        return rows;
    }
    QStringList Catalogue() const {
        return Rows(Korimo::Classes::TBase::ReestrFileName(BaseDir),
                    QStringLiteral("select DetName, PeriodBegin, PeriodEnd, PhonesCount, "
                                   "CallsCount, Comments from reestr_DetInfo order by DetName"));
    }
    void AddDetailRows(const QString &name, const QList<QStringList> &rows) const {
        for (const QStringList &r : rows)
            Exec(DetailFile(name),
                 QStringLiteral("insert into Detail (PhoneNum, CallDateTime, Service, ServicePrep, "
                                "Cost) values (?, ?, ?, ?, ?)"),
                 {r.value(0), r.value(1), r.value(2), r.value(3), r.value(4).toDouble()});
    }
};

inline Korimo::Types::TCallRec Rec(const QString &phone, const QString &when,
                                   const QString &servicePrep, qint64 costRaw,
                                   const QString &abonent = QString()) {
    Korimo::Types::TCallRec r;
    r.PhoneNum = phone;
    r.CallDateTime = when;
    r.ServicePrep = servicePrep;
    r.Service = servicePrep;
    r.Cost = Rtl::Currency::FromRaw(costRaw);
    r.Abonent = abonent;
    r.Duration = 60;
    return r;
}

// Delivers the records prepared for each file name, checking the processing flag before
// each; OnRecord runs after each delivery (file number from 0, record number from 0).
class FakeLoader : public Korimo::Loaders::TCustomLoader {
public:
    FakeLoader() {
        SetLoaderInfo(QStringLiteral("Тестовый формат"), QStringLiteral("01.01.2020"), QString(),
                      QStringLiteral("*.tst"), QStringLiteral("*.tst|*.tst|*.*|*.*"));
    }
    QMap<QString, QList<Korimo::Types::TCallRec>> Files;
    std::function<void(int file, int record)> OnRecord;
    // Raises after this many records of a file (-1: never): Raise when set, else an exception
    // from outside the run-time.
    int ThrowAfter = -1;
    std::function<void(const QString &file)> Raise;
    // Runs before the file's records (a reader's own box, say).
    std::function<void(const QString &file)> OnFile;
    QStringList Calls;

    void LoadDetail(const QString &FileName) override {
        const int file = int(Calls.size());
        Calls << FileName;
        if (OnFile)
            OnFile(FileName);
        const QList<Korimo::Types::TCallRec> recs = Files.value(FileName);
        for (int i = 0; i < recs.size() && IsProcessing(); ++i) {
            if (i == ThrowAfter && Raise)
                Raise(FileName);
            if (i == ThrowAfter)
                throw std::runtime_error("reader failure");
            FCallRec = recs[i];
            LoadCallBack(&FCallRec, int((i + 1) * 100 / recs.size()));
            if (OnRecord)
                OnRecord(file, i);
        }
    }
};

} // namespace LoadKit
