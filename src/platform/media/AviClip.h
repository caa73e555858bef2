#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QString>

// A short silent video clip, decoded whole into memory at the size it is
// shown, as the animation control of the bar plays it: AVI files with
// uncompressed or run-length encoded frames and no sound. Pure red pixels
// are made see-through, like the bar's own red, so that what lies behind
// shows around the drawing.
class AviClip {
public:
    // The clip in `path`, its frames shrunk once, keeping their shape, when
    // they do not fit in `bounds`; nothing when the file is missing, is not
    // such a clip, cannot be decoded or passes the limits below.
    static std::optional<AviClip> Load(const QString& path, const QSize& bounds);

    int FrameCount() const { return int(m_frames.size()); }
    // Frames per second as the file states them.
    double FrameRate() const { return m_frameRate; }
    // Milliseconds each frame stays on screen: as the file states, but
    // never more than MaxPlayRate frames a second.
    int FrameInterval() const;
    const QImage& Frame(int index) const { return m_frames.at(size_t(index)); }
    // The size the frames are held and drawn at.
    QSize Size() const;

    // Clips larger than this are refused. The bytes are the frames as the
    // file holds them, at four bytes a pixel, before any shrinking: they
    // bound the decoding at start-up as well as the memory held.
    static constexpr int MaxFrames = 1000;
    static constexpr int MaxSide = 1024;
    static constexpr qint64 MaxDecodedBytes = 64 * 1024 * 1024;
    // A pointing animation needs no more; a header asking for more would
    // only keep the bar busy repainting.
    static constexpr int MaxPlayRate = 30;

private:
    AviClip() = default;
    static std::optional<AviClip> Decode(const QString& path, const QSize& bounds);

    std::vector<QImage> m_frames;
    double m_frameRate = 0;
};
