#pragma once

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QStringList>

namespace TestKit {

// Every row of the query, its fields joined by "|" (NULL for a null).
inline QStringList QueryRows(Platform::TADOConnection &c, const QString &sql) {
    Platform::TADOQuery q(&c);
    q.SetSQL(sql);
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        QStringList fields;
        for (int i = 0; i < q.FieldCount(); ++i)
            fields << (q.ValueAt(i).isNull() ? QStringLiteral("NULL") : q.ValueAt(i).toString());
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace TestKit
