/*
 * Fetches a web address with libcurl into a temporary file made beside the target, then renames it
 * over the target only when the transfer and the final flush, sync and close all succeed. A
 * Transfer record, handed to the data and progress callbacks, carries the limits and the state
 * those callbacks set. OnData checks the reply's status and declared size on its first pass,
 * writes each chunk, starts disk write-back every 8 MiB and refreshes the label and bar.
 * OnProgress yields to the window and ends a stopped or stalled transfer. After curl_easy_perform,
 * DownloadUrlFile turns those flags into one reason, checked in a fixed order.
 */
#include "tavrel/plugins/download.h"

#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text_codec.h"
#include "platform/ui_services.h"
#include "shared/path_text.h"
#include "shared/widgets/controls.h"

#include <QLabel>
#include <QProgressBar>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

bool DownloadBreak = false;
int DownloadStallSeconds = 60;

namespace {

using Clock = std::chrono::steady_clock;

// 8,388,608 bytes: each time this much has arrived since the last hand-off, OnData asks the kernel
// to start writing that range.
constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;

// Status of a transfer, shared with libcurl's callbacks.
struct Transfer {
    CURL* curl = nullptr;
    std::string_view url;
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    uint64_t maxBytes = 0;
    FILE* file = nullptr;
    uint64_t received = 0;
    // The declared Content-Length, or 0 when the reply gives none; with 0 the final short-body
    // check can never fail.
    double expected = 0;
    // Counts data callbacks so that every sixth one yields to the window.
    long passes = 0;
    bool checkedStatus = false;
    bool badStatus = false;
    bool broken = false;
    bool tooLarge = false;
    bool stalled = false;
    // The byte total the last progress call saw; a change in it moves lastData forward.
    curl_off_t lastNow = 0;
    // Starts when the transfer is set up, so the stall limit also covers a server that never sends
    // a first byte.
    Clock::time_point lastData = Clock::now();
    int writeErrno = 0;
    std::string shown;         // the label's text
    uint64_t handedToDisk = 0; // bytes whose write-back has been started
    Clock::time_point lastYield = Clock::now();
};

bool IsSuccess(long status) {
    return status >= 200 && status < 300;
}

void Yield(Transfer& t) {
    t.lastYield = Clock::now();
    platform::Ui().DoEvents();
}

size_t OnData(char* data, size_t, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    // The status and length are known only once the body starts, so they are checked on the first
    // pass. Returning 0 instead of the chunk's size makes libcurl abort with a write error; the
    // flags set here then give the real reason.
    if (!t.checkedStatus) {
        t.checkedStatus = true;
        long status = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
        if (!IsSuccess(status)) {
            t.badStatus = true;
            return 0;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        t.expected = length > 0 ? static_cast<double>(length) : 0.0;
        // A declared length over the limit fails before any byte is written: with maxBytes
        // 1,048,576 and a Content-Length of 2,000,000, tooLarge is set at once.
        if (length > 0 && static_cast<uint64_t>(length) > t.maxBytes) {
            t.tooLarge = true;
            return 0;
        }
    }
    // Every sixth pass lets the window breathe before its data is taken.
    if (++t.passes % 6 == 0) Yield(t);
    if (DownloadBreak) {
        t.broken = true;
        return 0;
    }
    // Without a declared length the limit is still kept: received 1,046,000 plus a 4,096-byte
    // chunk gives 1,050,096, over 1,048,576, so the transfer ends.
    if (t.received + count > t.maxBytes) {
        t.tooLarge = true;
        return 0;
    }
    if (count > 0 && std::fwrite(data, 1, count, t.file) != count) {
        // A short write that left errno at 0 is still a failure, reported as EIO.
        t.writeErrno = errno ? errno : EIO;
        return 0;
    }
    t.received += count;
    if (t.received - t.handedToDisk >= kWriteBackStep) {
        // The disk starts on what has come while the rest is still on its way, so that the
        // final sync does not wait for the whole file.
        std::fflush(t.file);
        // The fflush first empties stdio's buffer, so the range handed to the kernel really holds
        // these bytes; SYNC_FILE_RANGE_WRITE starts the write-out without waiting for it.
        sync_file_range(fileno(t.file), static_cast<off_t>(t.handedToDisk),
                        static_cast<off_t>(t.received - t.handedToDisk), SYNC_FILE_RANGE_WRITE);
        t.handedToDisk = t.received;
    }
    if (t.label) {
        // Drawn again only when the text changes: a large file's sizes change every hundred
        // reads or so, and a redraw for each read would cost more than the download itself.
        std::string text = DownloadLabelText(t.url, static_cast<double>(t.received), t.expected);
        if (text != t.shown) {
            t.label->setText(platform::ToQString(text));
            t.label->repaint();
            t.shown = std::move(text);
        }
    }
    SetProgressBar(t.bar, t.expected, static_cast<double>(t.received));
    return count;
}

// Called while the transfer waits too: a stalled server must not freeze the window, and a stop
// request must end the wait.
int OnProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    Transfer& t = *static_cast<Transfer*>(user);
    const Clock::time_point time = Clock::now();
    // Only a change in the byte total counts as data arriving; the stall limit is measured from
    // that moment.
    if (now != t.lastNow) {
        t.lastNow = now;
        t.lastData = time;
    }
    // This callback also runs while no data comes, so the window is given time here at most every
    // 200 ms.
    if (time - t.lastYield >= std::chrono::milliseconds(200)) Yield(t);
    if (DownloadBreak) {
        t.broken = true;
        // A nonzero return aborts the transfer; libcurl then reports it as aborted by the
        // callback.
        return 1;
    }
    if (time - t.lastData >= std::chrono::seconds(DownloadStallSeconds)) {
        t.stalled = true;
        return 1;
    }
    return 0;
}

bool IsWebAddress(std::string_view url) {
    const auto starts = [&](std::string_view scheme) {
        if (url.size() < scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

// For example "/a/b/c.txt" gives "/a/b", "/c.txt" gives "/" and "c.txt" gives ".". The temporary
// is then made in the target's own folder, which keeps the final rename on one file system.
std::string FolderOf(const std::string& native) {
    const size_t slash = native.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

std::string DownloadLabelText(std::string_view url, double received, double expected) {
    const size_t cut = url.find_last_of("/\\");
    const std::string_view name = cut == std::string_view::npos ? url : url.substr(cut + 1);
    return std::string(name) + " (" + SizeToText(received, false) + " / " + SizeToText(expected, false) + ")";
}

std::string EscapeUrlPath(std::string_view url) {
    const size_t scheme = url.find("://");
    // The path begins at the first "/" after "://", or at the first "/" at all when there is no
    // scheme. Without one the address is returned unchanged and the host is never escaped.
    const size_t path = url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    if (path == std::string_view::npos) return std::string(url);
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Names are Windows-1252 texts; servers take the UTF-8 bytes of a name.
    const std::string tail = platform::Cp1252ToUtf8(url.substr(path));
    std::string out(url.substr(0, path));
    for (size_t i = 0; i < tail.size(); ++i) {
        const auto c = static_cast<unsigned char>(tail[i]);
        // A "%" that starts an escape already made stays, so an escaped address is kept as is.
        const bool escaped = c == '%' && i + 2 < tail.size() && isHex(tail[i + 1]) && isHex(tail[i + 2]);
        if (c > 0x20 && c < 0x7F &&
            std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) == std::string_view::npos &&
            (c != '%' || escaped)) {
            out += static_cast<char>(c);
            continue;
        }
        // Each byte becomes two uppercase hex digits: a blank gives "%20", the UTF-8 lead byte
        // 0xC3 gives "%C3".
        static constexpr char kDigits[] = "0123456789ABCDEF";
        out += '%';
        out += kDigits[c >> 4];
        out += kDigits[c & 0x0F];
    }
    return out;
}

bool DownloadUrlFile(std::string_view url, std::string_view target, QLabel* label, QProgressBar* bar,
                     std::string& error, bool reload, uint64_t maxBytes) {
    error.clear();
    // A stop request left over from an earlier download is cleared, so it cannot end this one.
    DownloadBreak = false;
    const std::string notFound = "ERROR: URL not found: " + std::string(url);
    if (!IsWebAddress(url)) {
        error = notFound;
        return false;
    }
    // Being static, the global init runs once, at the first download, and its result is kept: a
    // failed init makes every later call fail too.
    static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
    std::unique_ptr<CURL, CurlDeleter> curl(globalInit == CURLE_OK ? curl_easy_init() : nullptr);
    if (!curl) {
        error = "Lost the connection";
        return false;
    }

    const std::string native = platform::NativePath(target);
    std::string temp = FolderOf(native) + "/.tmp_download_XXXXXX";
    // mkstemp fills in the XXXXXX and creates the file readable only by its owner; an empty target
    // fails here and no file is made.
    const int fd = native.empty() ? -1 : mkstemp(temp.data());
    if (fd < 0) {
        error =
            "Download error: " + std::string(native.empty() ? "no file name given" : std::strerror(errno));
        return false;
    }
    Transfer t;
    t.curl = curl.get();
    t.url = url;
    t.label = label;
    t.bar = bar;
    t.maxBytes = maxBytes;
    t.file = fdopen(fd, "wb");
    if (!t.file) {
        error = "Download error: " + std::string(std::strerror(errno));
        close(fd);
        unlink(temp.c_str());
        return false;
    }

    // Only the request uses the escaped address; the label and the error texts keep the address as
    // given.
    const std::string address = EscapeUrlPath(url);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    // Both the first request and every redirect are held to http and https.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Microsoft Internet Explorer");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Reads of at most 4 KiB make OnData, which tests the stop request and yields, run often.
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 4096L);
    // The stall limit also bounds the connect phase; once connected, OnProgress enforces it.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(DownloadStallSeconds));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // libcurl calls the progress function only when this is 0.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    std::unique_ptr<curl_slist, ListDeleter> headers;
    if (reload) {
        // A fresh copy, and the reply of this very address: no redirect is followed.
        headers.reset(curl_slist_append(nullptr, "Cache-Control: no-cache"));
        curl_slist_append(headers.get(), "Pragma: no-cache");
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        // A 3xx reply is then not a 2xx reply, so it fails as "URL not found".
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    } else {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    }

    const CURLcode result = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (!t.checkedStatus && result == CURLE_OK) {
        // An empty body never reached the data callback.
        curl_off_t length = -1;
        curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        t.expected = length > 0 ? static_cast<double>(length) : 0.0;
        SetProgressBar(t.bar, t.expected, 0);
    }
    bool ok = result == CURLE_OK && IsSuccess(status);
    // Reasons are taken in this order: a stop request, a bad status, the size limit, a write
    // error, a short body, a stall, then any other libcurl error. A stopped or stalled transfer
    // also returns a libcurl abort code, so its flag must come before the generic text. For
    // example, expected 40,960 and received 12,288 report both sizes.
    if (t.broken) {
        error = "USER broke the download";
    } else if (t.badStatus || !IsSuccess(status)) {
        error = notFound;
    } else if (t.tooLarge) {
        error = "ERROR: the file is larger than " + SizeToText(static_cast<double>(maxBytes), true);
    } else if (t.writeErrno != 0) {
        error = "Download error: " + std::string(std::strerror(t.writeErrno));
    } else if (static_cast<double>(t.received) < t.expected) {
        error = "ERROR: downloaded file has a size less than foreseen\r\nOriginalSize=" +
                SizeToText(t.expected, false) +
                "  DowloadedSize=" + SizeToText(static_cast<double>(t.received), false);
    } else if (t.stalled) {
        error = "Download error: no data for " + std::to_string(DownloadStallSeconds) + " seconds";
    } else if (result != CURLE_OK) {
        error = "Download error: " + std::string(curl_easy_strerror(result));
    }
    // Success needs a good libcurl result, a 2xx status and no reason found above.
    ok = ok && error.empty();

    // Flush, sync and close run on every path, so the stream is always closed. A failure here
    // replaces the reason only when no earlier reason was set.
    if (std::fflush(t.file) != 0 || fsync(fileno(t.file)) != 0) {
        if (ok) error = "Download error: " + std::string(std::strerror(errno));
        ok = false;
    }
    if (std::fclose(t.file) != 0 && ok) {
        error = "Download error: " + std::string(std::strerror(errno));
        ok = false;
    }
    if (ok) {
        // The target gets the usual permissions of a new file, not the private ones of the temporary.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(temp.c_str(), 0666 & ~mask);
        // A rename inside one folder replaces the target in one step: readers see either the old
        // file or the whole new one.
        if (rename(temp.c_str(), native.c_str()) != 0) {
            error = "Download error: " + std::string(std::strerror(errno));
            ok = false;
        }
    }
    // On any failure the temporary is removed and an existing target is left as it was.
    if (!ok) unlink(temp.c_str());
    return ok;
}

} // namespace tavrel
