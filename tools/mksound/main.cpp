// mksound: writes one generated sound file.
//   mksound KIND OUTPUT [name=value ...]
// KIND: wav, au, ogg, mp3. Values: seconds, rate, channels, frequency,
// sound (tone, chime, noise, chord), bits (wav: 8 or 16), xor (wav key, 0..255),
// encoding (au: 1 µ-law, 2 linear), chain (ogg: logical streams, each a tone
// of the next frequency), chord (major or minor: the triad on frequency).
#include "Encoders.h"
#include "SoundWriter.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

using namespace Lume::SoundMaking;

namespace {

// Exit status 2 marks a wrong command line, while 1 marks a failure during the work.
int Usage()
{
    std::cerr << "usage: mksound wav|au|ogg|mp3 OUTPUT [seconds=S rate=R channels=C frequency=F "
                 "sound=tone|chime|noise|chord bits=8|16 xor=K encoding=1|2 chain=N chord=major|minor]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string kind = argv[1];
    const std::string output = argv[2];
    // Serves both as the defaults and as the list of accepted names: an argument whose name is not
    // a key here is refused. A name given twice keeps its last value.
    std::map<std::string, std::string> values{
        {"seconds", "0.5"}, {"rate", "22050"}, {"channels", "1"}, {"frequency", "440"}, {"sound", "tone"},
        {"bits", "16"},     {"xor", "0"},      {"encoding", "1"}, {"chain", "1"},       {"chord", "major"}};
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        if (equals == std::string::npos || !values.count(argument.substr(0, equals)))
            return Usage();
        values[argument.substr(0, equals)] = argument.substr(equals + 1);
    }
    try {
        // stod and stoi throw on text that does not start with a number, which the handler below
        // turns into a message and status 1. These four are parsed for every kind, the others only
        // where they are used.
        const double seconds = std::stod(values["seconds"]);
        const int rate = std::stoi(values["rate"]);
        const int channels = std::stoi(values["channels"]);
        const double frequency = std::stod(values["frequency"]);
        // Takes the frequency as a parameter so that an Ogg chain can ask for a different pitch
        // per stream.
        const auto make = [&](double hz) {
            // Chime and Noise take no channel count and return mono, which is why the code below
            // reads pcm.channels and not the channels argument.
            if (values["sound"] == "chime")
                return Chime(seconds, rate, hz, hz * 1.5);
            // The constant seed makes repeated runs with the same length and rate produce the same
            // noise.
            if (values["sound"] == "noise")
                return Noise(seconds, rate, 12345);
            if (values["sound"] == "chord") {
                if (values["chord"] != "major" && values["chord"] != "minor")
                    throw std::invalid_argument("chord must be major or minor");
                // Just-intonation ratios: on 440 Hz the major triad is 440, 550 and 660, the minor
                // one 440, 528 and 660.
                const double third = values["chord"] == "major" ? 5.0 / 4.0 : 6.0 / 5.0;
                return Chord(seconds, rate, channels, {hz, hz * third, hz * 1.5});
            }
            return Tone(seconds, rate, channels, hz);
        };
        Bytes bytes;
        if (kind == "wav") {
            const Pcm pcm = make(frequency);
            const int bits = std::stoi(values["bits"]);
            // The sample width in the header and the conversion of the samples both follow from
            // bits and must agree.
            bytes = WaveFile(bits == 8 ? Pcm8Bytes(pcm) : Pcm16Bytes(pcm), pcm.channels, rate, bits,
                             uint8_t(std::stoi(values["xor"])));
        } else if (kind == "au") {
            const Pcm pcm = make(frequency);
            const int encoding = std::stoi(values["encoding"]);
            Bytes data = encoding == 1 ? MuLawBytes(pcm) : Pcm8Bytes(pcm);
            // Linear samples in Sun audio are signed, while Pcm8Bytes centres on 128. Flipping the
            // top bit converts them: 128 becomes 0, 255 becomes 127 and 0 becomes -128.
            if (encoding == 2)
                for (uint8_t& byte : data)
                    byte ^= 0x80;
            bytes = AuFile(data, uint32_t(encoding), rate, pcm.channels);
        } else if (kind == "ogg") {
            const int chain = std::stoi(values["chain"]);
            // Complete streams are simply put end to end. Serials 1, 2, 3 keep them distinct, and
            // from 440 Hz the pitches are 440, 880 and 1320.
            for (int i = 0; i < chain; ++i) {
                const Bytes stream = EncodeOgg(make(frequency * (i + 1)), i + 1);
                bytes.insert(bytes.end(), stream.begin(), stream.end());
            }
        } else if (kind == "mp3") {
            bytes = EncodeMp3(make(frequency));
        } else {
            return Usage();
        }
        // Opened only once the sound is complete, so a bad value or an encoder error does not
        // truncate an existing file.
        std::ofstream out(output, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::cerr << "mksound: cannot write " << output << "\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << "mksound: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
