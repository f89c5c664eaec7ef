#pragma once

#include <QByteArray>
#include <QString>

namespace Korimo::Resources {

// Registers every resource file of the program once; called before any lookup.
void Init();

// The resource path of a name and type: ":/<type>/<name>" (type "FILES" by default).
QString Path(const QString &name, const QString &type = QStringLiteral("FILES"));

// The bytes of a resource; false when there is none.
bool Read(const QString &name, const QString &type, QByteArray &bytes);

} // namespace Korimo::Resources
