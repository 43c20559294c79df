// A burst of 10,000 notices: each line is appended to the log file and the edit box's text is
// replaced, as the log window does for every line it takes.
#include "dunmoral/log_channel.h"
#include "dunmoral/principale.h"

#include <QApplication>
#include <QCursor>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBurst = 10000;
constexpr uint32_t kRecordStride = 64;

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_dunmoral";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: Qt must not be torn down by the exit handlers after main.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A window listening on a channel of its own, with kBurst records waiting in the block.
struct Setup {
    Setup() {
        const std::string suffix = "bench" + std::to_string(::getpid());
        setenv(dunmoral::kChannelSuffixVariable, suffix.c_str(), 1);
        folder = std::filesystem::temp_directory_path() / ("dunmoral_bench_" + suffix);
        std::filesystem::create_directories(folder);
        window.move(100, 100);
        window.show();
        QApplication::processEvents();
        QCursor::setPos(window.frameGeometry().bottomRight() + QPoint(50, 50));
        std::string error;
        ok = window.StartLogging(folder.string(), error) &&
             dunmoral::ResolveChannelNames(false, names, error) && writer.Open(names, error);
        for (int k = 0; ok && k < kBurst; ++k) {
            ok = writer.WriteRecord(static_cast<uint64_t>(k) * kRecordStride, static_cast<int8_t>(k % 4),
                                    "burst line " + std::to_string(k), false, error);
        }
        if (!ok) message = error;
    }
    ~Setup() {
        writer.Close();
        ::shm_unlink(names.sharedMemory.c_str()); // the block outlives the window
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        unsetenv(dunmoral::kChannelSuffixVariable);
    }

    QApplication& app = App(); // before the window
    std::filesystem::path folder;
    dunmoral::Principale window;
    dunmoral::ChannelNames names;
    dunmoral::LogWriter writer;
    bool ok = false;
    std::string message;
};

const std::string kLastText = "burst line " + std::to_string(kBurst - 1);

// Notices sent by another thread (as the game does) and taken by the window's event loop.
void BM_NoticeBurstThroughSocket(benchmark::State& state) {
    Setup setup;
    if (!setup.ok) {
        state.SkipWithError(setup.message.c_str());
        return;
    }
    for (auto _ : state) {
        std::thread sender([&] {
            std::string error;
            for (int k = 0; k < kBurst; ++k)
                setup.writer.SendNotice(static_cast<uint32_t>(k) * kRecordStride, error);
        });
        while (!setup.window.State().ShownText().ends_with(kLastText)) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        sender.join();
        // The next round starts from another line, so that its first line is no repeat.
        setup.window.TakeEngineRecord(0, "round end");
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_NoticeBurstThroughSocket)->Unit(benchmark::kMillisecond);

// The window's work alone: read the record, build the line, append it, show the ring.
void BM_NoticeBurstHandled(benchmark::State& state) {
    Setup setup;
    if (!setup.ok) {
        state.SkipWithError(setup.message.c_str());
        return;
    }
    for (auto _ : state) {
        for (int k = 0; k < kBurst; ++k) setup.window.HandleNotice(static_cast<uint32_t>(k) * kRecordStride);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_NoticeBurstHandled)->Unit(benchmark::kMillisecond);

} // namespace
