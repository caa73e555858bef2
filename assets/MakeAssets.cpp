// Draws the bar's pictures into the current folder. Build and run once
// whenever a picture changes:
//   g++ -std=c++17 -fPIC MakeAssets.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-assets
//   mkdir -p title && QT_QPA_PLATFORM=offscreen /tmp/make-assets
// The title dialog's pictures (title/) are compiled into the program.
// Pure red (255, 0, 0) marks what must be see-through; the shapes are drawn
// without smoothing so that their edges stay exactly red or not.
#include <array>

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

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

// The title dialog's background: a light panel with a pale stripe under
// the title's edit.
QImage titleBackground()
{
    QImage image(637, 158, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient shade(0, 0, 0, 158);
    shade.setColorAt(0, QColor(255, 250, 228));
    shade.setColorAt(1, QColor(250, 226, 180));
    p.fillRect(image.rect(), shade);
    p.fillRect(QRect(30, 46, 595, 36), QColor(255, 255, 255, 140));
    return image;
}

// A marker above the title dialog's ruler: a red arrow pointing down.
// Palette index 0 is see-through.
QImage marker()
{
    QImage image(15, 40, QImage::Format_Indexed8);
    image.setColorTable({ qRgb(255, 255, 255), qRgb(208, 32, 32), qRgb(120, 10, 10), qRgb(0, 0, 0) });
    image.fill(0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 15; ++x) {
            const bool shaft = y < 26 && x >= 5 && x <= 9;
            const bool head = y >= 26 && std::abs(x - 7) <= (39 - y) / 2;
            if (shaft || head)
                image.setPixel(x, y, (x == 5 || x == 9) && shaft ? 2 : 1);
        }
    return image;
}

// Qt reads GIF but cannot write it. A four-colour indexed image as a GIF
// with index 0 see-through; a clear code follows every two pixels, so
// that the LZW codes all stay three bits wide.
bool saveGif(const QImage& image, const QString& name)
{
    QByteArray out("GIF89a");
    auto word = [&out](int v) {
        out.append(char(v & 0xff));
        out.append(char((v >> 8) & 0xff));
    };
    word(image.width());
    word(image.height());
    out.append(char(0x81)); // global table of 4 colours
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 4; ++i) {
        QRgb c = image.color(i);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append("\x21\xf9\x04\x01\x00\x00\x00\x00", 8); // index 0 see-through
    out.append(char(0x2c));
    word(0);
    word(0);
    word(image.width());
    word(image.height());
    out.append(char(0));
    out.append(char(2)); // LZW minimum code size

    QByteArray data;
    unsigned bits = 0;
    int count = 0;
    auto code = [&](int c) {
        bits |= unsigned(c) << count;
        count += 3;
        while (count >= 8) {
            data.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    const int clear = 4;
    const int end = 5;
    int run = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (run % 2 == 0)
                code(clear);
            code(image.pixelIndex(x, y));
            ++run;
        }
    code(end);
    if (count > 0)
        data.append(char(bits & 0xff));
    for (int at = 0; at < data.size(); at += 255) {
        QByteArray block = data.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(char(0x3b));
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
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
    ok &= titleBackground().save("title/TitleEditBack.jpg", "JPEG", 85);
    ok &= saveGif(marker(), "title/Marker.gif");
    return ok ? 0 : 1;
}
