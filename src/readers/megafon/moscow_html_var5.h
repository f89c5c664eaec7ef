#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Megafon::Moscow_HTML_var5 {

// The Moscow branch's HTML detail of several numbers laid out with absolute positions, one
// table cell a line: a line with the number opens each call row, and a charge is told by the
// horizontal position in its style. Lines holding "Р" are recoded from UTF-8. A file that
// cannot be read raises; an error while the lines are read shows the box with the line,
// naming no file.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Megafon::Moscow_HTML_var5
