#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Megafon::Moscow_HTML_var4 {

// The Moscow branch's HTML detail, one table cell a line, every call row opened by a line
// with the number; a row with a line out of shape is passed over. Lines holding "Р" or "С"
// are recoded from UTF-8. A file that cannot be read raises; an error while the lines are
// read shows the box with the line, naming no file.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Megafon::Moscow_HTML_var4
