// The chip-settings record as text, field by field, for tests that compare
// what two ways of reaching a chip leave behind.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "DefinDVT36.h"

namespace dvt {

template <class T>
std::string FieldText(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) return v;
    else return std::to_string(v);
}

// Every field of the record and the parse results; with pollTimes false, the
// poll times are left out (a chip whose rules do not name them keeps the
// operator's values).
inline std::vector<std::pair<std::string, std::string>> RecordFields(const TChipSettings& s, const TChipParse& p,
                                                                     bool pollTimes = false) {
#define F(x) {#x, FieldText(s.x)}
    std::vector<std::pair<std::string, std::string>> fields = {
        F(ChipName), F(FamilyCode), F(ChipIndex), F(OptionFlags), F(ChipFlags), F(ControlFlags),
        F(FuseHigh), F(FuseLow), F(FuseExt), F(Fuse6), F(Fuse7), F(Fuse8), F(SamSubType), F(AddressMode),
        F(ProgStepSkipMask), F(LockByte), F(Fuse5), F(MegaDialogCode), F(AppFlashSize), F(Lock16),
        F(FlashSize), F(EepromSize), F(FlashPageSize), F(FlashPageCount), F(BootSizeKB), F(BootPages),
        F(FlashSum), F(FlashCheckValue), F(EepromSum), F(EepromCheckValue), F(I2cMemSize),
        F(EepromPageSize), F(AutoProgMode), F(InsertTime), F(RemoveTime), F(VddTime),
        F(ClockCode), F(TouchFamilyId), F(TouchVariantId), F(TouchVersion), F(TouchBuild), F(TouchVendorId),
        F(TouchMatrixX), F(TouchMatrixY), F(TouchObjectCount), F(TouchEntryCount), F(TouchConfigStart),
        F(TouchConfigEnd), F(TouchConfigSize), F(TouchConfigCrc), F(TouchInfoCrc), F(TouchDataCrc),
        F(CountLimitOn), F(CountLimit), F(SnEnabled), F(SnLength), F(SnStep), F(SnStepEntered), F(SnStart),
        F(SnAddress), F(WriteEeprom), F(FlashBase), F(FlashEnd), F(EepromBase), F(EepromEnd),
        {"ParsedFlashSize", FieldText(p.ParsedFlashSize)}, {"ParsedEepromSize", FieldText(p.ParsedEepromSize)},
    };
    if (pollTimes) fields.insert(fields.end(), {F(FlashPollTime), F(EepromPollTime)});
#undef F
    return fields;
}

}  // namespace dvt
