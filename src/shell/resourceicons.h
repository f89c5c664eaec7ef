#pragma once

// The program's named icons ("Program_ico", "Partners_ico", "Phone_ico", "Mail_ico",
// "PhoneDetail_ico", "load_detail", "stop"), drawn at start so that no image file is needed;
// an unknown name gives an empty icon.

#include <QIcon>
#include <QString>

namespace Korimo::Forms {

QIcon ResourceIcon(const QString &name);

} // namespace Korimo::Forms
