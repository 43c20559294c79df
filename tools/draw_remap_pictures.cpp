// Draws the pictures of the skin remapping windows into data/mesh/: the table of the skin and
// joint meshes of the character, and the adult and young heads seen from above with the
// vertices around the hair hole lettered as the manual hair window asks for them.
//
//   draw_remap_pictures <folder>
//
// The pictures are ours, drawn here; run this again after changing it and commit the PNGs.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

namespace {

bool Save(const QImage& image, const QString& folder, const char* name) {
    const bool ok = image.save(folder + "/" + name);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", name);
    return ok;
}

QImage SkinReference() {
    QImage image(560, 420, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 245));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans", 9);
    p.setFont(font);
    // The skeleton, front view: each box a skin mesh S<n>, each dot between boxes its joint J<n>.
    struct Box {
        int n, x, y, w, h;
    };
    const Box boxes[] = {{0, 240, 170, 80, 50},  {1, 200, 230, 36, 60}, {2, 200, 295, 32, 60}, {3, 196, 360, 36, 24},
                         {4, 324, 230, 36, 60},  {5, 328, 295, 32, 60}, {6, 328, 360, 36, 24}, {7, 236, 90, 88, 76},
                         {8, 170, 90, 60, 26},   {9, 110, 90, 56, 24},  {10, 66, 90, 40, 24},  {11, 330, 90, 60, 26},
                         {12, 394, 90, 56, 24},  {13, 454, 90, 40, 24}, {14, 250, 20, 60, 64}};
    const int parents[15] = {-1, 0, 1, 2, 0, 4, 5, 0, 7, 8, 9, 7, 11, 12, 7};
    p.setPen(QPen(QColor(120, 120, 120), 2));
    for (const Box& b : boxes) {
        if (parents[b.n] < 0) continue;
        const Box& a = boxes[parents[b.n]];
        p.drawLine(a.x + a.w / 2, a.y + a.h / 2, b.x + b.w / 2, b.y + b.h / 2);
    }
    for (const Box& b : boxes) {
        p.setPen(QPen(QColor(40, 70, 140), 1));
        p.setBrush(QColor(200, 215, 240));
        p.drawRoundedRect(b.x, b.y, b.w, b.h, 5, 5);
        p.setPen(Qt::black);
        p.drawText(QRect(b.x, b.y, b.w, b.h), Qt::AlignCenter, "S" + QString::number(b.n));
        if (parents[b.n] < 0) continue;
        const Box& a = boxes[parents[b.n]];
        // The joint sits where the mesh meets its parent.
        const QPointF at((a.x + a.w / 2 + b.x + b.w / 2) / 2.0, (a.y + a.h / 2 + b.y + b.h / 2) / 2.0);
        p.setBrush(QColor(230, 120, 40));
        p.setPen(Qt::NoPen);
        p.drawEllipse(at, 5, 5);
        p.setPen(QColor(150, 60, 0));
        p.drawText(at + QPointF(6, -4), "J" + QString::number(b.n));
    }
    p.setPen(Qt::black);
    p.drawText(QRect(10, 386, 540, 34), Qt::AlignLeft | Qt::TextWordWrap,
               "Skin meshes S0-S14 (slot 8) and, at each dot, the joint mesh J<n> (slot 9) that closes the seam "
               "of S<n> with its parent");
    return image;
}

QImage Head(bool young) {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(QColor(245, 240, 232));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(QFont("DejaVu Sans", 9, QFont::Bold));
    p.setPen(QPen(QColor(110, 80, 60), 2));
    p.setBrush(QColor(235, 205, 175));
    p.drawEllipse(QPointF(100, 105), 70, 82); // the head from above, face at the bottom
    p.drawEllipse(QPointF(100, 186), 10, 6);  // the nose
    auto hole = [&](QPointF centre, const char* letters) {
        p.setPen(QPen(QColor(60, 40, 30), 1));
        p.setBrush(QColor(90, 60, 40));
        p.drawEllipse(centre, 16, 12);
        const QPointF corners[4] = {{-16, -12}, {16, -12}, {-16, 12}, {16, 12}};
        for (int k = 0; k < 4; ++k) {
            const QPointF at = centre + corners[k];
            p.setBrush(QColor(220, 40, 40));
            p.setPen(Qt::NoPen);
            p.drawEllipse(at, 4, 4);
            p.setPen(Qt::black);
            p.drawText(at + QPointF(corners[k].x() > 0 ? 5 : -14, corners[k].y() > 0 ? 14 : -5), QString(letters[k]));
        }
    };
    if (young) {
        hole({62, 80}, "ABCD");
        hole({138, 80}, "EFGH");
    } else {
        hole({100, 70}, "ABCD");
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_remap_pictures <folder>\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool ok = Save(SkinReference(), folder, "remap_skin_reference.png") &&
                    Save(Head(false), folder, "remap_head_adult.png") && Save(Head(true), folder, "remap_head_young.png");
    return ok ? 0 : 1;
}
