// The picture step of a build: the scrambler of scramblers.cpp with the build's log lines, build
// messages and progress window.
#include "platform/qt/qt_text.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/scramblers.h"
#include "tavrel/frame/dialog_progresso.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <QProgressBar>

namespace tavrel {

bool ScrambleImage(int16_t pictureNumber, int32_t line) {
    const std::string number = std::to_string(pictureNumber);
    const std::string pixFolder = JoinPath(State().Settings.CurrentTrleFolder.Value(), "pix");
    const std::string source = JoinPath(pixFolder, "image" + number + ".bmp");
    const std::string target = JoinPath(pixFolder, "@image" + number + ".bmp");
    AddCompileLogLine("\t\tCrypting image" + number + ".bmp");

    // The progress window comes up only when there is a picture to work on.
    bool progressShown = false;
    int shownPercent = -1;
    const ProgressFn progress = [&](double fraction) {
        if (!progressShown) {
            progressShown = true;
            const std::string caption = GetUiText(593, number);
            ShowProgress(caption);
            if (ProgressWindow() != nullptr) ProgressWindow()->setWindowTitle(platform::ToQString(caption));
        }
        const int percent = static_cast<int>(fraction * 100.0);
        if (percent == shownPercent || ProgressWindow() == nullptr) return;
        shownPercent = percent;
        ProgressWindow()->ProgressBar1->setValue(percent);
    };

    std::string error;
    bool sourceKept = false;
    const ImageScrambleResult result = ScrambleImageFile(source, target, progress, error, sourceKept);
    if (progressShown) CloseProgress();
    switch (result) {
    case ImageScrambleResult::AlreadyScrambled:
        AddCompileLogLine("\t\tImage" + number + ".bmp has been already crypted");
        return true;
    case ImageScrambleResult::Missing:
        AddBuildMessage(line, true, GetUiText(592, number, GetFileFolder(target)), "");
        return false;
    case ImageScrambleResult::TooShort:
        AddBuildMessage(line, true, GetUiText(720, number, error), "");
        return false;
    case ImageScrambleResult::Failed:
        AddBuildMessage(line, true, GetUiText(721, number, error), "");
        return false;
    case ImageScrambleResult::Scrambled:
        break;
    }
    // The scrambled copy is complete; a source left behind is only scrambled again next time.
    if (sourceKept) AddCompileLogLine("\t\tImage" + number + ".bmp could not be removed: " + error);
    AddCompileLogLine("\t\tImage" + number + ".bmp has been crypted");
    return true;
}

} // namespace tavrel
