#pragma once

// A detail of test calls: a table of the test server or the detail file of a base folder, with
// the calls appended. Header only: the tests that use it link storage.

#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "storage/schema.h"
#include "storage/tbase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace TestKit {

struct TDetailCall {
    const char *PhoneNum;
    const char *CallDateTime;
    const char *AbonentPrep;
    qint64 Duration;
    const char *Direction;
    const char *Service;
    const char *ServicePrep;
    const char *Zone;
    double Cost;
};

// The field a call's zone is written to, and the texts every row holds besides.
struct TDetailLayout {
    QString ZoneField;
    QList<std::pair<QString, QString>> Fixed;
};

// The detail Name with Calls: on the server of ServerConnection, or (empty) the detail file
// in BaseDir.
inline void MakeDetail(const QString &Name, const std::vector<TDetailCall> &Calls,
                       const TDetailLayout &Layout, const QString &BaseDir,
                       const QString &ServerConnection = QString()) {
    using Korimo::Classes::TBase;
    using Korimo::Storage::TSchema;
    const bool server = !ServerConnection.isEmpty();
    Platform::TADOConnection c(QStringLiteral("testkit_make_detail"));
    if (server) {
        c.SetServerConnectionString(ServerConnection);
        TSchema::CreateDetailTable(c, Name);
    } else {
        const QString file = TBase::DetailFileName(BaseDir, Name);
        TSchema::CreateDetailDatabase(file);
        c.SetDatabaseFile(file);
    }
    {
        QStringList fields = {QStringLiteral("PhoneNum"),    QStringLiteral("CallDateTime"),
                              QStringLiteral("AbonentPrep"), QStringLiteral("Duration"),
                              QStringLiteral("Direction"),   QStringLiteral("Service"),
                              QStringLiteral("ServicePrep"), Layout.ZoneField,
                              QStringLiteral("Cost")};
        for (const auto &f : Layout.Fixed)
            fields << f.first;
        Platform::TTableAppender a(&c, server ? TBase::DetailTable(Name) : QStringLiteral("Detail"),
                                   fields);
        for (const TDetailCall &r : Calls) {
            a.SetText(0, QString::fromUtf8(r.PhoneNum));
            a.SetText(1, QString::fromUtf8(r.CallDateTime));
            a.SetText(2, QString::fromUtf8(r.AbonentPrep));
            a.SetInt(3, r.Duration);
            a.SetText(4, QString::fromUtf8(r.Direction));
            a.SetText(5, QString::fromUtf8(r.Service));
            a.SetText(6, QString::fromUtf8(r.ServicePrep));
            a.SetText(7, QString::fromUtf8(r.Zone));
            a.SetFloat(8, r.Cost);
            int i = 9;
            for (const auto &f : Layout.Fixed)
                a.SetText(i++, f.second);
            a.Append();
        }
        a.Finish();
    }
    c.Close();
}

} // namespace TestKit
