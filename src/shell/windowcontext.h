#pragma once

// What every window of the program is given: the run's base, data module, settings, settings
// file and numbering-plan decoder. The main window owns them; a window keeps a copy of the
// context and reads nothing of the kind from globals. A null member means the run has none.

namespace Platform {
class TMemIniFile;
}
namespace Korimo::Classes {
class TBase;
namespace Common {
class TSettings;
}
namespace AbcDefDecoder {
class TAbcDefDecoder;
}
} // namespace Korimo::Classes
namespace Korimo::DataModules::DatBaseConnections {
class TfrmDM;
}

namespace Korimo::Forms {

struct TWindowContext {
    Classes::TBase *Base = nullptr;
    DataModules::DatBaseConnections::TfrmDM *DM = nullptr;
    Classes::Common::TSettings *Settings = nullptr;
    Platform::TMemIniFile *IniFile = nullptr;
    Classes::AbcDefDecoder::TAbcDefDecoder *Decoder = nullptr;
};

} // namespace Korimo::Forms
