#pragma once

// Installs a test's own backend of one outside seam for the guard's
// lifetime and puts back what was installed before. A seam is a class with
// static installed() and setCurrent(Seam*).
//
//     RecordingTime time;
//     ScopedCurrent<TimeSource> useTime(time);
template <typename Seam> class ScopedCurrent {
public:
    explicit ScopedCurrent(Seam& backend)
        : m_previous(Seam::installed())
    {
        Seam::setCurrent(&backend);
    }
    ~ScopedCurrent() { Seam::setCurrent(m_previous); }

    ScopedCurrent(const ScopedCurrent&) = delete;
    ScopedCurrent& operator=(const ScopedCurrent&) = delete;

private:
    Seam* m_previous;
};
