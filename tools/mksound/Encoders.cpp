/*
 * Compresses 16-bit PCM in memory with libvorbis or LAME and returns the finished file bytes. Both
 * encoders take the channel count and sample rate from the Pcm, feed it through the library, then
 * drain what the library still holds back. Failures are thrown as std::runtime_error.
 */
#include "Encoders.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace Lume::SoundMaking {

namespace {

// libogg owns the page memory and reuses it, so header and body are copied out before the next
// call on the stream.
void AppendPage(Bytes& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

Bytes EncodeOgg(const Pcm& pcm, int serial)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.sampleRate, 0.4f) != 0)
        throw std::runtime_error("the Vorbis encoder refused the format");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    Bytes out;
    ogg_packet header, commentHeader, codeHeader;
    // The three header packets must come first and in this order, or a decoder cannot set itself
    // up.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flush, unlike pageout, also emits pages that are not full; this makes the audio start on a
    // new page, as Ogg Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    const int64_t frames = pcm.FrameCount();
    const int64_t step = 1024;
    int64_t start = 0;
    // With 2500 frames the passes submit 1024, 1024 and 452, and a fourth finds nothing left and
    // marks the end. An empty Pcm goes straight to the end mark.
    for (bool ended = false; !ended;) {
        const int64_t count = std::min(step, frames - start);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (int64_t i = 0; i < count; ++i)
                for (int c = 0; c < pcm.channels; ++c)
                    buffer[c][i] = float(pcm.samples[size_t((start + i) * pcm.channels + c)]) / 32768.0f;
            vorbis_analysis_wrote(&dsp, int(count));
            start += count;
        } else {
            // The end of the stream.
            vorbis_analysis_wrote(&dsp, 0);
            ended = true;
        }
        // One submission may complete no block or several, so blocks, packets and pages are each
        // drained until none is ready.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    AppendPage(out, page);
            }
        }
    }
    // Pushes out a last page that never filled up.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    // Released in reverse order of setup, because the block refers to the dsp state and that to
    // the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

Bytes EncodeMp3(const Pcm& pcm)
{
    lame_global_flags* lame = lame_init();
    if (!lame)
        throw std::runtime_error("the MP3 encoder cannot start");
    lame_set_in_samplerate(lame, pcm.sampleRate);
    // Matching the input rate keeps LAME from choosing another rate and resampling.
    lame_set_out_samplerate(lame, pcm.sampleRate);
    lame_set_num_channels(lame, pcm.channels);
    lame_set_mode(lame, pcm.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, pcm.channels == 1 ? 64 : 128);
    lame_set_quality(lame, 7);
    // The tag would be a placeholder frame at the start, to be rewritten once encoding is done.
    lame_set_bWriteVbrTag(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("the MP3 encoder refused the format");
    }
    const int64_t frames = pcm.FrameCount();
    // Room for LAME's worst case of 1.25 bytes a frame plus 7200, and another 7200 for the flush;
    // trimmed to the real length at the end.
    Bytes out(size_t(1.25 * double(frames) + 7200 * 2));
    int written;
    // The interleaved call takes a non-const pointer, so it gets a copy.
    std::vector<int16_t> samples = pcm.samples;
    if (pcm.channels == 1)
        written = lame_encode_buffer(lame, samples.data(), samples.data(), int(frames), out.data(), int(out.size()));
    else
        written = lame_encode_buffer_interleaved(lame, samples.data(), int(frames), out.data(), int(out.size()));
    if (written < 0) {
        lame_close(lame);
        throw std::runtime_error("the MP3 encoder failed");
    }
    // The encoder holds back its last frames; they go right behind the bytes already written.
    const int flushed = lame_encode_flush(lame, out.data() + written, int(out.size()) - written);
    lame_close(lame);
    if (flushed < 0)
        throw std::runtime_error("the MP3 encoder failed to flush");
    out.resize(size_t(written + flushed));
    return out;
}

} // namespace Lume::SoundMaking
