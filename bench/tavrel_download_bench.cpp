// The update check's download against libcurl alone, in the same run: a 100 MB file from the
// loopback test server, written to the same target. Ours shows its progress in a label and a bar,
// yields to the event loop, checks the reply and renames a synced temporary file over the target.
#include "platform/qt/qt_ui_services.h"
#include "platform/ui_services.h"
#include "tavrel/plugins/download.h"
#include "tests/support/loopback_http_server.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The body is 100 << 20 bytes, that is 104,857,600.
constexpr size_t kSize = size_t{100} << 20;

struct World {
    testing_support::LoopbackHttpServer server;
    std::string url;
    std::string target;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QLabel> label;
    std::unique_ptr<QProgressBar> bar;
    World() {
        std::string body(kSize, '\0');
        // Each byte takes the top bits of its index times a fixed multiplier, so the body varies
        // from byte to byte instead of being all zeros.
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 2654435761u) >> 24);
        server.ServeFile("/update_12.zip", body);
        url = server.Url("/update_12.zip");
        const auto folder = std::filesystem::temp_directory_path() / "tavrel_download_bench";
        std::filesystem::create_directories(folder);
        target = (folder / "update_12.zip").string();
        // The final argument 1 overwrites any platform already set, so the widgets are created
        // without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // argc and argv are static because QApplication keeps referring to them after its
        // constructor returns.
        static int argc = 1;
        static char name[] = "bench_tavrel_download";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        // The label and the bar are declared after app, so they are destroyed before it.
        label = std::make_unique<QLabel>();
        bar = std::make_unique<QProgressBar>();
        label->show();
        bar->show();
    }
    ~World() { std::filesystem::remove_all(std::filesystem::path(target).parent_path()); }
};

World& Shared() {
    static World world;
    return world;
}

// This is the libcurl write callback: it writes count bytes, ignores the size argument and returns
// what fwrite wrote. A short count makes libcurl end the transfer with an error.
size_t WriteToFile(char* data, size_t, size_t count, void* file) {
    return std::fwrite(data, 1, count, static_cast<FILE*>(file));
}

void BM_DownloadUrlFile(benchmark::State& state) {
    World& w = Shared();
    platform::QtUi ui;
    // QtUi is installed for the loop, and the previous services are restored after it.
    platform::UiServices* previous = platform::SetUi(&ui);
    for (auto _ : state) {
        std::string error;
        if (!tavrel::DownloadUrlFile(w.url, w.target, w.label.get(), w.bar.get(), error, false,
                                     tavrel::kDownloadUpdateCap))
            state.SkipWithError(error.c_str());
    }
    platform::SetUi(previous);
    // The reported bytes are iterations times the full body size, which gives throughput per
    // second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

// libcurl with its defaults, the body written straight into the target.
void BM_LibcurlAlone(benchmark::State& state) {
    World& w = Shared();
    for (auto _ : state) {
        // Mode wb truncates the target on each pass, and a new easy handle per iteration makes
        // each download set up its own connection.
        FILE* file = std::fopen(w.target.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, w.url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        std::fclose(file);
        // The handle and the file are released before any error is reported.
        if (result != CURLE_OK) state.SkipWithError(curl_easy_strerror(result));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

} // namespace

// Because it is registered twice, libcurl runs both before and after DownloadUrlFile in the same
// run. UseRealTime reports the wall-clock time of the transfers.
BENCHMARK(BM_LibcurlAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadUrlFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibcurlAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
