/*
 * Keeps one process-wide host pointer, not owned, which SetCurrent replaces and TryCurrent
 * returns.
 */
#include "platform/scene/EngineHost.h"

namespace eng {
namespace {
IEngineHost* g_host = nullptr;
} // namespace

IEngineHost* IEngineHost::TryCurrent() { return g_host; }
void IEngineHost::SetCurrent(IEngineHost* host) { g_host = host; }

} // namespace eng
