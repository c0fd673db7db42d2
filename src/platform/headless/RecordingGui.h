#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Gui.h"

namespace SorrelDesktop::Platform::Headless {

// One drawing call of a GUI pass, with the transform in force at the time.
struct GuiDrawCall {
    enum class Kind { Texture, Label };

    Kind What = Kind::Texture;
    GuiMatrix Matrix;
    GuiRect Rect;
    // Textures.
    std::shared_ptr<const GuiTexture> Texture;
    Color Tint;
    float Radius = 0;
    // Labels.
    std::string Text;
    LabelStyle Style;
};

// A GUI pass that draws nothing and keeps every call, for tests and for
// passes run without a screen.
class RecordingGui : public Gui {
  public:
    const GuiMatrix& Matrix() const override { return matrix; }
    void SetMatrix(const GuiMatrix& value) override { matrix = value; }
    void DrawTexture(const GuiRect& rect, const std::shared_ptr<const GuiTexture>& texture,
                     Color tint, float cornerRadius) override;
    void Label(const GuiRect& rect, const std::string& text, const LabelStyle& style) override;

    std::vector<GuiDrawCall> Calls;

  private:
    GuiMatrix matrix;
};

}  // namespace SorrelDesktop::Platform::Headless
