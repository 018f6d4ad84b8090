/*
 * Builds a small scene in memory that explains why another scene could not be loaded, and hands it
 * to the engine as if it had been read from a file. Small helpers produce the JSON for rectangles
 * and text labels, and the failure message is split into lines before it is placed. No scene file
 * is read, so a broken one cannot stop this document from being built.
 */
#include "apps/runner/ErrorScreen.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Braces of pairs that start with a string become a JSON object, while number pairs such as {0, 1}
// become arrays. That is why callers can pass anchors and sizes as plain braces.
json Rect(json anchorMin, json anchorMax, json sizeDelta, json anchoredPosition = {0, 0}) {
    return {{"type", "RectTransform"},
            {"anchorMin", std::move(anchorMin)},
            {"anchorMax", std::move(anchorMax)},
            {"sizeDelta", std::move(sizeDelta)},
            {"anchoredPosition", std::move(anchoredPosition)}};
}

json Label(const std::string& text, float size, const char* color, const char* alignment) {
    // Plain text: a message may hold anything, tags included.
    return {{"type", "TextLabel"},    {"text", text},      {"fontSize", size},      {"color", color},
            {"alignment", alignment}, {"richText", false}, {"raycastTarget", false}};
}

// One part of the message a line: "file: object 'A': field 'B': reason".
std::string OnePartALine(const std::string& message) {
    // Breaks after each colon followed by a space, keeping the colon and dropping the space:
    // "a.json: object 'A': bad" becomes three lines. A colon inside a word, as in "12:30", or at
    // the very end is left alone.
    std::string out;
    for (size_t i = 0; i < message.size(); ++i) {
        out += message[i];
        if (message[i] == ':' && i + 1 < message.size() && message[i + 1] == ' ') {
            out += '\n';
            ++i;
        }
    }
    return out;
}

} // namespace

bool ShowErrorScreen(eng::Engine& engine, const std::string& message, std::string* error) {
    // Laid out for the 1080 x 1920 reference canvas.
    const json objects = json::array({{
        {"name", "ErrorScreen"},
        {"components", json::array({{{"type", "RectTransform"}}, {{"type", "Canvas"}, {"sortingOrder", 0}}})},
        {"children",
         json::array({
             {{"name", "Background"},
              {"components",
               json::array({Rect({0, 0}, {1, 1}, {0, 0}),
                            {{"type", "Image"}, {"color", "#3A1016"}, {"raycastTarget", false}}})}},
             {{"name", "Title"},
              {"components", json::array({Rect({0, 1}, {1, 1}, {-120, 200}, {0, -260}),
                                          Label("This scene cannot be loaded", 64, "#FFB4A8", "Left")})}},
             {{"name", "Message"},
              {"components", json::array({Rect({0, 0}, {1, 1}, {-120, -720}, {0, -40}),
                                          Label(OnePartALine(message), 44, "#FFFFFF", "TopLeft")})}},
             {{"name", "Hint"},
              {"components", json::array({Rect({0, 0}, {1, 0}, {-120, 160}, {0, 160}),
                                          Label("Press Escape or close the window to quit.", 40, "#C8A8AC", "Left")})}},
         })},
    }});
    // The result and the reason for a failure come straight from the engine's loader.
    return engine.LoadSceneDocument(json{{"objects", objects}}, "error screen", "error", error);
}
