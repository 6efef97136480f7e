/*
 * Stamps the current game time as the latest world shift.
 */
#include "platform/fps/FPSWorldRecenter.h"

#include "platform/core/engine.h"

namespace sable {

void FPSWorldRecenter::MarkRecentered() {
    recenterTime = Time::time();
}

}  // namespace sable
