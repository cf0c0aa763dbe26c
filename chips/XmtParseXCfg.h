// The ".xcfg" touch configuration: a sectioned key-and-field text whose
// object sections write each field at the object's controller address.
#pragma once

#include <string>
#include <string_view>

#include "XmtTouchSett.h"

namespace dvt {

// Reads the text into the cleared touch image, the touch settings and
// TouchObjects, then builds the information block. parseDetails (the check
// box ChkBoxParse) adds the section and object lines to the log.
TouchFileResult ReadXcfgText(DvtContext& ctx, std::string_view text, bool parseDetails);
// Throws FileIoError when the file cannot be read.
TouchFileResult ReadXcfgFile(DvtContext& ctx, const std::string& path, bool parseDetails);

// Resets the fields both touch readers start from.
void ResetTouchReaderState(DvtContext& ctx);

}  // namespace dvt
