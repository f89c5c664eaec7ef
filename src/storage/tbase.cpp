/*
 * Keeps which details are chosen and turns that choice into open connections and SQL table
 * expressions. An empty base directory means server mode, where each detail is a table named after
 * it; otherwise each detail is an SQLite file with a table Detail. SetConnectionString checks the
 * names, stores them and sets up the connections, and the expression methods then derive their
 * text from the same stored names and directory. Up to MaxAttachedDetails files are attached one
 * by one; more are copied into a temporary union database, which lives as long as this object
 * holds it or until the next choice.
 */
#include "storage/tbase.h"

#include "core/globals.h"
#include "core/txexception.h"
#include "platform/db/connection.h"
#include "storage/datbaseconnections.h"

#include <QDir>
#include <QTemporaryFile>

namespace Korimo::Classes {

using DataModules::DatBaseConnections::TfrmDM;
using Exceptions::TxException;

namespace {

const QString UnionSchema = QStringLiteral("tx_union");

// The number counts from 1, so callers with a zero-based index pass i + 1. SetConnectionString
// attaches under these names and the table expressions refer to them, so both sides must number
// alike.
QString DetailSchema(int i) {
    return QStringLiteral("tx_det%1").arg(i);
}

// Makes an SQL identifier of any text: a"b becomes "a""b", so a quote in a detail name cannot end
// the identifier early.
QString Quote(const QString &name) {
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

TBase::TBase(TfrmDM *dm) : FDM(dm) {}

TBase::~TBase() = default;

// A module given to the constructor wins over the global one. The global is looked up at each
// call, so it may be created after this object, but must exist by the first use.
TfrmDM *TBase::DM() const {
    TfrmDM *dm = FDM ? FDM : DataModules::DatBaseConnections::frmDM;
    if (!dm)
        throw TxException(QStringLiteral("Модуль соединений с базами данных не создан"),
                          {QStringLiteral("{8B922743-2358-42F2-AFCA-43994C7994C1}")});
    return dm;
}

// Only the directory is stored; the chosen names and the connections stay as they were until
// SetConnectionString is called.
void TBase::SetCurrentBaseDir(const QString &dir) {
    FCurrentBaseDir = dir;
    if (!FCurrentBaseDir.isEmpty() && !FCurrentBaseDir.endsWith(QLatin1Char('/')))
        FCurrentBaseDir += QLatin1Char('/');
}

void TBase::SetServerConnectionString(const QString &connectionString) {
    FServerConnectionString = connectionString;
}

QString TBase::DefaultBaseDir() {
    return Korimo::WorkDir + QStringLiteral("Base/");
}

QString TBase::DetailFileName(const QString &baseDir, const QString &detailName) {
    return QDir(baseDir).filePath(detailName + DetailFileExt());
}

QString TBase::ReestrFileName(const QString &baseDir) {
    return QDir(baseDir).filePath(QStringLiteral("reestr.sqlite"));
}

// The name becomes a file name, so separators, control characters and the directory names "." and
// ".." are refused, as are blanks at either end.
bool TBase::IsValidDetailName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.trimmed() != name)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void TBase::CheckDetailName(const QString &name) {
    if (!IsValidDetailName(name))
        throw TxException(QStringLiteral("Недопустимое название детализации: \"%1\"").arg(name),
                          {QStringLiteral("{8A72553E-6E08-491D-B01D-D5CF5DFC28B1}")});
}

// The limit is in UTF-8 bytes, not characters: a Cyrillic letter takes two, so 20 of them count as
// 40.
bool TBase::IsValidServerDetailName(const QString &name) {
    return IsValidDetailName(name) && name.toUtf8().size() <= MaxServerNameBytes;
}

void TBase::CheckServerDetailName(const QString &name) {
    // The general check runs first, so a name with a forbidden character gets that message and
    // only an otherwise valid one is reported as too long.
    CheckDetailName(name);
    if (!IsValidServerDetailName(name))
        throw TxException(
            QStringLiteral("Название детализации \"%1\" слишком длинное для сервера базы данных")
                .arg(name),
            {QStringLiteral("{276C92AC-680F-444A-91B7-1FEE4847AEBC}")});
}

QString TBase::DetailTable(const QString &detailName) {
    return Quote(detailName);
}

// Names the first chosen detail only, however many are chosen; an empty text means that nothing is
// chosen.
QString TBase::CurrentDetailTable() const {
    if (FCurrentDetailNames.isEmpty())
        return QString();
    return FCurrentBaseDir.isEmpty() ? DetailTable(FCurrentDetailNames.first())
                                     : QStringLiteral("Detail");
}

QString TBase::DocumentsDir() const {
    QString dir = FCurrentBaseDir.isEmpty() ? Korimo::WorkDir : FCurrentBaseDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("Documents/");
}

// The returned object owns the file: QTemporaryFile deletes it when destroyed, so it must be kept
// while a connection has the union attached. On failure it is destroyed here, and no half-filled
// union remains.
std::unique_ptr<QTemporaryFile> TBase::BuildUnion(const QStringList &names) const {
    // One table Detail with TableNN first, filled from each detail in turn.
    auto file = std::make_unique<QTemporaryFile>(
        QDir::temp().filePath(QStringLiteral("tarvexa-union-XXXXXX.sqlite")));
    if (!file->open())
        throw TxException(
            QStringLiteral("Не удается создать временную базу данных: %1").arg(file->errorString()),
            {QStringLiteral("{1029861E-5697-44A4-A53D-4B17FA1B0FFD}")});
    // Only the unique name is needed from here on; closing releases the handle but keeps the file,
    // and SQLite takes an empty file as a new database.
    file->close();
    Platform::TADOConnection c(QStringLiteral("tx_union_builder_%1").arg(quintptr(this), 0, 16));
    try {
        c.SetDatabaseFile(file->fileName(), true);
        // Without a journal or syncing the copy is faster but could not survive a crash. That is
        // acceptable for a file which is thrown away on failure and can be built again from the
        // details.
        c.Execute(QStringLiteral("pragma journal_mode=off"));
        c.Execute(QStringLiteral("pragma synchronous=off"));
        for (int i = 0; i < names.size(); ++i) {
            // Each detail in turn is attached under the same name src and detached after its copy,
            // so the number of details is not bound by the limit on attached databases.
            c.SetAttachments({{QStringLiteral("src"), DetailFileName(FCurrentBaseDir, names[i])}});
            // "where 0" takes the column layout of the first detail without its rows. The later
            // inserts go by position, so every detail needs the same columns in the same order.
            if (i == 0)
                c.Execute(QStringLiteral(
                    "create table Detail as select 0 as TableNN, * from src.Detail where 0"));
            // TableNN is the position in the chosen list counted from 1, the same number the
            // "union all" expressions give.
            c.Execute(QStringLiteral("insert into Detail select ?, * from src.Detail"), {i + 1});
            c.SetAttachments({});
        }
        c.Close();
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("Не удается объединить выбранные детализации"),
                          {QStringLiteral("{DF8EFA4A-B5E6-40A6-B6D4-A197B2988957}")}, e);
    }
    return file;
}

// Checks all names before touching anything, so a bad one leaves the previous choice in force. For
// details A and B in files, the detail connection opens A as its main database and attaches B as
// tx_det2, while the registry connection attaches A as tx_det1 and B as tx_det2.
void TBase::SetConnectionString(const QStringList &DetailNames) {
    if (DetailNames.isEmpty())
        throw TxException(QStringLiteral("Список детализаций (баз данных) для открытия пуст!"),
                          {QStringLiteral("{21A22686-0F19-4237-914E-4E06EB077289}")});
    for (const QString &n : DetailNames) {
        if (FCurrentBaseDir.isEmpty())
            CheckServerDetailName(n);
        else
            CheckDetailName(n);
    }
    TfrmDM *dm = DM();
    Platform::TADOConnection *detail = dm->ADOConnectionDetail;
    Platform::TADOConnection *reestr = dm->ADOConnectionReestr;

    // On a server nothing is attached, as the details are tables of one database; the connection
    // is only told the first detail's name.
    if (FCurrentBaseDir.isEmpty()) {
        FCurrentDetailNames = DetailNames;
        detail->Close();
        detail->SetServerConnectionString(FServerConnectionString);
        detail->SetAttachments({});
        detail->SetDetailName(DetailNames.first());
        return;
    }

    // Everything that can fail comes before the state changes.
    QList<Platform::TDbAttachment> onDetail, onReestr;
    std::unique_ptr<QTemporaryFile> unionFile;
    if (DetailNames.size() > MaxAttachedDetails) {
        unionFile = BuildUnion(DetailNames);
        onDetail << Platform::TDbAttachment{UnionSchema, unionFile->fileName(), true};
        onReestr << Platform::TDbAttachment{UnionSchema, unionFile->fileName(), false};
    } else {
        for (int i = 0; i < DetailNames.size(); ++i) {
            const QString file = DetailFileName(FCurrentBaseDir, DetailNames[i]);
            // The first detail is the main database of the detail connection, so it is attached on
            // the registry connection only.
            if (i > 0)
                onDetail << Platform::TDbAttachment{DetailSchema(i + 1), file, true};
            onReestr << Platform::TDbAttachment{DetailSchema(i + 1), file, false};
        }
    }
    FCurrentDetailNames = DetailNames;
    // Closing comes before FUnionFile is replaced, since the assignment destroys the previous
    // temporary file, which this connection may have attached. With few details the new pointer is
    // null and just drops the old union.
    detail->Close();
    FUnionFile = std::move(unionFile);
    detail->SetDatabaseFile(DetailFileName(FCurrentBaseDir, DetailNames.first()));
    detail->SetDetailName(QString());
    detail->SetAttachments(onDetail);
    // The registry connection may be busy; it then attaches before its next statement.
    try {
        reestr->SetAttachments(onReestr);
    } catch (const std::exception &) {
    }
}

// Gives text to put after "from". With one detail it is the table itself, with no TableNN added;
// with several it is a parenthesised subquery whose rows carry TableNN. The text fits the
// connections only as SetConnectionString last set them up.
QString TBase::OneOrManyDetailTablesForSelect() const {
    const QStringList &names = FCurrentDetailNames;
    if (names.isEmpty())
        return QString();
    const QString crlf = QStringLiteral("\r\n");
    if (FCurrentBaseDir.isEmpty()) {
        // Server mode: one table per detail, named by it.
        if (names.size() == 1)
            return DetailTable(names.first());
        QString s = QStringLiteral("(") + crlf;
        for (int i = 0; i < names.size(); ++i) {
            if (i > 0)
                s += QStringLiteral("union all") + crlf;
            s += QStringLiteral("select %1 as TableNN, * from %2")
                     .arg(i + 1)
                     .arg(DetailTable(names[i])) +
                 crlf;
        }
        // PostgreSQL before version 16 requires an alias on a subquery in "from"; the SQLite forms
        // below do without one.
        return s + QStringLiteral(") as tx_details");
    }
    // Unqualified, Detail is the first detail on both connections: the main database of the
    // detail connection, the first attached one of the registry connection.
    if (names.size() == 1)
        return QStringLiteral("Detail");
    // The copied table already has TableNN as its first column, so it is selected as it stands.
    if (names.size() > MaxAttachedDetails)
        return QStringLiteral("(") + crlf +
               QStringLiteral("select * from %1.Detail").arg(Quote(UnionSchema)) + crlf +
               QStringLiteral(")");
    QString s = QStringLiteral("(") + crlf;
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            s += QStringLiteral("union all") + crlf;
        const QString table = i == 0 ? QStringLiteral("Detail")
                                     : Quote(DetailSchema(i + 1)) + QStringLiteral(".Detail");
        s += QStringLiteral("select %1 as TableNN, * from %2").arg(i + 1).arg(table) + crlf;
    }
    return s + QStringLiteral(")");
}

// Index counts from 0, while the schema number counts from 1: index 1 gives "tx_det2".Detail.
// Above MaxAttachedDetails the result is empty, because only the union is attached and no single
// detail can be named; callers have to allow for that.
QString TBase::DetailTableOnReestr(int Index) const {
    if (Index < 0 || Index >= FCurrentDetailNames.size())
        return QString();
    if (FCurrentBaseDir.isEmpty())
        return DetailTable(FCurrentDetailNames[Index]);
    if (FCurrentDetailNames.size() > MaxAttachedDetails)
        return QString();
    return Index == 0 ? QStringLiteral("Detail")
                      : Quote(DetailSchema(Index + 1)) + QStringLiteral(".Detail");
}

QString TBase::CurrentDetailsCaption() const {
    const qsizetype n = FCurrentDetailNames.size();
    if (n == 0)
        return QStringLiteral("Детализации не выбраны");
    if (n == 1)
        return FCurrentDetailNames.first();
    QString word;
    if (n >= 2 && n <= 4)
        word = QStringLiteral("детализации");
    else
        word = QStringLiteral("детализаций");
    return QStringLiteral("Для анализа выбрано %1 %2").arg(n).arg(word);
}

QString TBase::CurrentDetailsHint() const {
    if (FCurrentDetailNames.isEmpty())
        return QStringLiteral("Детализации не выбраны");
    // The names are listed one per line, in the order they were chosen.
    return FCurrentDetailNames.join(QStringLiteral("\r\n"));
}

} // namespace Korimo::Classes
