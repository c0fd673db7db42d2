#pragma once

#include <functional>

#include "platform/Scene.h"
#include "platform/shared/FrameClock.h"
#include "platform/shared/WorkerQueue.h"

namespace SorrelDesktop::Platform::Shared {

// Runs the scene's frames. With the manual clock it is deterministic: before
// each frame the task queue is waited for, so background work started in one
// frame has finished by the next, whatever the machine's speed.
class FrameLoop {
  public:
    static constexpr int kVirtualFrameRate = 60;
    // The longest single advance, one day of virtual time.
    static constexpr double kMaxAdvance = 86400;

    FrameLoop(Scene& frameScene, FrameClock& frameClock, WorkerQueue& taskQueue)
        : scene(frameScene), clock(frameClock), tasks(taskQueue) {}

    // The first frame, then the start-up hook, once.
    void Start(const std::function<void()>& startup);
    void Frame();
    // Moves virtual time forward by `seconds` (0 to kMaxAdvance), running a
    // frame at every 1/60 s and one at the end. Throws std::invalid_argument
    // for other values and std::logic_error with the real clock.
    void Advance(double seconds);
    void Frames(long count);

    long FrameCount() const { return frameCount; }

  private:
    Scene& scene;
    FrameClock& clock;
    WorkerQueue& tasks;
    long frameCount = 0;
    bool started = false;
};

}  // namespace SorrelDesktop::Platform::Shared
