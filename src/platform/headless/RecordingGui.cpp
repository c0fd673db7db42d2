/*
 * Appends a record to Calls for each drawing request, in drawing order. The list is not emptied
 * here, so records add up over passes that share the object.
 */
#include "platform/headless/RecordingGui.h"

#include <utility>

namespace SorrelDesktop::Platform::Headless {

void RecordingGui::DrawTexture(const GuiRect& rect,
                               const std::shared_ptr<const GuiTexture>& texture, Color tint,
                               float cornerRadius) {
    GuiDrawCall call;
    call.What = GuiDrawCall::Kind::Texture;
    // Copied, so a later SetMatrix leaves earlier records unchanged.
    call.Matrix = matrix;
    call.Rect = rect;
    call.Texture = texture;
    call.Tint = tint;
    call.Radius = cornerRadius;
    Calls.push_back(std::move(call));
}

void RecordingGui::Label(const GuiRect& rect, const std::string& text, const LabelStyle& style) {
    GuiDrawCall call;
    call.What = GuiDrawCall::Kind::Label;
    call.Matrix = matrix;
    call.Rect = rect;
    call.Text = text;
    call.Style = style;
    Calls.push_back(std::move(call));
}

}  // namespace SorrelDesktop::Platform::Headless
