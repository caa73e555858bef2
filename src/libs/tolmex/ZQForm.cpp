/*
 * SetPictureName stores file names per slot, DrawPicture reads and scales them into m_pictures and
 * sizes the form, and paintEvent draws m_pictures. Stored names show nothing until DrawPicture
 * runs.
 */
#include "libs/tolmex/ZQForm.h"

#include <QImageReader>
#include <QPainter>

ZQForm::ZQForm()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ZQForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedHeight(FormHeight);
    resize(PictureHeight + 2 * Margin, FormHeight);
}

void ZQForm::SetPictureName(int slot, const QString& path)
{
    // A slot outside 0 to 3 is ignored without any error.
    if (slot >= 0 && slot < Slots)
        m_names[slot] = path;
}

void ZQForm::DrawPicture()
{
    m_pictures.clear();
    // Slots never set hold empty names, not "END", so without an "END" all four slots are laid
    // out, the unset ones as blank squares.
    for (const QString& name : m_names) {
        if (name == QLatin1String("END"))
            break;
        // Read as JPEG whatever the file's extension says, as the JPEG
        // class does; anything else stays blank.
        QImageReader reader(name, "jpeg");
        QImage picture = reader.read();
        if (!picture.isNull())
            picture = picture.scaledToHeight(PictureHeight, Qt::SmoothTransformation);
        m_pictures.push_back(picture);
    }
    // Example: one picture 200 wide after scaling plus one unreadable file gives 5 + (200 + 5) +
    // (150 + 5) = 365.
    int width = Margin;
    for (const QImage& picture : m_pictures)
        width += (picture.isNull() ? PictureHeight : picture.width()) + Margin;
    // When the first slot is "END" the sum is only 5, so the floor of 160 keeps one picture's
    // width.
    setFixedWidth(std::max(width, PictureHeight + 2 * Margin));
    update();
}

void ZQForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(40, 40, 40));
    // Steps through the pictures exactly as DrawPicture summed their widths, so the last one ends
    // one margin before the form's edge.
    int x = Margin;
    for (const QImage& picture : m_pictures) {
        if (picture.isNull()) {
            painter.fillRect(QRect(x, Margin, PictureHeight, PictureHeight), Qt::white);
            x += PictureHeight + Margin;
        } else {
            painter.drawImage(x, Margin, picture);
            x += picture.width() + Margin;
        }
    }
}
