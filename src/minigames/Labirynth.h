// The labyrinth screen. So far only what its board asks of it: the looping
// sounds the screen tracks and stops. The screen itself (a take-and-use game
// screen that owns the board, its scene and its buttons) grows here.
#pragma once

#include <string>

class TLabirynth {
public:
    virtual ~TLabirynth() = default;

    // The screen's tracked sounds: a looping sound is tracked, stopAfter < 0
    // never stops it on its own; StopSound ends every tracked entry of the name.
    virtual bool PlaySound(const std::string& name, int pan = 0, double volume = 1.0, bool loop = false,
                           float stopAfter = 0.0f, bool fadeOnStop = false) = 0;
    virtual void StopSound(const std::string& name, bool fade) = 0;
};
