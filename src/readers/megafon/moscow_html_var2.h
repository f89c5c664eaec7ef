#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Megafon::Moscow_HTML_var2 {

// The Moscow branch's HTML detail of one number, one table cell a line: the number and the
// total are found in the whole page, the call rows span nine lines. Lines holding "Р" or "С"
// are recoded from UTF-8. A file that cannot be read raises; an error while the lines are
// read shows the box with the line, naming no file.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Megafon::Moscow_HTML_var2
