/*
 * Scans the channels' Busy flags and, when one is set, logs the refused action's message and tells
 * the caller to stop.
 */
#include "RunGuard.h"

namespace dvt {


bool AnyChannelBusy(const DvtContext& ctx) {
    for (const TChannel& c : ctx.Channels)
        if (c.Busy) return true;
    return false;
}

void LogHeldAction(const DvtContext& ctx, IInfoLog& log, HeldAction a) {
    log.AddInfo(ctx.Msg(HeldActionKey(a)));
}

bool RefusedWhileRunning(const DvtContext& ctx, IInfoLog& log, HeldAction a) {
    if (!AnyChannelBusy(ctx)) return false;
    LogHeldAction(ctx, log, a);
    return true;
}

}  // namespace dvt
