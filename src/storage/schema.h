#pragma once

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
