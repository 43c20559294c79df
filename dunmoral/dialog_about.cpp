/*
 * Builds the About box: an icon painted at run time, the version compiled in and a note, all
 * placed in dialog units derived from the dialog's font, plus an OK button that accepts.
 * ProgramIcon paints the same small page picture at 32 and 16 pixels, and the dialog shows the
 * 32-pixel one.
 */
#include "dunmoral/dialog_about.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace dunmoral {
namespace {

// Drawn on a 16 x 16 grid scaled by u = size / 16. At size 32 each grid unit is 2 pixels, and the
// white page covers x 4 to 28 and y 2 to 30.
QPixmap DrawIcon(int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const qreal u = size / 16.0;
    // The page, its title band and its lines of text.
    p.fillRect(QRectF(2 * u, 1 * u, 12 * u, 14 * u), Qt::white);
    p.fillRect(QRectF(2 * u, 1 * u, 12 * u, 3 * u), QColor(0, 0, 128));
    p.setPen(QPen(Qt::black, u));
    // Inset by half a pen width so the u-wide outline stays inside the filled page.
    p.drawRect(QRectF(2 * u + u / 2, 1 * u + u / 2, 11 * u, 13 * u));
    p.setPen(QPen(QColor(128, 128, 128), u));
    for (int row = 0; row < 4; ++row) {
        const qreal y = (6 + 2 * row) * u + u / 2;
        // Four grey lines at grid rows 6, 8, 10 and 12 plus half a unit, alternating long (to 12)
        // and short (to 9), starting with a long one.
        p.drawLine(QPointF(4 * u, y), QPointF((row % 2 ? 9 : 12) * u, y));
    }
    return picture;
}

} // namespace

QIcon ProgramIcon() {
    QIcon icon;
    icon.addPixmap(DrawIcon(32));
    icon.addPixmap(DrawIcon(16));
    return icon;
}

Dialog_About::Dialog_About(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_About");
    setWindowTitle("About");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // The box is laid out in dialog units: a quarter of the font's average width across, an
    // eighth of its height down.
    const QFontMetrics metrics(font());
    // Example: a font 7 pixels wide on average and 16 high gives ux = 1.75 and uy = 2, so box(49,
    // 10, 119, 8) is at x 86, y 20, 208 wide and 16 high.
    const double ux = metrics.averageCharWidth() / 4.0;
    const double uy = metrics.height() / 8.0;
    auto box = [&](int x, int y, int w, int h) {
        return QRect(qRound(x * ux), qRound(y * uy), qRound(w * ux), qRound(h * uy));
    };

    Picture_Icon = new QLabel(this);
    Picture_Icon->setObjectName("Picture_Icon");
    Picture_Icon->setPixmap(ProgramIcon().pixmap(32, 32));
    Picture_Icon->setGeometry(box(14, 9, 20, 20));
    Picture_Icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label_Version = new QLabel(QStringLiteral("Dunmoral Version " SUITE_VERSION_TEXT), this);
    Label_Version->setObjectName("Label_Version");
    Label_Version->setTextFormat(Qt::PlainText);
    Label_Version->setGeometry(box(49, 10, 119, 8));

    Label_Note = new QLabel(QStringLiteral("Shows the diagnostic lines that the running game sends, "
                                           "and keeps them in dunmoral.txt."),
                            this);
    Label_Note->setObjectName("Label_Note");
    Label_Note->setTextFormat(Qt::PlainText);
    Label_Note->setWordWrap(true);
    Label_Note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label_Note->setGeometry(box(49, 21, 122, 38));

    Pul_OK = new QPushButton(QStringLiteral("OK"), this);
    Pul_OK->setObjectName("Pul_OK");
    Pul_OK->setDefault(true);
    const QRect ok = box(195, 6, 30, 11);
    // A push button needs the height of its caption, whatever the dialog units give.
    Pul_OK->setGeometry(ok.x(), ok.y(), ok.width(), std::max(ok.height(), Pul_OK->sizeHint().height()));
    connect(Pul_OK, &QPushButton::clicked, this, &QDialog::accept);

    // The whole box is 230 by 68 units, and the fixed size keeps it from being resized.
    setFixedSize(box(0, 0, 230, 68).size());
}

} // namespace dunmoral
