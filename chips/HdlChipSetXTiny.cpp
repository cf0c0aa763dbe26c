#include "FamilyHandlers.h"

namespace dvt {

void RegisterUpdiHandlers(FamilyHandlerSet&) {}

}  // namespace dvt
