#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Megafon::Moscow_HTML_var3 {

// The Moscow branch's HTML detail of several numbers, one table cell a line: a line with the
// number opens each call row, and a number's charges lie at fixed distances below its line.
// The texts of a call row are recoded from UTF-8 where they hold "Р". A file that cannot be
// read raises; an error while the lines are read shows the box with the line, naming no file.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Megafon::Moscow_HTML_var3
