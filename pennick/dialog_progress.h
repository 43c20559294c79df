#pragma once
// The small window that shows how far the document compare has come.
#include "pennick/compare.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace pennick {

class Dialog_Progress : public QDialog, public CompareProgress {
    Q_OBJECT
  public:
    explicit Dialog_Progress(QWidget* parent = nullptr);

    // Shown (not modal) on top of the other windows, with its text drawn at once.
    void Open(std::string_view text) override;
    void SetProgress(long total, long part) override;
    void Close() override;

    QLabel* Label_Info = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};

} // namespace pennick
