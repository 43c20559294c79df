// Draws the pictures of Tavrel's level-building aids into a folder (data/ of the source tree):
// the screen-frame picker's reference screen, Default_bckground.jpg, and the four fish pictures
// of the OCB calculator. The pictures are committed; run this again only to change them:
//   make_level_pictures <folder>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cstdio>

namespace {

// A game screen of 800 x 600 with a grid line every 100 micro units (80 pixels across, 60 down),
// each numbered, so that a frame can be read off the picture.
QImage ReferenceScreen() {
    constexpr int w = 800, h = 600;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(24, 34, 70));
    sky.setColorAt(0.55, QColor(70, 92, 130));
    sky.setColorAt(0.56, QColor(66, 58, 44));
    sky.setColorAt(1.0, QColor(30, 26, 20));
    p.fillRect(image.rect(), sky);
    // A few shapes of a level, so that zoomed views have something to show.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 84, 70));
    p.drawRect(60, 200, 120, 136);
    p.drawRect(620, 150, 140, 186);
    p.setBrush(QColor(120, 110, 90));
    QPainterPath stairs;
    stairs.moveTo(300, 336);
    for (int i = 0; i < 5; ++i) {
        stairs.lineTo(300 + i * 40, 336 - i * 24);
        stairs.lineTo(340 + i * 40, 336 - i * 24);
    }
    stairs.lineTo(500, 336);
    stairs.closeSubpath();
    p.drawPath(stairs);
    QRadialGradient torch(QPointF(400, 120), 60);
    torch.setColorAt(0, QColor(255, 220, 120, 200));
    torch.setColorAt(1, QColor(255, 220, 120, 0));
    p.setBrush(torch);
    p.drawEllipse(QPointF(400, 120), 60, 60);

    // The grid and its numbers.
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    for (int m = 0; m <= 1000; m += 100) {
        const int x = m * w / 1000, y = m * h / 1000;
        p.setPen(
            QPen(QColor(255, 255, 255, m == 500 ? 200 : 110), 1, m == 500 ? Qt::SolidLine : Qt::DashLine));
        p.drawLine(std::min(x, w - 1), 0, std::min(x, w - 1), h - 1);
        p.drawLine(0, std::min(y, h - 1), w - 1, std::min(y, h - 1));
    }
    p.setPen(QColor(255, 240, 160));
    for (int m = 100; m < 1000; m += 100) {
        const int x = m * w / 1000, y = m * h / 1000;
        p.drawText(QRect(x - 20, 2, 40, 14), Qt::AlignCenter, QString::number(m));
        p.drawText(QRect(2, y - 7, 40, 14), Qt::AlignLeft | Qt::AlignVCenter, QString::number(m));
    }
    p.drawText(QRect(2, 2, 30, 14), Qt::AlignLeft, "0");
    p.drawText(QRect(w - 44, h - 16, 40, 14), Qt::AlignRight, "1000");
    return image;
}

struct Fish {
    const char* file;
    QColor body, fin, mark;
    bool tall; // angel fish stand high and narrow
    int stripes;
    bool teeth; // the fierce one shows them
    bool spot;  // an eye spot on the tail end
};

QImage FishPicture(const Fish& f) {
    constexpr int w = 48, h = 36;
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(22, 18);
    const double rx = f.tall ? 11 : 15, ry = f.tall ? 14 : 9;
    // Tail.
    QPainterPath tail;
    tail.moveTo(c.x() + rx - 3, c.y());
    tail.lineTo(c.x() + rx + 10, c.y() - 8);
    tail.lineTo(c.x() + rx + 7, c.y());
    tail.lineTo(c.x() + rx + 10, c.y() + 8);
    tail.closeSubpath();
    p.setPen(QPen(f.fin.darker(150), 1));
    p.setBrush(f.fin);
    p.drawPath(tail);
    if (f.tall) {
        QPainterPath fins;
        fins.moveTo(c.x() - 4, c.y() - ry + 2);
        fins.lineTo(c.x() + 8, c.y() - ry - 3);
        fins.lineTo(c.x() + 6, c.y() - 4);
        fins.moveTo(c.x() - 4, c.y() + ry - 2);
        fins.lineTo(c.x() + 8, c.y() + ry + 3);
        fins.lineTo(c.x() + 6, c.y() + 4);
        p.drawPath(fins);
    }
    // Body.
    p.setPen(QPen(f.body.darker(170), 1));
    p.setBrush(f.body);
    p.drawEllipse(c, rx, ry);
    // Stripes, clipped to the body.
    QPainterPath body;
    body.addEllipse(c, rx, ry);
    p.save();
    p.setClipPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(f.mark);
    for (int i = 0; i < f.stripes; ++i) {
        const double x = c.x() - rx * 0.55 + i * (rx * 1.1 / std::max(1, f.stripes - 1));
        p.drawRect(QRectF(x - 1.8, c.y() - ry, 3.6, 2 * ry));
    }
    if (f.spot) p.drawEllipse(QPointF(c.x() + rx * 0.55, c.y() - 2), 2.6, 2.6);
    p.restore();
    // Eye and mouth.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(c.x() - rx + 5, c.y() - 2.5), 2.6, 2.6);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(c.x() - rx + 4.6, c.y() - 2.5), 1.3, 1.3);
    if (f.teeth) {
        p.setPen(QPen(Qt::white, 1));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(c.x() - rx + 2 + i * 2, c.y() + 2),
                       QPointF(c.x() - rx + 3 + i * 2, c.y() + 4));
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_level_pictures <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = ReferenceScreen().save(folder + "/Default_bckground.jpg", "JPG", 90);
    const Fish fish[] = {
        {"fish_piranha.png", QColor(150, 150, 160), QColor(200, 60, 50), QColor(200, 60, 50), false, 0, true,
         false},
        {"fish_clown.png", QColor(250, 130, 30), QColor(250, 130, 30), QColor(255, 255, 255), false, 3, false,
         false},
        {"fish_butterfly.png", QColor(250, 220, 60), QColor(240, 240, 240), QColor(30, 30, 30), false, 0,
         false, true},
        {"fish_angel.png", QColor(230, 230, 210), QColor(230, 230, 210), QColor(40, 40, 40), true, 3, false,
         false},
    };
    for (const Fish& f : fish) ok = FishPicture(f).save(folder + "/" + f.file, "PNG") && ok;
    if (!ok) std::fprintf(stderr, "make_level_pictures: a picture could not be written\n");
    return ok ? 0 : 1;
}
