#pragma once

#include <QString>

namespace Korimo {

class Version {
public:
    static QString GetVersion();     // "18.05"
    static QString GetVersionDate(); // "07.09.2018"
    // " v." + version + " [" + version date + "]"
    static QString GetFullVersion();
};

} // namespace Korimo
