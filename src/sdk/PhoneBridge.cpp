/*
 * Holds the pointer to the installed phone bridge, which is not owned here, and falls back to one
 * shared recording bridge while it is null.
 */
#include "sdk/PhoneBridge.h"

namespace Vela::Sdk {
namespace {

PhoneBridge* installed = nullptr;

}  // namespace

RecordingPhoneBridge& RecordingPhoneBridge::Default() {
    static RecordingPhoneBridge bridge;
    return bridge;
}

PhoneBridge& PhoneBridge::Current() { return installed ? *installed : RecordingPhoneBridge::Default(); }

void PhoneBridge::Install(PhoneBridge* bridge) { installed = bridge; }

}  // namespace Vela::Sdk
