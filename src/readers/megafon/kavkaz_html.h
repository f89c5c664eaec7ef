#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Megafon::Kavkaz_HTML {

// The Caucasus branch's HTML detail pages, each line recoded from UTF-8 by itself. A failure
// shows the error box with the line; the box names no file.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Megafon::Kavkaz_HTML
