/*
 * Draws one GUI pass of a scene and can store it as a picture. DrawScene clears the target, lends
 * the given gui to the scene's services while the components draw, then ends the pass; it does not
 * present the frame. WriteScreenshot runs the same pass on a software renderer over a memory
 * surface, reads the pixels back and passes them to WritePng.
 */
#include "platform/sdl/ScenePass.h"

#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Services.h"
#include "platform/sdl/PngFile.h"

namespace SorrelDesktop::Platform::Sdl {

namespace {

// Puts the drawing of the services back when the pass ends, also by an error.
class DrawingScope {
  public:
    // The former pointer is remembered, so nested scopes restore in reverse order.
    DrawingScope(Services& platformServices, Gui& gui)
        : services(platformServices), saved(platformServices.Gui) {
        services.Gui = &gui;
    }
    ~DrawingScope() { services.Gui = saved; }
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

  private:
    Services& services;
    Gui* saved;
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};

}  // namespace

void DrawScene(Scene& scene, SdlGui& gui) {
    const Camera* camera = scene.Find<Camera>();
    gui.BeginPass(camera != nullptr ? camera->ClearColor : Color{0, 0, 0, 1});
    {
        const DrawingScope drawing(scene.Services(), gui);
        scene.Gui();
    }
    gui.EndPass();
}

void WriteScreenshot(Scene& scene, const std::filesystem::path& path) {
    const int width = scene.Services().Screen.Width();
    const int height = scene.Services().Screen.Height();
    // Declared before the renderer so that it is destroyed after it; the renderer draws into this
    // surface.
    const std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface) {
        throw std::runtime_error(std::string("no surface for the screenshot: ") + SDL_GetError());
    }
    const std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(
        SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) {
        throw std::runtime_error(std::string("no renderer for the screenshot: ") + SDL_GetError());
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) *
                                     static_cast<std::size_t>(height) * 4);
    {
        // The gui's textures belong to the renderer, so its scope ends while the renderer is still
        // alive.
        SdlGui gui(renderer.get(), scene.Services().Log);
        DrawScene(scene, gui);
        // Rows are packed at width × 4 bytes, the layout WritePng requires.
        if (SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                                 width * 4) != 0) {
            throw std::runtime_error(std::string("cannot read the screenshot: ") + SDL_GetError());
        }
    }
    WritePng(path, width, height, pixels);
}

}  // namespace SorrelDesktop::Platform::Sdl
