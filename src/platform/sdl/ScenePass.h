#pragma once

#include <filesystem>

#include "platform/Scene.h"
#include "platform/sdl/SdlGui.h"

namespace SorrelDesktop::Platform::Sdl {

// One GUI pass of the scene on `gui`: the screen cleared to the camera's
// colour (black without a camera), then every component's GUI hook, with
// `gui` as the services' drawing for just that long.
void DrawScene(Scene& scene, SdlGui& gui);

// One GUI pass at the platform screen's size on SDL's software renderer,
// written as a PNG file; needs no display. Throws FileError when the file
// cannot be written and std::runtime_error when SDL cannot draw.
void WriteScreenshot(Scene& scene, const std::filesystem::path& path);

}  // namespace SorrelDesktop::Platform::Sdl
