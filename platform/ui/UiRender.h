#pragma once
// Draws the UI after the scene: every root canvas in sorting order (each subtree in hierarchy
// order, canvas-group alpha applied), and labels that live in the world rather than on a canvas.
#include "platform/render/RenderBackend.h"

namespace eng {

class RenderSystem;
class Canvas;

// Adds the UI pass to a render system's overlays (once).
void AttachUiRendering(RenderSystem& render);
// Builds one canvas's draw list (screen pixels, or world space for world-space canvases).
void BuildCanvasDrawList(Canvas& canvas, UiDrawList& out);
// Builds the draw list of the labels that are not on any canvas (world space).
void BuildWorldTextDrawList(UiDrawList& out);

} // namespace eng
