#include "platform/media/AviClip.h"

#include <algorithm>
#include <cmath>
#include <malloc.h>
#include <memory>

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

Format openAvi(const QString& path)
{
    const AVInputFormat* avi = av_find_input_format("avi");
    AVFormatContext* raw = nullptr;
    if (!avi || avformat_open_input(&raw, QFile::encodeName(path).constData(), avi, nullptr) < 0)
        return nullptr;
    Format format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return nullptr;
    return format;
}

// The one video stream of a clip without sound; -1 for anything else.
int silentVideoStream(const AVFormatContext& format)
{
    int video = -1;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVCodecParameters* p = format.streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO)
            return -1;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && video < 0)
            video = int(i);
    }
    return video;
}

Codec openDecoder(const AVCodecParameters& parameters)
{
    if (parameters.codec_id != AV_CODEC_ID_RAWVIDEO && parameters.codec_id != AV_CODEC_ID_MSRLE)
        return nullptr;
    if (parameters.width <= 0 || parameters.height <= 0 || parameters.width > AviClip::MaxSide
        || parameters.height > AviClip::MaxSide)
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    Codec context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), &parameters) < 0
        || avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    return context;
}

// The size a frame is held at: its own when it fits in `bounds`, else
// shrunk to fit, keeping its shape.
QSize heldSize(const QSize& source, const QSize& bounds)
{
    if (source.width() <= bounds.width() && source.height() <= bounds.height())
        return source;
    return source.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Bytes of a frame as the file holds it, decoded at four bytes a pixel.
qint64 decodedBytes(int width, int height)
{
    return qint64(width) * height * 4;
}

// A decoded frame as a picture of `held` size whose pure red is
// see-through. The red is keyed at the file's size, before shrinking, so
// that the shrunk edges fade out instead of turning red.
QImage toPicture(const AVFrame& frame, const QSize& held, Scaler& scaler)
{
    scaler.reset(
        sws_getCachedContext(scaler.release(), frame.width, frame.height, AVPixelFormat(frame.format),
            frame.width, frame.height, AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    // Every pixel ends fully clear (all zero) or fully opaque, which is
    // already premultiplied.
    QImage picture(frame.width, frame.height, QImage::Format_ARGB32_Premultiplied);
    uint8_t* planes[4] = { picture.bits(), nullptr, nullptr, nullptr };
    int strides[4] = { int(picture.bytesPerLine()), 0, 0, 0 };
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = (line[x] & 0xffffff) == 0xff0000 ? 0 : (line[x] | 0xff000000);
    }
    if (picture.size() == held)
        return picture;
    return picture.scaled(held, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Decodes every frame the decoder gives for `packet` (null: the end) into
// `frames` at `held` size; false when the clip cannot be decoded or grows
// past the limits.
bool drain(AVCodecContext& codec, const AVPacket* packet, const QSize& held, Scaler& scaler,
    std::vector<QImage>& frames)
{
    if (avcodec_send_packet(&codec, packet) < 0)
        return false;
    Frame frame(av_frame_alloc());
    if (!frame)
        return false;
    for (;;) {
        const int result = avcodec_receive_frame(&codec, frame.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0 || int(frames.size()) >= AviClip::MaxFrames)
            return false;
        // A file whose header understated its frames stops here, before
        // the frame past the limit is converted.
        const qint64 decoded = decodedBytes(frame->width, frame->height) * qint64(frames.size() + 1);
        if (decoded > AviClip::MaxDecodedBytes)
            return false;
        QImage picture = toPicture(*frame, held, scaler);
        if (picture.isNull())
            return false;
        frames.push_back(std::move(picture));
    }
}

} // namespace

std::optional<AviClip> AviClip::Load(const QString& path, const QSize& bounds)
{
    std::optional<AviClip> clip = Decode(path, bounds);
    // The file's frames passed through memory at their full size, and the
    // allocator keeps what was freed between the small frames held: give
    // those pages back, or the bar would go on holding many times the clip.
    malloc_trim(0);
    return clip;
}

std::optional<AviClip> AviClip::Decode(const QString& path, const QSize& bounds)
{
    Format format = openAvi(path);
    if (!format)
        return std::nullopt;
    const int index = silentVideoStream(*format);
    if (index < 0)
        return std::nullopt;
    AVStream* stream = format->streams[index];
    Codec codec = openDecoder(*stream->codecpar);
    if (!codec)
        return std::nullopt;
    // A clip that says beforehand it is too large is refused undecoded.
    const AVCodecParameters& parameters = *stream->codecpar;
    if (stream->nb_frames > MaxFrames
        || stream->nb_frames * decodedBytes(parameters.width, parameters.height) > MaxDecodedBytes)
        return std::nullopt;
    const QSize held = heldSize(QSize(parameters.width, parameters.height), bounds);

    AviClip clip;
    Scaler scaler;
    Packet packet(av_packet_alloc());
    if (!packet)
        return std::nullopt;
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == index;
        const bool good = !ours || drain(*codec, packet.get(), held, scaler, clip.m_frames);
        av_packet_unref(packet.get());
        if (!good)
            return std::nullopt;
    }
    if (!drain(*codec, nullptr, held, scaler, clip.m_frames) || clip.m_frames.empty())
        return std::nullopt;

    const AVRational rate = av_guess_frame_rate(format.get(), stream, nullptr);
    clip.m_frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 15.0;
    return clip;
}

int AviClip::FrameInterval() const
{
    const int shortest = (1000 + MaxPlayRate - 1) / MaxPlayRate;
    const double stated = 1000.0 / m_frameRate;
    return stated < shortest ? shortest : int(std::min(stated, 3600000.0) + 0.5);
}

QSize AviClip::Size() const
{
    return m_frames.empty() ? QSize() : m_frames.front().size();
}
