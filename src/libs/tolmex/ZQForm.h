#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include <QImage>
#include <QString>
#include <QWidget>

// The preview form behind the ZQ_ calls: a frameless window that stays
// above the others and shows the pictures of its slots side by side, each
// scaled to the form's height with its proportions kept. A file that is
// not a readable JPEG is shown as a blank square.
class ZQForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int Slots = 4;
    static constexpr int PictureHeight = 150;
    static constexpr int Margin = 5;
    static constexpr int FormHeight = PictureHeight + 2 * Margin;

    ZQForm();

    void SetPictureName(int slot, const QString& path);
    // Reads the slots up to the first "END" and lays the pictures out.
    void DrawPicture();

    // The pictures drawn, in slot order (a null image for a blank one).
    const std::vector<QImage>& Pictures() const { return m_pictures; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QString, Slots> m_names;
    std::vector<QImage> m_pictures;
};
