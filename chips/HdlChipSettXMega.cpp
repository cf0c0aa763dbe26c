#include "FamilyHandlers.h"

namespace dvt {

void RegisterXmegaHandlers(FamilyHandlerSet&) {}

}  // namespace dvt
