#pragma once

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>

namespace Korimo::Storage {

// The catalogue data of a detail database written by CreateSampleDetail.
struct TDetailSummary {
    QString PeriodBegin;
    QString PeriodEnd;
    int PhonesCount = 0;
    int CallsCount = 0;
};

// Creates the databases from the embedded SQL creation scripts.
class TSchema {
public:
    TSchema() = delete;

    // The sample detail written beside a new registry.
    static QString SampleDetailName() { return QStringLiteral("Пробная детализация"); }
    // Names of the embedded scripts (type "FILES") that create the registry tables.
    static QStringList ReestrTableScripts();
    // Registers the embedded scripts; every function below calls it.
    static void InitResources();
    // The text of one embedded script; TxException when it is missing.
    static QString Script(const QString &resourceName);
    // The script of a backend: the SQLite one, or its PostgreSQL twin preceded by the
    // statements that create the case-insensitive text types it uses where they are missing.
    static QString Script(const QString &resourceName, Platform::TDbDriver driver);
    // The table a registry script creates ("create_reestr_Phones_sql" -> "reestr_Phones").
    static QString TableOfScript(const QString &resourceName);

    // Creates the registry tables on a connection of either backend; with onlyMissing only
    // those it lacks (names compared without regard to case). Returns the tables created.
    static QStringList CreateReestrTables(Platform::TADOConnection &c, bool onlyMissing = false);
    // Server mode's "check and create": the missing registry tables in one transaction, so
    // an empty database gets the whole schema and a complete one is left as it is.
    static QStringList EnsureReestrTables(Platform::TADOConnection &c);
    // The call table of one detail: on SQLite the table Detail of the connection's file (the
    // name is not used); on PostgreSQL the table named by the detail (TBase::DetailTable).
    static void CreateDetailTable(Platform::TADOConnection &c, const QString &detailName);
    // Adds a case-insensitive text column of the given width (the upgrade's SvodComment).
    static void AddTextColumn(Platform::TADOConnection &c, const QString &table,
                              const QString &column, int width);

    // Each writes a new file (an existing one is an error) and leaves nothing on failure.
    static void CreateReestrDatabase(const QString &fileName, bool withSamples = true);
    static void CreateDetailDatabase(const QString &fileName);
    // A detail with a few hundred synthetic calls of several phones, always the same.
    static TDetailSummary CreateSampleDetail(const QString &fileName);

    // Creates the base folder when missing; when the registry is missing, writes it with its
    // sample rows and the sample detail (its catalogue row names it). True when written.
    static bool EnsureBaseFiles(const QString &baseDir);
};

} // namespace Korimo::Storage
