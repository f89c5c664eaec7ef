#pragma once

// The directory windows in the window table: the employees, the partners, the known numbers
// and the one window of the seven extra directories.

#include <QString>

class QWidget;

namespace Korimo::Forms::Directories {

QString SotrudPhonesWindowId();  // "SotrudPhones"
QString PartnerPhonesWindowId(); // "PartnerPhones"
QString KnownPhonesWindowId();   // "KnownPhones"
QString CustomPhonesWindowId();  // "CustomPhones", no command of its own

// Registers the four kinds (the main window does with its own kinds).
void RegisterDirectoryWindows();

} // namespace Korimo::Forms::Directories
