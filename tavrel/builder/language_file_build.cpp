// The language file procedures of the build: the format of language_file.cpp bound to
// CurrentLanguage, the build messages and the build log.
#include "platform/atomic_file.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/language_file.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <exception>

namespace tavrel {

namespace {

constexpr int32_t kTextCannotUpdateFile = 701; // ~1 file, ~2 reason

LanguageReport BuildReport() {
    LanguageReport report;
    report.Message = [](int32_t line, bool isError, const std::string& text) {
        AddBuildMessage(line, isError, text, "");
    };
    report.UiText = [](int32_t number, std::string_view r1, std::string_view r2) {
        return GetUiText(number, r1, r2);
    };
    return report;
}

bool ReadInto(std::string_view path, LanguageFile& file) {
    const std::string fileName = GetFileName(path);
    if (!FileExists(path)) {
        AddBuildMessage(-1, true, GetUiText(258) + fileName, "");
        return false;
    }
    const bool concise = State().Options.Concise;
    if (!concise) AddCompileLogLine("Scanning " + fileName);
    // Taken before the read: a change made while the file is read shows as a change later.
    const FileStamp stamp = StampOfFile(path);
    std::string bytes;
    std::string error;
    if (!platform::ReadFileBytes(path, bytes, &error)) {
        AddBuildMessage(-1, true, GetUiText(722, fileName, error), "");
        return false;
    }
    if (!ParseLanguageText(bytes, path, file, BuildReport())) return false;
    static_cast<FileStamp&>(file.ReadStamp) = stamp;
    if (!concise) {
        AddCompileLogLine("\tFound " + std::to_string(file.TotalCount) + " standard strings");
        AddCompileLogLine("\tFound " + std::to_string(file.ExtraCount) + " extra qv strings");
    }
    return true;
}

} // namespace

bool ReadLanguageTxt(std::string_view path) {
    try {
        // Read into a record of its own: a failed read leaves CurrentLanguage whole.
        LanguageFile file;
        if (!ReadInto(path, file)) return false;
        BuildState().CurrentLanguage = std::move(file);
        return true;
    } catch (const std::exception& failure) {
        ShowLoggedMessage(std::string("Unhandled error in ReadLanguageTxt(): ") + failure.what(),
                          platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
}

bool SaveLanguageTxt() {
    LanguageFile& file = BuildState().CurrentLanguage;
    if (file.FilePath.empty()) return false;
    // The record holds only what was read: lines another program added since would be dropped. The
    // file is looked at once the save holds its lock, so that a save of another program that lands
    // while this one waits is asked about too.
    std::string error;
    switch (SaveOverKnownFile(file.FilePath, BuildLanguageText(file), file.ReadStamp, true, &error)) {
    case CheckedSave::Written:
        return true;
    case CheckedSave::Changed:
    case CheckedSave::Refused:
        return false;
    case CheckedSave::Failed:
        break;
    }
    ShowLoggedMessage(GetUiText(kTextCannotUpdateFile, file.FilePath, error), platform::MsgButtons::Ok,
                      platform::MsgIcon::Error);
    return false;
}

bool ProcessLanguageLine(std::string& text, bool cutLabel) {
    return ProcessLanguageLine(text, cutLabel, BuildState().CurrentLanguage.FilePath, BuildReport());
}

} // namespace tavrel
