// The OBP_RAW touch configuration: the line form that "RdCfg.raw" is written
// in. Its objects are placed one after another behind the information block.
#pragma once

#include <string>
#include <string_view>

#include "XmtTouchSett.h"

namespace dvt {

TouchFileResult ReadRawConfigText(DvtContext& ctx, std::string_view text);
// Throws FileIoError when the file cannot be read.
TouchFileResult ReadRawConfigFile(DvtContext& ctx, const std::string& path);

}  // namespace dvt
