#include "FamilyHandlers.h"

namespace dvt {

void RegisterAvrHandlers(FamilyHandlerSet&) {}

}  // namespace dvt
