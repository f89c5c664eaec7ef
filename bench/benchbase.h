#pragma once

#include "analysis/abcdefdecoder.h"
#include "analysis/abcdefoperatornames.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QString>

namespace BenchKit {

// A base folder opened as the program opens it: the numbering plan as the run's decoder (until
// destroyed), the registry of the folder, one detail connected by name.
struct TBenchBase {
    TBenchBase(const QString &baseDir, const QString &detailName)
        : Decoder(true), DecoderSet(UseDecoder(Decoder)),
          ReestrSet((DM.SetLocalReestr(Korimo::Classes::TBase::ReestrFileName(baseDir)), true)),
          Base(&DM) {
        Base.SetCurrentBaseDir(baseDir);
        Base.SetConnectionString({detailName});
    }
    ~TBenchBase() { Korimo::Classes::AbcDefDecoder::TAbcDefDecoder::SetRunDecoder(nullptr); }
    TBenchBase(const TBenchBase &) = delete;
    TBenchBase &operator=(const TBenchBase &) = delete;

    Korimo::Classes::AbcDefDecoder::TAbcDefDecoder Decoder;

private:
    static bool UseDecoder(Korimo::Classes::AbcDefDecoder::TAbcDefDecoder &decoder) {
        Korimo::Classes::AbcDefDecoder::AdjustOperatorNames(decoder.Operators());
        Korimo::Classes::AbcDefDecoder::TAbcDefDecoder::SetRunDecoder(&decoder);
        return true;
    }
    bool DecoderSet;

public:
    Korimo::DataModules::DatBaseConnections::TfrmDM DM;

private:
    bool ReestrSet;

public:
    Korimo::Classes::TBase Base;
};

} // namespace BenchKit
