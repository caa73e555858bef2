// Draws the pointing animation "here.avi": a hand-drawn arrow that nudges
// towards the button to press next. The build runs it and puts the clip
// beside the program:
//   kiotu_make_here_avi <output file>
// The clip is an AVI of uncompressed 24-bit frames, stored top-down (its
// header gives a negative height, as such files mark it). Pure red (255, 0, 0) is see-through on the bar; the
// arrow is drawn without smoothing so that its edges stay exactly red or not.
#include <cstdio>
#include <cstring>
#include <memory>

#include <QImage>
#include <QPainter>
#include <QPolygon>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int Side = 32;
constexpr int FramesPerSecond = 6;
// How far the arrow has moved right in each frame: forward, then back.
constexpr int Offsets[] = { 0, 2, 4, 6, 4, 2 };

QImage drawFrame(int offset)
{
    QImage image(Side, Side, QImage::Format_RGB888);
    image.fill(QColor(255, 0, 0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPolygon arrow({ { 2, 11 }, { 16, 11 }, { 16, 4 }, { 28, 16 }, { 16, 28 }, { 16, 21 }, { 2, 21 } });
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(255, 200, 40));
    p.drawPolygon(arrow.translated(offset - 3, 0));
    p.setPen(QPen(QColor(255, 240, 170), 1));
    p.drawLine(QPoint(offset + 1, 14), QPoint(offset + 12, 14));
    return image;
}

// One frame as the file stores it: rows top-down, blue-green-red, each
// padded to four bytes.
QByteArray dibBytes(const QImage& image)
{
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            bytes.append(char(line[3 * x + 2]));
            bytes.append(char(line[3 * x + 1]));
            bytes.append(char(line[3 * x]));
        }
        while (bytes.size() % 4)
            bytes.append('\0');
    }
    return bytes;
}

struct OutputCloser {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

bool writeClip(const char* path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "avi", path) < 0)
        return false;
    std::unique_ptr<AVFormatContext, OutputCloser> output(raw);
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream)
        return false;
    AVCodecParameters* p = stream->codecpar;
    p->codec_type = AVMEDIA_TYPE_VIDEO;
    p->codec_id = AV_CODEC_ID_RAWVIDEO;
    p->codec_tag = 0;
    p->format = AV_PIX_FMT_BGR24;
    p->bits_per_coded_sample = 24;
    p->width = Side;
    p->height = Side;
    stream->time_base = { 1, FramesPerSecond };
    stream->avg_frame_rate = { FramesPerSecond, 1 };
    if (avio_open(&output->pb, path, AVIO_FLAG_WRITE) < 0 || avformat_write_header(output.get(), nullptr) < 0)
        return false;
    int64_t index = 0;
    for (int offset : Offsets) {
        QByteArray bytes = dibBytes(drawFrame(offset));
        AVPacket* packet = av_packet_alloc();
        av_new_packet(packet, int(bytes.size()));
        memcpy(packet->data, bytes.constData(), size_t(bytes.size()));
        packet->stream_index = stream->index;
        packet->pts = packet->dts = av_rescale_q(index++, { 1, FramesPerSecond }, stream->time_base);
        packet->duration = 1;
        packet->flags |= AV_PKT_FLAG_KEY;
        const int written = av_interleaved_write_frame(output.get(), packet);
        av_packet_free(&packet);
        if (written < 0)
            return false;
    }
    return av_write_trailer(output.get()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    if (!writeClip(argv[1])) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
