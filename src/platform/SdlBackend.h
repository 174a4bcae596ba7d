// The desktop backend on SDL2: video is initialised for the whole life of the
// backend, audio with each device.
#pragma once

#include "platform/Backend.h"

namespace Lume::Platform {

class SdlBackend final : public Backend {
public:
    // Null, with the reason, when SDL finds no display.
    static std::unique_ptr<SdlBackend> Create(std::string& reason);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool IsHeadless() const override { return false; }
    std::unique_ptr<Window> OpenWindow(const WindowOptions& options) override;
    std::unique_ptr<AudioDevice> CreateAudioDevice() override;
    std::unique_ptr<Cursor> CreateSystemCursor(SystemCursor shape) override;
    std::unique_ptr<Cursor> CreateMonochromeCursor(const MonochromeCursorShape& shape) override;
    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t type) override;
    std::string GetClipboardText() override;
    bool SetClipboardText(const std::string& text) override;
    bool OpenWebAddress(const std::string& address) override;

private:
    SdlBackend() = default;
};

} // namespace Lume::Platform
