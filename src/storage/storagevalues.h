#pragma once

#include <QDateTime>
#include <QString>

namespace Korimo {

// When a command on the registry connection last inserted or updated rows (invalid until the
// first such command); the report windows compare it with the time they were built.
extern QDateTime LastReestrBaseChanged;

} // namespace Korimo
