// Draws the bar's pictures into the current folder. Build and run once
// whenever a picture changes:
//   g++ -std=c++17 -fPIC MakeAssets.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-assets
//   QT_QPA_PLATFORM=offscreen /tmp/make-assets
// Pure red (255, 0, 0) marks what must be see-through; the shapes are drawn
// without smoothing so that their edges stay exactly red or not.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor SeeThrough(255, 0, 0);
constexpr int Width = 930;
constexpr int Height = 135;
constexpr int TabWidth = 200;
constexpr int TabHeight = 12;

// The bar's outline: a body with rounded corners below a title tab on the left.
QPainterPath outline()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0, TabHeight, Width, Height - TabHeight), 10, 10);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(0, 0, TabWidth, TabHeight + 10), 6, 6);
    return body.united(tab).simplified();
}

QImage bar(const QColor& top, const QColor& bottom, const QString& tabText)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(SeeThrough);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient shade(0, 0, 0, Height);
    shade.setColorAt(0, top);
    shade.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPath(outline());
    p.setPen(QColor(40, 40, 60));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline());
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(20, 20, 40));
    p.drawText(QRect(10, 0, TabWidth - 20, TabHeight + 2), Qt::AlignLeft | Qt::AlignVCenter, tabText);
    return image;
}

QImage busy()
{
    QImage image = bar(QColor(0, 0, 128), QColor(0, 0, 96), QStringLiteral("Kiotu"));
    QPainter p(&image);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(27);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(40, TabHeight, Width - 40, Height - TabHeight), Qt::AlignCenter,
        QStringLiteral("マウスやキーボードを操作しないでください"));
    return image;
}

QImage standBy()
{
    QImage image(920, 20, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient shade(0, 0, 0, 20);
    shade.setColorAt(0, QColor(70, 100, 160));
    shade.setColorAt(1, QColor(30, 50, 100));
    p.fillRect(image.rect(), shade);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect().adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Kiotu ▲ マウスを乗せるとバーが開きます"));
    return image;
}

// A push pin on see-through red; pushed in (auto-hide on) it stands upright.
QImage pin(bool on)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(SeeThrough);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor head = on ? QColor(0, 140, 0) : QColor(90, 90, 90);
    p.setPen(QColor(20, 20, 20));
    p.setBrush(head);
    if (on) {
        p.drawRect(5, 1, 6, 7);
        p.drawLine(8, 8, 8, 15);
        p.drawLine(3, 8, 12, 8);
    } else {
        p.drawRect(8, 5, 7, 6);
        p.drawLine(1, 8, 8, 8);
        p.drawLine(8, 3, 8, 12);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    bool ok = bar(QColor(200, 220, 245), QColor(150, 180, 225), QStringLiteral("Kiotu 出品"))
                  .save("backgroundMain.bmp");
    ok &= bar(QColor(215, 240, 210), QColor(160, 205, 160), QStringLiteral("Kiotu 設定・再出品"))
              .save("backgroundSub.bmp");
    ok &= busy().save("NoTouch.bmp");
    ok &= standBy().save("MinBar.bmp");
    ok &= pin(false).save("PinOff.bmp");
    ok &= pin(true).save("PinOn.bmp");
    return ok ? 0 : 1;
}
