#pragma once

#include "engine.h"
#include "platform/native_window.h"

#include <functional>
#include <memory>
#include <vector>

class NativeServices;
class PageReaderService;
class ShellIntegration;

// The main window with the embedded application. It starts the engine when its native
// window exists, shows itself on the application's first frame, offers every message to its
// services before the base, and releases the services before the engine when it closes.
class HostWindow : public NativeWindow {
public:
    static inline const QString kTitle = QStringLiteral("Veltrimo");
    static constexpr QPoint kOrigin{10, 10};
    static constexpr QSize kSize{1280, 720};
    // The narrow layout's six destinations keep their labels whole, and the introduction's
    // buttons and page counter fit, from here on. A screen with less room (large text scales the
    // window up) lowers it to what the screen's available area holds.
    static constexpr QSize kMinimumSize{480, 560};

    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    // Runs `work` once the window has been shown with the application's first frame and Qt has
    // painted it (queued at once when that has happened already): work the first frame does not
    // need waits for it here rather than delaying it.
    void afterFirstFrame(std::function<void()> work);

protected:
    bool processMessage(QEvent* message) override;
    bool onWindowCreated() override;
    void onWindowDestroying() override;

private:
    void showFirstFrame();
    void firstFramePainted();
    void releaseServices();

    EngineProject project_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<ShellIntegration> shellIntegration_;
    std::unique_ptr<NativeServices> nativeServices_;
    std::unique_ptr<PageReaderService> pageReader_;
    bool firstFramePainted_ = false;
    std::vector<std::function<void()>> afterFirstFrame_;
};
