// A cursor made by SDL2, owned for its lifetime.
#pragma once

#include "platform/Cursor.h"

struct SDL_Cursor;

namespace Lume::Platform {

class SdlCursor final : public Cursor {
public:
    explicit SdlCursor(SDL_Cursor* handle) : mHandle(handle) {}
    ~SdlCursor() override;
    SdlCursor(const SdlCursor&) = delete;
    SdlCursor& operator=(const SdlCursor&) = delete;

    SDL_Cursor* Handle() const { return mHandle; }

private:
    SDL_Cursor* mHandle;
};

} // namespace Lume::Platform
