/*
 * Builds a raw-video AVI with libavformat: an output context for the avi muxer, one BGR24 stream,
 * then one keyframe packet per synthetic frame from frameBytes, written between the header and the
 * trailer. The context and the packet are held by unique_ptr deleters, so each early false return
 * still closes the file and frees them.
 */
#include "tests/support/ClipFile.h"

#include <memory>
#include <vector>

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct OutputCloser {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// One frame in the clip's byte order (blue, green, red; rows bottom up).
std::vector<uint8_t> frameBytes(int width, int height, int index)
{
    std::vector<uint8_t> bytes(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &bytes[(size_t(y) * width + x) * 3];
            // The square covers stored rows below height/2, which is the bottom half of the
            // picture since rows run bottom up, and the columns where (x + index) % width < width
            // / 2. With width 8, frame 0 covers x 0–3 and frame 1 covers x 0–2 and 7, so the
            // square slides left one pixel a frame and wraps around.
            const bool square = (x + index) % width < width / 2 && y < height / 2;
            pixel[0] = square ? 128 : 0;
            pixel[1] = square ? 128 : 0;
            // In BGR order the square is 128,128,128 (grey) and the rest is 0,0,255 (red).
            pixel[2] = square ? 128 : 255;
        }
    }
    return bytes;
}

} // namespace

bool WriteClipFile(const QString& path, int width, int height, int frames, int framesPerSecond)
{
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "avi", name.constData()) < 0)
        return false;
    std::unique_ptr<AVFormatContext, OutputCloser> output(raw);
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream)
        return false;
    stream->time_base = { 1, framesPerSecond };
    stream->avg_frame_rate = { framesPerSecond, 1 };
    AVCodecParameters* p = stream->codecpar;
    p->codec_type = AVMEDIA_TYPE_VIDEO;
    p->codec_id = AV_CODEC_ID_RAWVIDEO;
    p->width = width;
    p->height = height;
    p->format = AV_PIX_FMT_BGR24;
    p->bits_per_coded_sample = 24;
    if (avio_open(&output->pb, name.constData(), AVIO_FLAG_WRITE) < 0
        || avformat_write_header(output.get(), nullptr) < 0)
        return false;
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    for (int n = 0; n < frames; ++n) {
        std::vector<uint8_t> bytes = frameBytes(width, height, n);
        if (!packet || av_new_packet(packet.get(), int(bytes.size())) < 0)
            return false;
        std::copy(bytes.begin(), bytes.end(), packet->data);
        packet->stream_index = stream->index;
        // avformat_write_header may change the stream's time base, so the frame number is rescaled
        // from 1/framesPerSecond into whatever base the muxer kept.
        packet->pts = packet->dts = av_rescale_q(n, { 1, framesPerSecond }, stream->time_base);
        packet->duration = 1;
        packet->flags |= AV_PKT_FLAG_KEY;
        // The muxer takes over the packet's data and leaves the packet blank, so the same packet
        // can be refilled by av_new_packet for the next frame.
        if (av_interleaved_write_frame(output.get(), packet.get()) < 0)
            return false;
    }
    return av_write_trailer(output.get()) == 0;
}
