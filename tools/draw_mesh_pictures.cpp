// Draws the pictures of the DXF mesh windows into data/mesh/: the axes of Fast 3D (Y up, -Z the
// facing direction), the model before a turn or a mirror, the three turn and two mirror choices,
// and the suggested import and export settings of the outside mesh editor.
//
//   draw_mesh_pictures <folder>
//
// The pictures are ours, drawn here; run this again after changing it and commit the PNGs.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector must have non-zero length, because it is scaled by the reciprocal of that length.
V3 Unit(V3 a) {
    return a * (1 / std::sqrt(Dot(a, a)));
}

// A right-handed view from the front-right and above: X to the right, Y up, Z towards the
// viewer, so that the model's front (-Z) points into the picture.
struct Camera {
    // The eye direction points from the model towards the viewer. The cross product of -eye and
    // world Y gives a horizontal right axis, unnormalized (1.3, 0, -1), so +X leans right and +Z
    // leans left. The cross product of right and -eye then gives an up axis at right angles to
    // both.
    V3 eye = Unit({1.0, 1.5, 1.3});
    V3 right = Unit(Cross(eye * -1, {0, 1, 0}));
    V3 up = Cross(right, eye * -1);
    QPointF centre;
    double scale;
    // This is an orthographic projection onto the right and up axes. The up term is subtracted
    // because image rows grow downwards.
    QPointF Screen(V3 p) const {
        return {centre.x() + scale * Dot(p, right), centre.y() - scale * Dot(p, up)};
    }
    // Larger values lie nearer the viewer, since eye points towards the viewer. Sorting by
    // ascending depth therefore puts the farthest faces first.
    double Depth(V3 p) const { return Dot(p, eye); }
};

using Polygon = std::vector<V3>;

// A small house whose pointed end faces -Z, with a roof: its turn and mirror are easy to see.
std::vector<Polygon> Model() {
    // Half-width 0.5, wall height 0.45, half-depth 0.7 and ridge height 0.85. The tip at z = -1.15
    // lies 0.45 beyond the front corners at -0.7, which makes the front pointed.
    const double w = 0.5, h = 0.45, d = 0.7, roof = 0.85, tip = -1.15;
    const V3 a{-w, 0, d}, b{w, 0, d}, c{w, h, d}, e{-w, h, d};     // back
    const V3 f{-w, 0, -d}, g{w, 0, -d}, k{w, h, -d}, l{-w, h, -d}; // front corners
    const V3 n{0, 0, tip}, m{0, h, tip};                           // the pointed front
    const V3 r1{0, roof, d}, r2{0, roof, -d};                      // the ridge
    return {
        {a, b, c, e},   {b, g, k, c},   {f, a, e, l}, {g, n, m, k}, {n, f, l, m},    {e, c, r1},
        {c, k, r2, r1}, {l, e, r1, r2}, {k, m, r2},   {m, l, r2},   {a, f, n, g, b},
    };
}

// The face normal comes from the first three vertices only. Taking the absolute value of the light
// term makes the shade the same for either winding. The brightness factor k runs from 0.45, a face
// edge-on to the light, up to 1.0, a face square to it.
QColor Shade(const Polygon& polygon, QColor base) {
    const V3 normal = Unit(Cross(polygon[1] - polygon[0], polygon[2] - polygon[0]));
    const double light = std::abs(Dot(normal, Unit({0.4, 0.9, 0.6})));
    const double k = 0.45 + 0.55 * light;
    return QColor::fromRgbF(base.redF() * k, base.greenF() * k, base.blueF() * k);
}

// This is a painter's algorithm. Every vertex is passed through map, which can be any callable
// from V3 to V3. The faces are then sorted by their mean depth, farthest first, so nearer faces
// paint over farther ones.
template <typename Map> void DrawModel(QPainter& p, const Camera& cam, Map map, QColor colour) {
    std::vector<Polygon> faces = Model();
    for (Polygon& face : faces)
        for (V3& v : face) v = map(v);
    std::sort(faces.begin(), faces.end(), [&](const Polygon& x, const Polygon& y) {
        double dx = 0, dy = 0;
        for (const V3& v : x) dx += cam.Depth(v) / x.size();
        for (const V3& v : y) dy += cam.Depth(v) / y.size();
        return dx < dy;
    });
    p.setPen(QPen(QColor(40, 40, 40), 1));
    for (const Polygon& face : faces) {
        QPolygonF shape;
        for (const V3& v : face) shape << cam.Screen(v);
        // The pointed front is red, so that the facing direction shows.
        const bool front = std::all_of(face.begin(), face.end(), [](V3 v) { return v.z < -0.65; });
        p.setBrush(Shade(face, front ? QColor(220, 70, 60) : colour));
        p.drawPolygon(shape);
    }
}

// from and to must differ, since the direction is divided by their distance. The head is a
// triangle reaching 8 px back from the tip and 4 px to each side. The label is centred in a 40 x
// 18 box just past the tip.
void Arrow(QPainter& p, QPointF from, QPointF to, QColor colour, const QString& label) {
    p.setPen(QPen(colour, 2));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    QPolygonF head;
    head << to << to - u * 8 + n * 4 << to - u * 8 - n * 4;
    p.setBrush(colour);
    p.drawPolygon(head);
    p.setPen(colour);
    p.drawText(QRectF(to.x() + u.x() * 4 - 20, to.y() + u.y() * 10 - 9, 40, 18), Qt::AlignCenter, label);
}

// The third arrow points along -Z, the facing direction, rather than +Z.
void Axes(QPainter& p, const Camera& cam, double length, bool labels) {
    const QPointF o = cam.Screen({0, 0, 0});
    Arrow(p, o, cam.Screen({length, 0, 0}), QColor(200, 40, 40), labels ? "+X" : "");
    Arrow(p, o, cam.Screen({0, length, 0}), QColor(30, 150, 30), labels ? "+Y" : "");
    Arrow(p, o, cam.Screen({0, 0, -length}), QColor(40, 70, 210), labels ? "-Z" : "");
}

QImage Canvas(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 246));
    return image;
}

// The PNG format is forced whatever the name's extension. A failure is reported with the full
// path.
bool Save(const QImage& image, const QString& folder, const char* name) {
    const QString path = folder + "/" + name;
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// A turn choice: the model with the turning axis and an arrow around it.
QImage TurnChoice(int axis) {
    QImage image = Canvas(72, 72);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre sits a little below the middle of the 72 x 72 canvas, which leaves room above for
    // the circle around a vertical axis.
    Camera cam{.centre = {36, 42}, .scale = 20};
    const QColor body(170, 180, 200);
    DrawModel(
        p, cam, [](V3 v) { return v; }, body);
    // axis 0 turns about Y (vertical), 1 about X (horizontal) and 2 about Z (depth), matching the
    // file names given in main.
    const V3 axes[3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    const V3 a = axes[axis];
    p.setPen(QPen(QColor(230, 140, 0), 2, Qt::DashLine));
    p.drawLine(cam.Screen(a * -1.6), cam.Screen(a * 1.6));
    // A circle around the axis, with its arrow head showing the positive turn.
    const V3 u = axis == 0 ? V3{1, 0, 0} : axis == 1 ? V3{0, 0, 1} : V3{1, 0, 0};
    const V3 v = axis == 0 ? V3{0, 0, 1} : axis == 1 ? V3{0, 1, 0} : V3{0, 1, 0};
    // The circle has radius 0.55 and is centred 1.25 along the axis, beyond the model, while the
    // dashed axis line runs out to 1.6.
    const V3 centre = a * 1.25;
    QPainterPath path;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        // The path spans only 0.8 of a full turn, using 41 points. The gap it leaves makes the
        // arrow head readable.
        const double t = 2 * 3.14159265 * 0.8 * i / steps;
        const QPointF s = cam.Screen(centre + u * (0.55 * std::cos(t)) + v * (0.55 * std::sin(t)));
        if (i == 0)
            path.moveTo(s);
        else
            path.lineTo(s);
    }
    p.setPen(QPen(QColor(230, 140, 0), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The head is drawn from a point 0.3 radians back along the circle to the path's end, so it
    // follows the circle's direction.
    const double t = 2 * 3.14159265 * 0.8;
    const QPointF end = cam.Screen(centre + u * (0.55 * std::cos(t)) + v * (0.55 * std::sin(t)));
    const QPointF before =
        cam.Screen(centre + u * (0.55 * std::cos(t - 0.3)) + v * (0.55 * std::sin(t - 0.3)));
    Arrow(p, before, end, QColor(230, 140, 0), "");
    return image;
}

// A mirror choice: the model and its mirror image on the other side of the plane.
QImage MirrorChoice(bool frontBack) {
    QImage image = Canvas(72, 72);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Camera cam{.centre = {36, 38}, .scale = 13};
    // Only the top-bottom mirror lifts the model, by 0.15, so its bottom face clears the y = 0
    // plane and the mirror image stands apart.
    const double shift = frontBack ? 0 : 0.15;
    // For front-back, the model moves 1.3 towards -Z. Its back then lies at -0.6 and its tip at
    // -2.45, wholly on one side of the z = 0 plane.
    const auto place = [&](V3 v) { return frontBack ? V3{v.x, v.y, v.z - 1.3} : V3{v.x, v.y + shift, v.z}; };
    const auto mirrored = [&](V3 v) {
        const V3 w = place(v);
        return frontBack ? V3{w.x, w.y, -w.z} : V3{w.x, -w.y, w.z};
    };
    // The plane of the mirror.
    QPolygonF plane;
    // This is the half-size of the drawn mirror plane in model units.
    const double s = 1.6;
    if (frontBack)
        plane << cam.Screen({-s, -s, 0}) << cam.Screen({s, -s, 0}) << cam.Screen({s, s, 0})
              << cam.Screen({-s, s, 0});
    else
        plane << cam.Screen({-s, 0, -s}) << cam.Screen({s, 0, -s}) << cam.Screen({s, 0, s})
              << cam.Screen({-s, 0, s});
    // The far copy first, the plane, then the near copy.
    if (frontBack)
        DrawModel(p, cam, place, QColor(200, 200, 200));
    else
        DrawModel(p, cam, mirrored, QColor(200, 200, 200));
    // The plane's fill has an alpha of 90, so the far copy drawn before it stays visible through
    // it.
    p.setPen(QPen(QColor(90, 140, 220), 1));
    p.setBrush(QColor(120, 170, 240, 90));
    p.drawPolygon(plane);
    if (frontBack)
        DrawModel(p, cam, mirrored, QColor(170, 180, 200));
    else
        DrawModel(p, cam, place, QColor(170, 180, 200));
    return image;
}

QImage ModelPicture() {
    QImage image = Canvas(170, 130);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    Camera cam{.centre = {85, 78}, .scale = 38};
    DrawModel(
        p, cam, [](V3 v) { return v; }, QColor(170, 180, 200));
    // An axis length of 1.55 reaches past the tip at -1.15, so the -Z arrow clears the model.
    Axes(p, cam, 1.55, true);
    return image;
}

QImage AxesPicture() {
    QImage image = Canvas(130, 130);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    Camera cam{.centre = {62, 72}, .scale = 46};
    Axes(p, cam, 1.0, true);
    p.setPen(QColor(40, 70, 210));
    font.setPixelSize(9);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRectF(0, 112, 130, 16), Qt::AlignCenter, "Y up, -Z forward");
    return image;
}

// The suggested settings of the outside mesh editor, drawn as two small settings panels.
QImage EditorSettingsPicture() {
    QImage image = Canvas(520, 330);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont title("DejaVu Sans");
    title.setPixelSize(14);
    title.setBold(true);
    QFont text("DejaVu Sans");
    text.setPixelSize(12);
    // Each row whose value starts with '[' becomes a tick box, ticked when the second character is
    // 'x'. Any other value is drawn as a text field. Rows start at y = 84, 30 px apart, so the
    // sixth row ends at 276, the bottom of the box.
    const auto panel = [&](int x, const char* heading,
                           const std::vector<std::pair<const char*, const char*>>& rows) {
        const QRect box(x, 44, 240, 232);
        p.setPen(QColor(120, 120, 120));
        p.setBrush(QColor(236, 236, 240));
        p.drawRoundedRect(box, 6, 6);
        p.setBrush(QColor(70, 90, 140));
        p.drawRoundedRect(QRect(x, 44, 240, 26), 6, 6);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRect(x + 10, 44, 230, 26), Qt::AlignVCenter, heading);
        p.setFont(text);
        int y = 84;
        for (const auto& [name, value] : rows) {
            p.setPen(QColor(30, 30, 30));
            p.drawText(QRect(x + 12, y, 140, 22), Qt::AlignVCenter, name);
            const bool check = value[0] == '[';
            if (check) {
                const QRect tick(x + 190, y + 4, 14, 14);
                p.setBrush(Qt::white);
                p.setPen(QColor(90, 90, 90));
                p.drawRect(tick);
                if (value[1] == 'x') {
                    p.setPen(QPen(QColor(20, 120, 20), 2));
                    p.drawLine(tick.topLeft() + QPoint(3, 7), tick.topLeft() + QPoint(6, 11));
                    p.drawLine(tick.topLeft() + QPoint(6, 11), tick.topLeft() + QPoint(12, 2));
                }
            } else {
                p.setBrush(Qt::white);
                p.setPen(QColor(90, 90, 90));
                p.drawRect(QRect(x + 150, y + 2, 76, 18));
                p.setPen(QColor(30, 30, 30));
                p.drawText(QRect(x + 154, y + 2, 70, 18), Qt::AlignVCenter, value);
            }
            y += 30;
        }
    };
    p.setFont(title);
    p.setPen(QColor(30, 30, 30));
    p.drawText(QRect(10, 8, 500, 28), Qt::AlignCenter, "DXF files for the mesh tools");
    panel(12, "Import DXF",
          {{"Scale", "100 %"},
           {"Swap Y and Z axes", "[x]"},
           {"Invert Z axis", "[ ]"},
           {"Join faces", "[ ]"},
           {"Keep quads", "[x]"},
           {"Merge vertices", "[ ]"}});
    panel(268, "Export DXF",
          {{"Scale", "100 %"},
           {"Swap Y and Z axes", "[x]"},
           {"Invert Z axis", "[ ]"},
           {"Triangulate", "[ ]"},
           {"Keep quads", "[x]"},
           {"Format", "ASCII"}});
    p.setFont(text);
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRect(10, 284, 500, 40), Qt::AlignCenter | Qt::TextWordWrap,
               "Export with the same settings you imported with, and keep the model where it was: "
               "then the texture restorer finds every unchanged face again.");
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // The application is created before any drawing, since Qt needs it for fonts and text.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_mesh_pictures <folder>\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The && chain stops at the first failed save. Later pictures are then not written, and the
    // program exits with 1.
    bool ok = Save(AxesPicture(), folder, "fast3d_axes.png") &&
              Save(ModelPicture(), folder, "fast3d_model.png") &&
              Save(TurnChoice(0), folder, "fast3d_turn_vertical.png") &&
              Save(TurnChoice(1), folder, "fast3d_turn_horizontal.png") &&
              Save(TurnChoice(2), folder, "fast3d_turn_depth.png") &&
              Save(MirrorChoice(true), folder, "fast3d_mirror_front_back.png") &&
              Save(MirrorChoice(false), folder, "fast3d_mirror_top_bottom.png") &&
              Save(EditorSettingsPicture(), folder, "metasequoia_settings.png");
    return ok ? 0 : 1;
}
