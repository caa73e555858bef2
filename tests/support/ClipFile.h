#pragma once

#include <QString>

// Writes an AVI clip of uncompressed frames (a grey square on red, moving
// one pixel a frame) whose header states `framesPerSecond`, as the bar's
// animation control reads clips. False when the file cannot be written.
bool WriteClipFile(const QString& path, int width, int height, int frames, int framesPerSecond);
