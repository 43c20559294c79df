// Every read of a user's file names the old content that a save cut short kept beside it, whichever
// program or tool reads it, and the box comes on the thread that shows the windows: a file read on
// a worker thread has its notice held until the caller takes the result.
#include "pennick/find_files.h"
#include "platform/atomic_file.h"
#include "platform/fake_ui.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/save_steps.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tavrel/tools/wad/wad_read_ahead.h"
#include "tavrel/tools/wad/wad_reader.h"
#include "tests/support/temp_dir.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

using testing_support::TempDir;

// Records which messages came from another thread than the test's own.
class ThreadNotingUi : public platform::FakeUi {
  public:
    platform::MsgResult Message(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon icon,
                                std::string_view title, int defaultButton) override {
        const std::lock_guard lock(mutex_);
        if (std::this_thread::get_id() != window_) offThread.emplace_back(text);
        return FakeUi::Message(text, buttons, icon, title, defaultButton);
    }
    std::vector<std::string> offThread;

  private:
    std::mutex mutex_;
    std::thread::id window_ = std::this_thread::get_id();
};

// The file `relative` with its new content, and the old content that a save cut short kept beside it.
std::string CutShortSaveOf(const TempDir& dir, const std::string& relative, std::string_view content) {
    const std::string path = dir.Write(relative, content);
    dir.Write(platform::KeptName(path, 1).substr(dir.Path().size() + 1), "the old content");
    return path;
}

struct Reader {
    std::string name;
    std::string file; // relative to the temporary folder
    // Reads the file as the program does.
    std::function<void(const std::string& path)> read;
};

TEST(ReadsNotice, EveryReaderNamesTheKeptCopyOfASaveCutShort) {
    const std::vector<Reader> readers = {
        {"a wad chosen to read", "graphics/wads/chosen.wad",
         [](const std::string& path) {
             std::string chosen = path;
             tavrel::WadRecord record;
             tavrel::ReadWadAnimations(chosen, record);
         }},
        {"a wad parsed on a worker thread", "graphics/wads/worker.wad",
         [](const std::string& path) {
             std::thread worker([&] {
                 tavrel::WadRecord record;
                 tavrel::ParseWadFile(path, tavrel::WadForm::Comparison, record);
             });
             worker.join();
             platform::TellHeldNotices();
         }},
        {"a plug-in's picture", "program/def_plugin_logo.jpg",
         [](const std::string& path) {
             QImage logo(16, 16, QImage::Format_RGB32);
             logo.fill(QColor(20, 90, 160));
             ASSERT_TRUE(logo.save(QString::fromStdString(path), "JPG"));
             platform::SetProgramFolderOverride(GetFileFolder(path));
             tavrel::UiTexts().resize(620);
             tavrel::PluginsTab tab;
             tab.show();
             tab.Fill();
             platform::SetProgramFolderOverride("");
             // The picture still shows.
             EXPECT_TRUE(tab.Image_Plugin->isVisible());
         }},
        {"Pennick's search in files", "texts/notes.txt",
         [](const std::string& path) { EXPECT_TRUE(pennick::SearchFile(path, "needle", {}).found); }},
        {"the check that a file can be read", "script/script.txt",
         [](const std::string& path) {
             bool missing = true;
             EXPECT_EQ(FileReadProblem(path, missing), "");
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        TempDir dir;
        tavrel::StateScope state;
        ThreadNotingUi ui;
        const std::string path = CutShortSaveOf(dir, reader.file, "a needle in the new content");
        const std::vector<std::string> kept = platform::KeptBeforeSave(path);
        ASSERT_EQ(kept.size(), 1u);
        reader.read(path);
        const std::vector<std::string> shown = ui.Messages();
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [&](const std::string& text) {
                                    return text.find("was cut short") != std::string::npos &&
                                           text.find("'" + kept.front() + "'") != std::string::npos;
                                }),
                  1);
        EXPECT_TRUE(ui.offThread.empty()) << ui.offThread.front();
    }
}

// The wads of a folder read ahead on worker threads for a comparison: each kept copy is named once,
// on the caller's thread, in its file's turn.
TEST(ReadsNotice, WadsReadAheadAreNamedOnTheCallersThreadInTheirTurn) {
    TempDir dir;
    tavrel::StateScope state;
    ThreadNotingUi ui;
    std::vector<std::string> paths;
    std::vector<std::string> kept;
    for (int k = 0; k < 12; ++k) {
        paths.push_back(CutShortSaveOf(dir, "wads/w" + std::to_string(10 + k) + ".wad", "not a wad"));
        kept.push_back(platform::KeptBeforeSave(paths.back()).front());
    }
    {
        tavrel::WadReadAhead ahead(dir / "wads", paths, tavrel::WadForm::Comparison);
        for (size_t k = 0; k < paths.size(); ++k) {
            tavrel::WadParse result = tavrel::WadParse::Ok;
            ahead.Next(result);
            // This file's notice has come, and none of a later file's.
            const std::vector<std::string> shown = ui.Messages();
            ASSERT_EQ(shown.size(), k + 1);
            EXPECT_NE(shown.back().find("'" + kept[k] + "'"), std::string::npos) << shown.back();
        }
    }
    EXPECT_TRUE(ui.offThread.empty()) << ui.offThread.front();
}

// A search through the files of a folder that has stood unchanged looks at the folder once; a save
// cut short after that is named at the next search all the same.
TEST(ReadsNotice, ASearchAgainNamesAKeptCopyLeftSinceTheLast) {
    TempDir dir;
    ThreadNotingUi ui;
    std::vector<std::string> files;
    for (int k = 0; k < 20; ++k)
        files.push_back(dir.Write("texts/t" + std::to_string(k) + ".txt", "a needle"));
    const struct timespec settled[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "texts").c_str(), settled, 0), 0);
    const auto search = [&] {
        for (const std::string& file : files) EXPECT_TRUE(pennick::SearchFile(file, "needle", {}).found);
    };
    search();
    EXPECT_TRUE(ui.Messages().empty());
    CutShortSaveOf(dir, "texts/t7.txt", "a needle");
    // Settled again, at another time.
    const struct timespec later[2] = {{time(nullptr) - 30, 0}, {time(nullptr) - 30, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "texts").c_str(), later, 0), 0);
    search();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages().front().find("'" + platform::KeptBeforeSave(files[7]).front() + "'"),
              std::string::npos);
}

} // namespace
