#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Color.h"
#include "platform/Gui.h"
#include "platform/Log.h"
#include "platform/sdl/FontLibrary.h"

namespace SorrelDesktop::Platform::Sdl {

// The GUI pass on an SDL renderer: boxes and textures as triangles through
// the transform, labels
// laid out in lines and drawn from SDL2_ttf glyph textures, clipped in
// drawing coordinates so that rotated and stretched passes clip right too.
// Works the same on a window's renderer and on a software renderer of a
// surface, which needs no display.
class SdlGui : public Gui {
  public:
    // The renderer must outlive this object.
    SdlGui(SDL_Renderer* target, Log& log);
    ~SdlGui() override;
    SdlGui(const SdlGui&) = delete;
    SdlGui& operator=(const SdlGui&) = delete;

    // Starts a pass: no transform, and the whole target filled with `clear`.
    void BeginPass(Color clear);
    // Ends a pass: glyph and texture uploads that it did not use are freed.
    void EndPass();

    const GuiMatrix& Matrix() const override { return matrix; }
    void SetMatrix(const GuiMatrix& value) override { matrix = value; }
    void DrawTexture(const GuiRect& rect, const std::shared_ptr<const GuiTexture>& texture,
                     Color tint, float cornerRadius) override;
    void Label(const GuiRect& rect, const std::string& text, const LabelStyle& style) override;

  private:
    struct Upload {
        SDL_Texture* Texture = nullptr;
        std::weak_ptr<const GuiTexture> Source;
        long LastPass = 0;
    };
    struct Glyphs {
        SDL_Texture* Texture = nullptr;
        int Width = 0;
        int Height = 0;
        long LastPass = 0;
    };
    struct OpenFont {
        TTF_Font* Font = nullptr;
        long LastPass = 0;
    };
    // File, face index, pixel size, synthetic bold.
    using FontKey = std::tuple<std::string, int, int, bool>;
    struct Layout {
        std::vector<std::string> Lines;
        long LastPass = 0;
    };
    // Font, text, and the width it wraps at (-1 when it does not wrap).
    using LayoutKey = std::tuple<TTF_Font*, std::string, float>;

    SDL_Texture* Uploaded(const std::shared_ptr<const GuiTexture>& texture);
    TTF_Font* FontFor(const LabelStyle& style, int pixels);
    const Glyphs* LineGlyphs(TTF_Font* font, const std::string& line);
    const std::vector<std::string>& Lines(TTF_Font* font, const std::string& text, float width,
                                          bool wrap);
    // A quad of `texture` over the local rectangle with those texture
    // coordinates, clipped to `clip` when there is one.
    void TexturedQuad(SDL_Texture* texture, const GuiRect& rect, float u0, float v0, float u1,
                      float v1, const std::optional<GuiRect>& clip, Color tint);
    SDL_FPoint Map(float x, float y) const;

    SDL_Renderer* renderer;
    Log& log;
    bool ttfReady = false;
    bool fontWarned = false;
    GuiMatrix matrix;
    long pass = 0;
    std::map<const GuiTexture*, Upload> uploads;
    std::map<std::pair<std::string, bool>, std::optional<FontFace>> faces;
    std::map<FontKey, OpenFont> fonts;
    std::map<std::pair<TTF_Font*, std::string>, Glyphs> glyphs;
    std::map<LayoutKey, Layout> layouts;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

}  // namespace SorrelDesktop::Platform::Sdl
