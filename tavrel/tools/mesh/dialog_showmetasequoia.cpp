/*
 * Shows a fixed picture from the Qt resources and lets it be saved as a BMP file through
 * SavePictureAsBitmap, which encodes the bitmap in memory and then writes it with WriteFileAtomic.
 * Cancel only closes the window.
 */
#include "tavrel/tools/mesh/dialog_showmetasequoia.h"

#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

Dialog_ShowMetaSequoia::Dialog_ShowMetaSequoia(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_ShowMetaSequoia");
    setWindowTitle(" Suggested Import / Export settings for MetaSequoia program");
    // Closing only hides the window; the object is not deleted on close, so its creator keeps
    // ownership and can show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    // If the resource cannot be loaded, the pixmap is null and the label shows nothing.
    Image1->setPixmap(QPixmap(":/mesh/metasequoia_settings.png"));
    Image1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Image1, 1);

    auto* buttons = new QHBoxLayout;
    Pul_SaveImageAs = new QPushButton("Save image as ...", this);
    Pul_SaveImageAs->setObjectName("Pul_SaveImageAs");
    Pul_Cancel = new QPushButton(this);
    Pul_Cancel->setObjectName("Pul_Cancel");
    buttons->addWidget(Pul_SaveImageAs);
    buttons->addStretch(1);
    buttons->addWidget(Pul_Cancel);
    layout->addLayout(buttons);
    connect(Pul_SaveImageAs, &QPushButton::clicked, this, &Dialog_ShowMetaSequoia::Pul_SaveImageAs_Click);
    connect(Pul_Cancel, &QPushButton::clicked, this, &Dialog_ShowMetaSequoia::Pul_Cancel_Click);

    // The load.
    ApplyUiFont(this);
    Pul_Cancel->setText(UiQString(GetUiText(145)));
}

void SavePictureAsBitmap(const QPixmap& picture, const std::string& title, const std::string& fileName) {
    platform::FileDialogRequest request;
    request.title = title;
    request.fileName = fileName;
    request.filter = "Bitmap images|*.bmp";
    request.initialFolder = platform::ProgramFolder();
    std::string path;
    // A cancelled save dialog returns with no message.
    if (!platform::Ui().SaveFileDialog(request, path) || path.empty()) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    std::string error;
    // Encoding into a memory buffer first means a failed encoding writes nothing to disk.
    if (!picture.toImage().save(&buffer, "BMP")) error = "the picture cannot be turned into a bitmap";
    // WriteFileAtomic may fill `error` itself; only a failure that leaves it empty gets the
    // generic reason.
    if (error.empty() &&
        !platform::WriteFileAtomic(
            path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &error) &&
        error.empty())
        error = "the file cannot be written";
    if (!error.empty()) {
        platform::Ui().Message("Error trying to save the image: " + error, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return;
    }
    platform::Ui().Message("Saved image in: \"" + path + "\"", platform::MsgButtons::Ok);
}

void Dialog_ShowMetaSequoia::Pul_SaveImageAs_Click() {
    SavePictureAsBitmap(Image1->pixmap(), "Save MetaSequoia settings", "MetaSeuoia_Settings.bmp");
}

void Dialog_ShowMetaSequoia::Pul_Cancel_Click() {
    close();
}

} // namespace tavrel
