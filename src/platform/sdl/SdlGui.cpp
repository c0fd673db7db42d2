/*
 * Draws textured rounded rectangles and labels through an SDL renderer, as triangles whose points
 * pass through the current matrix. A pass runs from BeginPass, which advances the pass counter and
 * resets the matrix, to EndPass, which clears out stale cache entries. For a label, FontFor opens
 * a font, Lines breaks the text, LineGlyphs renders each line to a texture and TexturedQuad draws
 * it. Fonts, layouts, glyphs and uploads are caches stamped with the last pass that used them;
 * layouts and glyphs are keyed by the open font, so they must go before it does.
 */
#include "platform/sdl/SdlGui.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/sdl/TextLines.h"

namespace SorrelDesktop::Platform::Sdl {

namespace {

// Fonts a pass has not used for this many passes are closed.
constexpr long kFontPasses = 600;
constexpr int kDefaultPixels = 16;

// Out-of-range values are clamped before rounding, so 1.5 gives 255 and 0.5 gives 128.
Uint8 Channel(float value) {
    return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// SDL refuses the whole draw for a texture coordinate a rounding error
// outside 0..1.
float Unit(float coordinate) {
    return std::clamp(coordinate, 0.0f, 1.0f);
}

SDL_Color ColorOf(Color color) {
    return SDL_Color{Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
}

// The outline of a rounded rectangle, `segments` steps per corner, clockwise
// on screen from the top-left corner's left end.
std::vector<SDL_FPoint> Outline(float x, float y, float w, float h, float radius, int segments) {
    std::vector<SDL_FPoint> points;
    // Half the shorter side is the largest radius whose corners do not overlap: a 100 × 20
    // rectangle asked for 15 gets 10.
    const float r = std::max(0.0f, std::min(radius, std::min(w, h) * 0.5f));
    const SDL_FPoint centres[] = {
        {x + r, y + r}, {x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}};
    for (int corner = 0; corner < 4; ++corner) {
        // With y pointing down, growing angles run clockwise: the corners start at π, 1.5π, 2π and
        // 2.5π.
        const double start = std::numbers::pi * (1.0 + 0.5 * corner);
        // Both ends of each arc are included, so the outline has 4 × (segments + 1) points, and
        // the straight edges lie between one arc's end and the next one's start.
        for (int step = 0; step <= segments; ++step) {
            const double angle = start + std::numbers::pi * 0.5 * step / segments;
            points.push_back({centres[corner].x + r * static_cast<float>(std::cos(angle)),
                              centres[corner].y + r * static_cast<float>(std::sin(angle))});
        }
    }
    return points;
}

std::optional<GuiRect> Intersect(const GuiRect& a, const GuiRect& b) {
    const float left = std::max(a.X, b.X);
    const float top = std::max(a.Y, b.Y);
    const float right = std::min(a.X + a.Width, b.X + b.Width);
    const float bottom = std::min(a.Y + a.Height, b.Y + b.Height);
    if (right <= left || bottom <= top) {
        return std::nullopt;
    }
    return GuiRect{left, top, right - left, bottom - top};
}

}  // namespace

SdlGui::SdlGui(SDL_Renderer* target, Log& platformLog) : renderer(target), log(platformLog) {
    // SDL_ttf counts its starts, so each SdlGui pairs a successful TTF_Init with one TTF_Quit and
    // several can exist at once.
    ttfReady = TTF_Init() == 0;
    if (!ttfReady) {
        log.Error(std::string("SDL_ttf cannot start, labels are not drawn: ") + TTF_GetError());
    }
}

// The renderer must still exist here, since the textures belong to it, and the fonts are closed
// before TTF_Quit.
SdlGui::~SdlGui() {
    for (auto& [key, entry] : glyphs) {
        SDL_DestroyTexture(entry.Texture);
    }
    for (auto& [key, entry] : uploads) {
        SDL_DestroyTexture(entry.Texture);
    }
    for (auto& [key, entry] : fonts) {
        TTF_CloseFont(entry.Font);
    }
    if (ttfReady) {
        TTF_Quit();
    }
}

void SdlGui::BeginPass(Color clear) {
    // Stamps of the last pass now differ from pass, so whatever is not drawn again counts as
    // unused in EndPass.
    ++pass;
    matrix = GuiMatrix{};
    const SDL_Color fill = ColorOf(clear);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, fill.r, fill.g, fill.b, fill.a);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void SdlGui::EndPass() {
    std::erase_if(glyphs, [this](auto& item) {
        if (item.second.LastPass == pass) {
            return false;
        }
        SDL_DestroyTexture(item.second.Texture);
        return true;
    });
    std::erase_if(layouts, [this](const auto& item) { return item.second.LastPass != pass; });
    std::erase_if(uploads, [this](auto& item) {
        if (item.second.LastPass == pass && !item.second.Source.expired()) {
            return false;
        }
        SDL_DestroyTexture(item.second.Texture);
        return true;
    });
    std::erase_if(fonts, [this](auto& item) {
        // A font last used in pass 100 is closed at the end of pass 700.
        if (pass - item.second.LastPass < kFontPasses) {
            return false;
        }
        TTF_Font* font = item.second.Font;
        // These entries are keyed by the font's address, which a font opened later could get
        // again, so they are removed before it is closed.
        std::erase_if(layouts,
                      [font](const auto& layout) { return std::get<0>(layout.first) == font; });
        std::erase_if(glyphs, [font](auto& line) {
            if (line.first.first != font) {
                return false;
            }
            SDL_DestroyTexture(line.second.Texture);
            return true;
        });
        TTF_CloseFont(font);
        return true;
    });
}

SDL_FPoint SdlGui::Map(float x, float y) const {
    return SDL_FPoint{matrix.MapX(x, y), matrix.MapY(x, y)};
}

SDL_Texture* SdlGui::Uploaded(const std::shared_ptr<const GuiTexture>& texture) {
    auto found = uploads.find(texture.get());
    // The key is only an address, which a new texture can reuse after the old one is freed; the
    // weak Source shows whether it is still the same object. A stale entry is destroyed and the
    // texture uploaded anew.
    if (found != uploads.end() && found->second.Source.lock() == texture) {
        found->second.LastPass = pass;
        return found->second.Texture;
    }
    if (found != uploads.end()) {
        SDL_DestroyTexture(found->second.Texture);
        uploads.erase(found);
    }
    SDL_Texture* uploaded =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                          texture->Width(), texture->Height());
    if (uploaded == nullptr) {
        return nullptr;
    }
    SDL_UpdateTexture(uploaded, nullptr, texture->Pixels().data(), texture->Width() * 4);
    SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(uploaded, SDL_ScaleModeLinear);
    uploads[texture.get()] = Upload{uploaded, texture, pass};
    return uploaded;
}

// Draws the shape as a fan of triangles around its centre, which works because a rounded rectangle
// is convex.
void SdlGui::DrawTexture(const GuiRect& rect, const std::shared_ptr<const GuiTexture>& texture,
                         Color tint, float cornerRadius) {
    if (!texture || rect.Width <= 0 || rect.Height <= 0) {
        return;
    }
    // One length factor for both axes: with A = 2, D = 8 and B = C = 0 it is 4. It sets the
    // smoothness of the corners, and at 0 there is nothing to draw.
    const float scale = std::sqrt(std::abs(matrix.A * matrix.D - matrix.B * matrix.C));
    if (scale <= 0) {
        return;
    }
    const float radius =
        std::max(0.0f, std::min(cornerRadius, std::min(rect.Width, rect.Height) * 0.5f));
    // One step for about every 3 pixels of radius: radius 12 at scale 2 gives 8 steps. A square
    // corner still gets 1, and 12 is the most.
    const int segments = std::clamp(static_cast<int>(std::ceil(radius * scale / 3)), 1, 12);
    vertices.clear();
    indices.clear();

    // The plain white texture needs no upload: its shapes are drawn in the
    // tint alone.
    SDL_Texture* uploaded = nullptr;
    if (texture != GuiTexture::White()) {
        uploaded = Uploaded(texture);
        if (uploaded == nullptr) {
            return;
        }
    }
    const SDL_Color color = ColorOf(tint);
    vertices.push_back(
        {Map(rect.X + rect.Width * 0.5f, rect.Y + rect.Height * 0.5f), color, {0.5f, 0.5f}});
    for (const SDL_FPoint& p : Outline(rect.X, rect.Y, rect.Width, rect.Height, radius, segments)) {
        // Texture coordinates come from the point before mapping, so the picture turns and
        // stretches with the shape.
        vertices.push_back(
            {Map(p.x, p.y),
             color,
             {Unit((p.x - rect.X) / rect.Width), Unit((p.y - rect.Y) / rect.Height)}});
    }
    const int ring = static_cast<int>(vertices.size()) - 1;
    for (int i = 0; i < ring; ++i) {
        // The remainder closes the ring: with 8 outline points the last triangle is 0, 8, 1.
        indices.insert(indices.end(), {0, 1 + i, 1 + (i + 1) % ring});
    }
    SDL_RenderGeometry(renderer, uploaded, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

TTF_Font* SdlGui::FontFor(const LabelStyle& style, int pixels) {
    const std::string name = style.TextFont ? style.TextFont->Name() : std::string();
    const bool bold = style.Style == FontStyle::Bold;
    // A search that found nothing is kept too, so fontconfig is asked once per name and weight.
    auto face = faces.find({name, bold});
    if (face == faces.end()) {
        face = faces.emplace(std::pair{name, bold}, FontLibrary::ForName(name, bold)).first;
    }
    if (!face->second) {
        if (!fontWarned) {
            fontWarned = true;
            log.Warning("no installed font can draw the labels of \"" + name + "\"");
        }
        return nullptr;
    }
    // Without a bold face of its own the regular face is emboldened.
    bool synthetic = false;
    // Copied because the lookup below may insert into faces.
    FontFace chosen = *face->second;
    if (bold) {
        auto regular = faces.find({name, false});
        if (regular == faces.end()) {
            regular =
                faces.emplace(std::pair{name, false}, FontLibrary::ForName(name, false)).first;
        }
        // If the bold search ended at the very face of the regular one, no bold face was found.
        synthetic = regular->second && regular->second->Path == chosen.Path &&
                    regular->second->Index == chosen.Index;
    }
    // synthetic is part of the key because the bold style is set on the open font itself and would
    // otherwise show in regular labels of the same size.
    const FontKey key{chosen.Path, chosen.Index, pixels, synthetic};
    auto open = fonts.find(key);
    if (open == fonts.end()) {
        TTF_Font* font = TTF_OpenFontIndex(chosen.Path.c_str(), pixels, chosen.Index);
        if (font == nullptr) {
            if (!fontWarned) {
                fontWarned = true;
                log.Warning("cannot open the font " + chosen.Path + ": " + TTF_GetError());
            }
            return nullptr;
        }
        if (synthetic) {
            TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        }
        open = fonts.emplace(key, OpenFont{font, pass}).first;
    }
    open->second.LastPass = pass;
    return open->second.Font;
}

const SdlGui::Glyphs* SdlGui::LineGlyphs(TTF_Font* font, const std::string& line) {
    const auto key = std::pair{font, line};
    auto found = glyphs.find(key);
    if (found == glyphs.end()) {
        // Rendered in white, so the vertex colour alone gives the text its colour and one texture
        // serves labels of any colour.
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
        if (surface == nullptr) {
            return nullptr;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        const int width = surface->w;
        const int height = surface->h;
        SDL_FreeSurface(surface);
        if (texture == nullptr) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        found = glyphs.emplace(key, Glyphs{texture, width, height, pass}).first;
    }
    found->second.LastPass = pass;
    return &found->second;
}

const std::vector<std::string>& SdlGui::Lines(TTF_Font* font, const std::string& text, float width,
                                              bool wrap) {
    // Every pass lays out the same labels again; they are broken once.
    const LayoutKey key{font, text, wrap ? width : -1.0f};
    auto found = layouts.find(key);
    if (found == layouts.end()) {
        std::vector<std::string> lines =
            BreakLines(text, width, wrap, [font](const std::string& line) {
                int measured = 0;
                int height = 0;
                TTF_SizeUTF8(font, line.c_str(), &measured, &height);
                return static_cast<float>(measured);
            });
        found = layouts.emplace(key, Layout{std::move(lines), pass}).first;
    }
    found->second.LastPass = pass;
    return found->second.Lines;
}

void SdlGui::TexturedQuad(SDL_Texture* texture, const GuiRect& rect, float u0, float v0, float u1,
                          float v1, const std::optional<GuiRect>& clip, Color tint) {
    GuiRect shown = rect;
    if (clip) {
        const auto inside = Intersect(rect, *clip);
        if (!inside) {
            return;
        }
        shown = *inside;
    }
    auto u = [&](float x) { return Unit(u0 + (u1 - u0) * (x - rect.X) / rect.Width); };
    auto v = [&](float y) { return Unit(v0 + (v1 - v0) * (y - rect.Y) / rect.Height); };
    const SDL_Color color = ColorOf(tint);
    const float left = shown.X;
    const float top = shown.Y;
    const float right = shown.X + shown.Width;
    const float bottom = shown.Y + shown.Height;
    const SDL_Vertex quad[] = {
        {Map(left, top), color, {u(left), v(top)}},
        {Map(right, top), color, {u(right), v(top)}},
        {Map(right, bottom), color, {u(right), v(bottom)}},
        {Map(left, bottom), color, {u(left), v(bottom)}},
    };
    const int corners[] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, texture, quad, 4, corners, 6);
}

void SdlGui::Label(const GuiRect& rect, const std::string& text, const LabelStyle& style) {
    if (!ttfReady || text.empty()) {
        return;
    }
    // Glyphs are made at the size they take on screen, so text stays sharp
    // under the pass's scale.
    const float scale = std::sqrt(matrix.C * matrix.C + matrix.D * matrix.D);
    if (scale <= 0) {
        return;
    }
    int size = style.FontSize;
    if (size <= 0) {
        size =
            style.TextFont && style.TextFont->Size() > 0 ? style.TextFont->Size() : kDefaultPixels;
    }
    // A size of 16 at scale 1.5 is opened at 24 pixels; at least 1 keeps very small labels valid.
    const int pixels = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale)));
    TTF_Font* font = FontFor(style, pixels);
    if (font == nullptr) {
        return;
    }
    // Turns font pixels back into the label's own units, as Map will scale them up again: 24
    // pixels become 16.
    const float unit = 1.0f / scale;
    const GuiRect inner{rect.X + style.Padding, rect.Y + style.Padding,
                        rect.Width - 2 * style.Padding, rect.Height - 2 * style.Padding};
    // Lines are measured in font pixels, so the width is converted too: 200 units at scale 1.5 are
    // 300 pixels.
    const std::vector<std::string>& lines = Lines(font, text, inner.Width / unit, style.WordWrap);
    const float lineHeight = static_cast<float>(TTF_FontHeight(font)) * unit;
    const float total = lineHeight * static_cast<float>(lines.size());
    float y = inner.Y;
    // Any other alignment centres vertically. Text taller than the box sticks out evenly above and
    // below: 30 in a height of 20 starts 5 higher.
    if (style.Alignment != TextAnchor::UpperLeft) {
        y += (inner.Height - total) * 0.5f;
    }
    // Clipping uses the full rect, so text may run into the padding.
    const std::optional<GuiRect> clip = style.Clip ? std::optional<GuiRect>(rect) : std::nullopt;
    for (const std::string& line : lines) {
        // An empty line draws nothing but keeps its height, as does a line that cannot be
        // rendered.
        if (!line.empty()) {
            if (const Glyphs* drawn = LineGlyphs(font, line)) {
                const float width = static_cast<float>(drawn->Width) * unit;
                const float height = static_cast<float>(drawn->Height) * unit;
                const float x = style.Alignment == TextAnchor::MiddleCenter
                                    ? inner.X + (inner.Width - width) * 0.5f
                                    : inner.X;
                TexturedQuad(drawn->Texture, GuiRect{x, y, width, height}, 0, 0, 1, 1, clip,
                             style.TextColor);
            }
        }
        y += lineHeight;
    }
}

}  // namespace SorrelDesktop::Platform::Sdl
