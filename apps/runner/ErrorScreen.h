#pragma once
// The screen a window run shows when a scene cannot be loaded: what failed, with the file, object
// and field the message names, drawn with the engine's own canvas and text.
#include "platform/app/Engine.h"

#include <string>

// Replaces the active scene by the error screen. False, with the reason in *error, when even that
// cannot be built (its font is missing, say).
bool ShowErrorScreen(eng::Engine& engine, const std::string& message, std::string* error = nullptr);
