// Draws the starter object catalogue into a folder (data/ of the source tree): ObjImages.od with
// four records and their pictures ObjImage1.jpg .. ObjImage4.jpg in the folder ObjImages, each a
// 160 x 160 thumbnail of a made-up object on a black background. The result is committed; run
// this again only to change it:
//   make_object_catalogue <folder>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

// Side in pixels of each square thumbnail; Moon also uses it to paint the whole picture.
constexpr int kSide = 160;

// One catalogue record and the function that draws its thumbnail; main writes the fields in a
// different order than they are declared here.
struct Entry {
    const char* image;
    const char* objectName;
    const char* tr4File;
    const char* levelName;
    int type;
    const char* remarks;
    // Called on a painter over a 160 x 160 image already filled black, with antialiasing on.
    std::function<void(QPainter&)> draw;
};

void Mask(QPainter& p) {
    QRadialGradient gold(80, 70, 70);
    gold.setColorAt(0, QColor(250, 220, 110));
    gold.setColorAt(1, QColor(150, 100, 20));
    p.setBrush(gold);
    p.setPen(QPen(QColor(90, 60, 10), 3));
    p.drawEllipse(QRectF(35, 20, 90, 120));
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(QRectF(55, 60, 18, 10));
    p.drawEllipse(QRectF(87, 60, 18, 10));
    p.drawRoundedRect(QRectF(65, 105, 30, 8), 3, 3);
}

void Torch(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 70, 35));
    p.drawRect(QRectF(72, 70, 16, 80));
    QRadialGradient flame(80, 50, 40);
    flame.setColorAt(0, QColor(255, 250, 200));
    flame.setColorAt(0.5, QColor(255, 160, 30));
    flame.setColorAt(1, QColor(200, 40, 0, 0));
    p.setBrush(flame);
    QPainterPath path;
    path.moveTo(80, 10);
    path.cubicTo(110, 40, 105, 75, 80, 75);
    path.cubicTo(55, 75, 50, 40, 80, 10);
    p.drawPath(path);
}

void Pillar(QPainter& p) {
    p.setPen(QPen(QColor(60, 55, 45), 2));
    p.setBrush(QColor(190, 180, 150));
    p.drawRect(QRectF(40, 15, 80, 15));
    p.drawRect(QRectF(55, 30, 50, 100));
    p.drawRect(QRectF(35, 130, 90, 18));
    for (int x = 65; x <= 95; x += 10) p.drawLine(x, 34, x, 126);
}

// Moon covers the full square with its sky, so none of the black fill shows.
void Moon(QPainter& p) {
    QLinearGradient sky(0, 0, 0, kSide);
    sky.setColorAt(0, QColor(10, 20, 60));
    sky.setColorAt(1, QColor(40, 60, 110));
    p.fillRect(QRect(0, 0, kSide, kSide), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 210));
    p.drawEllipse(QRectF(90, 20, 45, 45));
    p.setBrush(QColor(255, 255, 255));
    // Each star is a 3 x 3 dot whose bounding box starts at the listed point.
    for (auto [x, y] : {std::pair{20, 30}, {50, 15}, {35, 70}, {70, 100}, {120, 90}, {15, 120}, {140, 130}})
        p.drawEllipse(QRectF(x, y, 3, 3));
}

// Appends the value as four bytes, least significant first; the unsigned cast keeps the
// two's-complement bits of a negative value, e.g. 4 gives 04 00 00 00.
void Long(QByteArray& out, int value) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xFF));
}
// A length-prefixed string: the byte count as a Long, then the bytes without a terminator, so an
// empty remark is just four zero bytes.
void Text(QByteArray& out, const char* text) {
    const QByteArray bytes(text);
    Long(out, static_cast<int>(bytes.size()));
    out.append(bytes);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_object_catalogue <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const Entry entries[] = {
        {"ObjImage1.jpg", "Golden Mask", "temple.tr4", "Sun Temple", 0,
         "A pickup. Found behind the altar,\r\nafter the second gate.", Mask},
        {"ObjImage2.jpg", "Wall Torch", "caves.tr4", "Deep Caves", 0, "Burns without end; lights the way.",
         Torch},
        {"ObjImage3.jpg", "Broken Pillar", "temple.tr4", "Sun Temple", 1, "", Pillar},
        {"ObjImage4.jpg", "Night Sky", "caves.tr4", "Deep Caves", 3, "Sky layer with a full moon.", Moon},
    };
    bool ok = QDir(folder).mkpath("ObjImages");
    QByteArray database;
    // The file starts with the record count, 4 here, followed by the records.
    Long(database, static_cast<int>(std::size(entries)));
    for (const Entry& e : entries) {
        QImage image(kSide, kSide, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        e.draw(p);
        // Ends the painting before the image is saved, so every stroke is in the image.
        p.end();
        // ok goes last so each picture is still saved after an earlier failure.
        ok = image.save(folder + "/ObjImages/" + e.image, "JPG", 90) && ok;
        // Record order in the file: image, level name, object name, remarks, type, tr4 file.
        Text(database, e.image);
        Text(database, e.levelName);
        Text(database, e.objectName);
        Text(database, e.remarks);
        Long(database, e.type);
        Text(database, e.tr4File);
    }
    QFile file(folder + "/ObjImages.od");
    // The write is tried only if open succeeds; a short write counts as a failure.
    ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(database) == database.size() &&
         ok;
    // Any failed folder, picture or database write ends with exit code 1.
    if (!ok) std::fprintf(stderr, "make_object_catalogue: could not write everything into %s\n", argv[1]);
    return ok ? 0 : 1;
}
