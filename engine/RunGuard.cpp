#include "RunGuard.h"

namespace dvt {

namespace {

// In the order of HeldAction.
constexpr const char* kHeldKeys[kHeldActionCount] = {
    "cstHeldChipChoice",
    "cstHeldConfiguration",
    "cstHeldProgSteps",
    "cstHeldLoadFile",
    "cstHeldLoadProject",
    "cstHeldConfigReport",
    "cstHeldDeviceSearch",
    "cstHeldReadChip",
    "cstHeldChangedOptions",
    "cstHeldWhileImagesTaken",
};

}  // namespace

bool AnyChannelBusy(const DvtContext& ctx) {
    for (const TChannel& c : ctx.Channels)
        if (c.Busy) return true;
    return false;
}

const char* HeldActionKey(HeldAction a) { return kHeldKeys[std::size_t(a)]; }

void LogHeldAction(const DvtContext& ctx, IInfoLog& log, HeldAction a) {
    log.AddInfo(ctx.Msg(HeldActionKey(a)));
}

bool RefusedWhileRunning(const DvtContext& ctx, IInfoLog& log, HeldAction a) {
    if (!AnyChannelBusy(ctx)) return false;
    LogHeldAction(ctx, log, a);
    return true;
}

}  // namespace dvt
