// Draws the picture that the Plugins tab shows for a plug-in without a logo of its own:
// def_plugin_logo.jpg, 320 x 180, a plug and its socket on a dark blue ground. The result is
// committed under data/; run this again only to change it:
//   make_plugin_logo <file.jpg>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_plugin_logo <file.jpg>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient ground(0, 0, 0, 180);
    ground.setColorAt(0, QColor(16, 32, 88));
    ground.setColorAt(1, QColor(4, 8, 32));
    p.fillRect(image.rect(), ground);

    // The cable and the plug, coming in from the left.
    p.setPen(QPen(QColor(200, 200, 210), 10, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable(QPointF(-10, 130));
    cable.cubicTo(40, 130, 50, 80, 100, 80);
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
    p.setPen(QPen(QColor(40, 40, 60), 2));
    p.setBrush(QColor(230, 180, 40));
    p.drawRoundedRect(QRectF(96, 58, 60, 44), 8, 8);
    p.setBrush(QColor(220, 220, 230));
    p.drawRect(QRectF(156, 66, 22, 8));
    p.drawRect(QRectF(156, 86, 22, 8));

    // The socket on the right, waiting.
    p.setBrush(QColor(60, 70, 110));
    p.setPen(QPen(QColor(150, 160, 210), 3));
    p.drawRoundedRect(QRectF(196, 48, 64, 64), 12, 12);
    p.setBrush(QColor(10, 10, 20));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(206, 66, 14, 8));
    p.drawRect(QRectF(206, 86, 14, 8));

    QFont font("DejaVu Sans", 15, QFont::Bold);
    p.setFont(font);
    p.setPen(QColor(235, 235, 245));
    p.drawText(QRectF(0, 128, 320, 40), Qt::AlignCenter, "ENGINE PLUGIN");
    p.end();
    return image.save(argv[1], "JPG", 90) ? 0 : 1;
}
