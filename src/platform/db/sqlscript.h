#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// Splits a script into statements at ";" outside quotes, dollar-quoted bodies and comments;
// drops empty ones and statements that hold only comments.
QStringList SplitSqlScript(const QString &script);

} // namespace Platform
