#include "query.h"

#include "connection.h"
#include "dberror.h"

#include <QSqlError>
#include <QSqlRecord>

#include <vector>

namespace Platform {

// TField

QString TField::FieldName() const {
    return FQuery->FieldNames().value(FIndex);
}

QVariant TField::Value() const {
    return FQuery->ValueAt(FIndex);
}

bool TField::IsNull() const {
    return Value().isNull();
}

QString TField::AsString() const {
    const QVariant v = Value();
    return v.isNull() ? QString() : v.toString();
}

qint64 TField::AsInt64() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 r = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw Rtl::EConvertError(
                QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return r;
    }
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    return v.toLongLong();
}

int TField::AsInteger() const {
    return int(AsInt64());
}

double TField::AsFloat() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double r = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw Rtl::EConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return r;
    }
    return v.toDouble();
}

Rtl::Currency TField::AsCurrency() const {
    const QVariant v = Value();
    if (v.isNull())
        return Rtl::Currency();
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return Rtl::Currency::FromUnits(v.toLongLong());
    if (v.typeId() == QMetaType::QString) {
        Rtl::Currency c;
        if (!Rtl::Currency::TryParse(v.toString(), c))
            throw Rtl::EConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return c;
    }
    return Rtl::Currency::FromDouble(v.toDouble());
}

bool TField::AsBoolean() const {
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return !(s.isEmpty() || s == QLatin1String("0") ||
                 s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    return v.toLongLong() != 0;
}

// TADOQuery

TADOQuery::TADOQuery(TADOConnection *connection) : FConnection(connection) {}

TADOQuery::~TADOQuery() {
    Close();
}

void TADOQuery::SetConnection(TADOConnection *connection) {
    Close();
    FConnection = connection;
}

void TADOQuery::SetSQL(const QString &text) {
    Close();
    FSQL = text.split(QLatin1Char('\n'));
    for (QString &l : FSQL)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
}

void TADOQuery::ClearParameters() {
    FParams.clear();
}

void TADOQuery::AddParameter(const QVariant &value) {
    FParams.append({QString(), value});
}

void TADOQuery::SetParameter(const QString &name, const QVariant &value) {
    const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    for (auto &p : FParams)
        if (p.first == key) {
            p.second = value;
            return;
        }
    FParams.append({key, value});
}

void TADOQuery::SetCurrencyParameter(const QString &name, Rtl::Currency value) {
    SetParameter(name, QVariant(value.ToDouble()));
}

void TADOQuery::Exec(QSqlQuery &q, const QString &sql) {
    switch (FConnection->ExecStatement(q, sql, FParams)) {
    case TADOConnection::TExecResult::PrepareFailed:
        RaiseDbError(
            QStringLiteral("Ошибка в SQL-выражении: %1\r\n%2").arg(q.lastError().text(), sql));
    case TADOConnection::TExecResult::ExecFailed:
        RaiseDbError(QStringLiteral("Ошибка выполнения SQL-выражения: %1\r\n%2")
                         .arg(q.lastError().text(), sql),
                     ClassifyDbError(q.lastError().nativeErrorCode(), q.lastError().text()));
    case TADOConnection::TExecResult::Ok:
        break;
    }
}

void TADOQuery::Open() {
    if (!FConnection)
        RaiseDbError(QStringLiteral("Запрос не связан с соединением"));
    Close();
    const QString sql = SQLText();
    FConnection->Prepare();
    auto q = std::make_unique<QSqlQuery>(FConnection->Database());
    // The PostgreSQL driver streams a forward-only result and drops its rest when another
    // statement runs on the connection; there the whole result is read at once unless the
    // connection reads the rest before its next statement (a savepoint of a transaction
    // would run right after this statement, so not then).
    const bool server = FConnection->Driver() == TDbDriver::PostgreSQL;
    const bool stream = server && FStreamResult && FLocation == TCursorLocation::clUseServer &&
                        !FConnection->InTransaction();
    q->setForwardOnly(!server || stream);
    Exec(*q, sql);
    const QSqlRecord rec = q->record();
    FNames.clear();
    for (int i = 0; i < rec.count(); ++i) {
        FNames << rec.fieldName(i);
        const QString key = rec.fieldName(i).toLower();
        if (!FNameIndex.contains(key))
            FNameIndex.insert(key, i);
    }
    if (FLocation == TCursorLocation::clUseClient) {
        const int n = int(FNames.size());
        FValues.clear();
        FCells.clear();
        FRowCount = 0;
        // A cell is the number of its value. The values that repeat in a column (NULLs,
        // types, flags, departments, small numbers) are kept once; a column with many
        // different values stops being pooled.
        constexpr qsizetype PoolLimit = 1024;
        struct TColumnPool {
            bool Pooled = true;
            QHash<QString, quint32> Texts;
            QHash<qlonglong, quint32> Numbers;
            int NullType = -1;
            quint32 Null = 0;
        };
        std::vector<TColumnPool> pools(static_cast<size_t>(n));
        auto append = [&](QVariant &&v) {
            FValues.append(std::move(v));
            return quint32(FValues.size() - 1);
        };
        while (q->next()) {
            for (int i = 0; i < n; ++i) {
                QVariant v = q->value(i);
                TColumnPool &pool = pools[size_t(i)];
                const int type = v.metaType().id();
                quint32 cell = 0;
                if (v.isNull()) {
                    if (pool.NullType != type) {
                        pool.NullType = type;
                        pool.Null = append(std::move(v));
                    }
                    cell = pool.Null;
                } else if (pool.Pooled &&
                           (type == QMetaType::QString || type == QMetaType::LongLong)) {
                    const bool text = type == QMetaType::QString;
                    const qlonglong number = text ? 0 : v.toLongLong();
                    const QString key = text ? v.toString() : QString();
                    const auto textHit = text ? pool.Texts.constFind(key) : pool.Texts.constEnd();
                    const auto numberHit =
                        text ? pool.Numbers.constEnd() : pool.Numbers.constFind(number);
                    if (text && key.isEmpty()) {
                        cell = append(std::move(v)); // a null text and an empty one differ
                    } else if (text && textHit != pool.Texts.constEnd()) {
                        cell = *textHit;
                    } else if (!text && numberHit != pool.Numbers.constEnd()) {
                        cell = *numberHit;
                    } else {
                        cell = append(std::move(v));
                        if (pool.Texts.size() + pool.Numbers.size() >= PoolLimit) {
                            pool.Pooled = false;
                            pool.Texts = {};
                            pool.Numbers = {};
                        } else if (text) {
                            pool.Texts.insert(key, cell);
                        } else {
                            pool.Numbers.insert(number, cell);
                        }
                    }
                } else {
                    cell = append(std::move(v));
                }
                FCells.push_back(cell);
            }
            ++FRowCount;
        }
        if (q->lastError().isValid())
            RaiseDbError(
                QStringLiteral("Ошибка чтения данных: %1\r\n%2").arg(q->lastError().text(), sql));
        FValues.squeeze();
        FCells.shrink_to_fit();
        q->finish();
        FRow = 0;
        FBof = true;
    } else {
        FCursorValid = q->next();
        if (!FCursorValid && q->lastError().isValid())
            RaiseDbError(
                QStringLiteral("Ошибка чтения данных: %1\r\n%2").arg(q->lastError().text(), sql));
        FCursorRow = 0;
        FBof = true;
        FCursor = std::move(q);
        if (stream && FCursorValid) {
            FStreaming = true;
            FStreamOn = FConnection;
            FConnection->SetPendingResult(this, [this] { ReadRest(); });
        }
    }
    FActive = true;
    FConnection->NotifyCommand(sql);
}

void TADOQuery::ReadRest() {
    if (!FStreaming)
        return;
    FStreaming = false;
    const int n = int(FNames.size());
    FRows.clear();
    FRowCount = 0;
    bool valid = FCursorValid;
    while (valid) {
        for (int i = 0; i < n; ++i)
            FRows.append(FCursor->value(i));
        ++FRowCount;
        valid = FCursor->next();
    }
    const QSqlError error = FCursor->lastError();
    FCursor->finish();
    FCursor.reset();
    FBuffered = true;
    FRow = 0;
    FCursorValid = FRowCount > 0;
    if (error.isValid())
        RaiseDbError(QStringLiteral("Ошибка чтения данных: %1").arg(error.text()));
}

void TADOQuery::Close() {
    if (FStreaming && FStreamOn)
        FStreamOn->ClearPendingResult(this);
    FStreaming = false;
    FBuffered = false;
    if (FCursor) {
        FCursor->finish();
        FCursor.reset();
    }
    FCursorValid = false;
    FValues.clear();
    FRows.clear();
    FCells = {};
    FRowCount = 0;
    FRow = 0;
    FNames.clear();
    FNameIndex.clear();
    FIndexes.clear();
    FActive = false;
}

int TADOQuery::ExecSQL() {
    if (!FConnection)
        RaiseDbError(QStringLiteral("Запрос не связан с соединением"));
    Close();
    const QString sql = SQLText();
    FConnection->Prepare();
    QSqlQuery q(FConnection->Database());
    Exec(q, sql);
    const int rows = q.numRowsAffected();
    q.finish();
    FConnection->NotifyCommand(sql);
    return rows;
}

void TADOQuery::RequireActive() const {
    if (!FActive)
        RaiseDbError(QStringLiteral("Запрос не открыт"));
}

void TADOQuery::RequireClient(const char *what) const {
    RequireActive();
    if (FLocation != TCursorLocation::clUseClient)
        RaiseDbError(
            QStringLiteral("%1: операция требует клиентского курсора").arg(QLatin1String(what)));
}

bool TADOQuery::Eof() const {
    if (!FActive)
        return true;
    if (FLocation == TCursorLocation::clUseClient)
        return FRow >= FRowCount;
    return !FCursorValid;
}

bool TADOQuery::Bof() const {
    return !FActive || FBof;
}

void TADOQuery::Next() {
    RequireActive();
    FBof = false;
    if (FLocation == TCursorLocation::clUseClient) {
        if (FRow < FRowCount)
            ++FRow;
        return;
    }
    if (FBuffered) {
        if (FCursorValid) {
            ++FRow;
            ++FCursorRow;
            FCursorValid = FRow < FRowCount;
        }
        return;
    }
    if (FCursorValid) {
        FCursorValid = FCursor->next();
        ++FCursorRow;
        if (!FCursorValid && FStreaming) {
            FStreaming = false;
            if (FStreamOn)
                FStreamOn->ClearPendingResult(this);
        }
        if (!FCursorValid && FCursor->lastError().isValid())
            RaiseDbError(
                QStringLiteral("Ошибка чтения данных: %1").arg(FCursor->lastError().text()));
    }
}

void TADOQuery::First() {
    RequireActive();
    if (FLocation == TCursorLocation::clUseClient) {
        FRow = 0;
        FBof = true;
        return;
    }
    if (FCursorRow != 0)
        Open();
}

void TADOQuery::Prior() {
    RequireClient("Prior");
    if (FRow > 0)
        --FRow;
    else
        FBof = true;
}

void TADOQuery::Last() {
    RequireClient("Last");
    FRow = FRowCount > 0 ? FRowCount - 1 : 0;
    FBof = false;
}

int TADOQuery::RecordCount() const {
    if (!FActive)
        return 0;
    return FLocation == TCursorLocation::clUseClient ? FRowCount : -1;
}

int TADOQuery::RecNo() const {
    if (!FActive || FRowCount == 0)
        return 0;
    return qMin(FRow, FRowCount - 1) + 1;
}

void TADOQuery::SetRecNo(int recNo) {
    RequireClient("RecNo");
    if (recNo < 1 || recNo > FRowCount)
        RaiseDbError(
            QStringLiteral("Номер записи %1 вне диапазона 1..%2").arg(recNo).arg(FRowCount));
    FRow = recNo - 1;
}

bool TADOQuery::Locate(const QString &fieldName, const QVariant &value) {
    RequireClient("Locate");
    const int col = FieldByName(fieldName).Index();
    auto it = FIndexes.find(col);
    if (it == FIndexes.end()) {
        QHash<QString, int> index;
        const int n = int(FNames.size());
        index.reserve(FRowCount);
        // Walk backwards: insert replaces, so the first row of each value stays.
        for (int r = FRowCount - 1; r >= 0; --r) {
            const QVariant &v = FValues.at(FCells[size_t(r) * size_t(n) + size_t(col)]);
            if (!v.isNull())
                index.insert(v.toString(), r);
        }
        it = FIndexes.insert(col, index);
    }
    if (value.isNull())
        return false;
    const auto found = it->constFind(value.toString());
    if (found == it->constEnd())
        return false;
    FRow = found.value();
    FBof = false;
    return true;
}

int TADOQuery::FieldIndex(const QString &name) const {
    return FNameIndex.value(name.toLower(), -1);
}

TField TADOQuery::FieldByName(const QString &name) const {
    RequireActive();
    const int i = FieldIndex(name);
    if (i < 0)
        RaiseDbError(QStringLiteral("Field '%1' not found").arg(name));
    return TField(this, i);
}

TField TADOQuery::Fields(int index) const {
    RequireActive();
    if (index < 0 || index >= FNames.size())
        RaiseDbError(QStringLiteral("Field index %1 out of range").arg(index));
    return TField(this, index);
}

QVariant TADOQuery::ValueAt(int index) const {
    if (!FActive || index < 0 || index >= FNames.size())
        return QVariant();
    if (FLocation == TCursorLocation::clUseClient) {
        if (FRow >= FRowCount)
            return QVariant();
        return FValues.at(FCells[size_t(FRow) * size_t(FNames.size()) + size_t(index)]);
    }
    if (!FCursorValid)
        return QVariant();
    return FBuffered ? FRows.at(FRow * FNames.size() + index) : FCursor->value(index);
}

} // namespace Platform
