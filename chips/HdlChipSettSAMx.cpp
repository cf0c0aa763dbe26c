#include "FamilyHandlers.h"

namespace dvt {

void RegisterSamHandlers(FamilyHandlerSet&) {}

}  // namespace dvt
