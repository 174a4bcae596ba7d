// Ogg Vorbis and MP3 encoders for generated sounds. Only tools link them:
// libvorbis shares its symbol names with the game's Vorbis decoder.
#pragma once

#include "SoundWriter.h"

namespace Lume::SoundMaking {

// One logical Ogg Vorbis stream; serial numbers tell chained streams apart.
Bytes EncodeOgg(const Pcm& pcm, int serial = 1);
// Constant bit-rate MP3 without an information tag.
Bytes EncodeMp3(const Pcm& pcm);

} // namespace Lume::SoundMaking
