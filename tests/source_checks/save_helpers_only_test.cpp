// Every change the five programs make to a file goes through the save helpers, which keep the save
// rule, or is one of their own work files. The sources of the programs, shared/ and platform/ are
// read (tests/support/file_change_finder.h): a use of a file-changing primitive anywhere else fails,
// and so does a use of the helpers' own steps (platform::detail) beside them, so no list of the
// project's file-changing functions has to be kept. Starting a program is not
// counted: the programs start the engine's tools, the user's editor and browser and the plug-ins'
// programs, whose writes are their own; the plug-in steps, which must not, have their own check.
#include "tests/support/file_change_finder.h"
#include "tests/support/own_work_files.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using sourcecheck::Effect;
using sourcecheck::FileChangeFinder;
using sourcecheck::Function;
using sourcecheck::NamedFunction;
using sourcecheck::Source;
using sourcecheck::Use;

const std::vector<std::string> kFolders = {"tavrel",  "kelbrin", "dunmoral", "pennick",
                                           "sorvane", "shared",  "platform"};

// The save helpers: the files whose functions change a user's file by the save rule.
bool InSaveHelpers(const std::string& file) {
    static const std::vector<std::string> helpers = {
        "platform/atomic_file.",    // saves, copies and moves through a file beside the target
        "platform/save_steps.",     // the steps they change the file system by, and the kept copies' names
        "platform/in_place_patch.", // values changed inside a file, which is then saved whole
    };
    return std::any_of(helpers.begin(), helpers.end(),
                       [&](const std::string& h) { return file.starts_with(h); });
}

// Changes beside the helpers that a cut cannot leave half made: each is one step of the file
// system (a name removed, a link renamed into place, a mode or time set) or a plug-in's own record
// written over its old lines. Each entry fails once its function changes files no more, so that it is
// taken out.
const std::vector<NamedFunction>& ChangesInOneStep() {
    static const std::vector<NamedFunction> list = {
        {"RemoveFile", "removes one name with unlink: cut short, the name is there or gone whole; a file's "
                       "mode is never changed to remove it"},
        {"RemoveFolder", "removes an emptied folder, giving a read-only one its write right first"},
        {"tavrel::PutBackLink", "puts a link of the user's back through a temporary link renamed into place"},
        {"tavrel::StillHolds", "gives a file that holds a kept copy's bytes that copy's mode and time"},
        {"tavrel::MarkLogUndone",
         "marks a plug-in's own installation log undone, over its old lines, which a failure puts back"},
        {"tavrel::ScrambleImageFile",
         "removes the source picture with the save helpers' unlink step once its scrambled copy is whole "
         "in the target"},
        {"tavrel::RenameInFolder",
         "gives a track its long name with the save helpers' rename step that never replaces a file"},
        {"tavrel::ChangeJournal::PutBack",
         "puts a link of the user's that the plug-in door moved aside back at its name, with the save "
         "helpers' rename step that never replaces a file"},
        {"tavrel::ChangeJournal::KeepLasting",
         "moves a link of the user's, by its own name, to where the plug-in door keeps what it could not put "
         "back, with the save helpers' rename step that never replaces a file"},
    };
    return list;
}

sourcecheck::UsesBeside ChangesBesideTheHelpers(const FileChangeFinder& finder) {
    std::set<std::string> allowed;
    for (const auto* list : {&sourcecheck::OwnWorkFileWriters(), &ChangesInOneStep()})
        for (const NamedFunction& entry : *list) allowed.insert(entry.function);
    // The helpers' own steps (platform::detail) change files only as a part of a helper's save.
    return sourcecheck::FindUsesBeside(
        finder, Effect::ChangesFiles, InSaveHelpers, allowed,
        [](const Function& f) { return f.qualified.starts_with("platform::detail::"); });
}

TEST(SaveHelpersOnly, NoProgramChangesAFileBesideTheSaveHelpers) {
    const FileChangeFinder finder(sourcecheck::ReadSources(SUITE_SOURCE_DIR, kFolders));
    const auto faults = ChangesBesideTheHelpers(finder);
    std::string listed;
    for (const std::string& fault : faults.found) listed += "\n  " + fault;
    EXPECT_TRUE(faults.found.empty())
        << "these change files beside the save helpers (platform/atomic_file.h):" << listed;
    for (const auto* list : {&sourcecheck::OwnWorkFileWriters(), &ChangesInOneStep()})
        for (const NamedFunction& entry : *list)
            EXPECT_TRUE(faults.listed.contains(entry.function))
                << entry.function << " changes no file any more";
    // The search reads the real sources: it sees the helpers' own changes.
    const auto saves = finder.Named("WriteFileAtomic");
    ASSERT_FALSE(saves.empty());
    EXPECT_TRUE(finder.Has(*saves.front(), Effect::ChangesFiles));
}

// Each shape of a file change, added to a program's sources, is found.
TEST(SaveHelpersOnly, EveryShapeOfAChangeBesideTheHelpersIsFound) {
    struct Shape {
        std::string name;
        std::string body;           // of a function taking p and q
        std::string beforeFunction; // at file scope before it
        std::string header = "";    // a header of the same name beside it, where given
    };
    const std::vector<Shape> shapes = {
        {"an unlink", "unlink(p.c_str());", ""},
        {"a global unlink", "::unlink(p.c_str());", ""},
        {"a rename", "std::rename(p.c_str(), q.c_str());", ""},
        {"a rename with no replace", "renameat2(AT_FDCWD, p.c_str(), AT_FDCWD, q.c_str(), RENAME_NOREPLACE);",
         ""},
        {"a C remove", "std::remove(p.c_str());", ""},
        {"a filesystem remove", "std::filesystem::remove(p);", ""},
        {"a filesystem remove of a tree", "std::error_code ec;\n    std::filesystem::remove_all(p, ec);", ""},
        {"a filesystem copy by another name", "fs::copy_file(p, q);", "namespace fs = std::filesystem;\n"},
        {"a filesystem rename under a using", "rename(p, q);", "using namespace std::filesystem;\n"},
        {"a mode set", "std::filesystem::permissions(p, std::filesystem::perms::owner_all);", ""},
        {"a chmod", "chmod(p.c_str(), 0644);", ""},
        {"times set", "utimensat(AT_FDCWD, p.c_str(), nullptr, 0);", ""},
        {"a truncate", "truncate(p.c_str(), 0);", ""},
        {"a link", "link(p.c_str(), q.c_str());", ""},
        {"a symbolic link", "symlink(p.c_str(), q.c_str());", ""},
        {"a stream", "std::ofstream out(p, std::ios::binary);\n    out << q;", ""},
        {"a stream opened later", "std::fstream f;\n    f.open(p);", ""},
        {"a C stream for writing", "FILE* f = fopen(p.c_str(), \"ab\");", ""},
        {"a C stream with its mode elsewhere", "FILE* f = fopen(p.c_str(), mode);",
         "const char* mode = \"w\";\n"},
        {"an open for writing", "const int fd = open(p.c_str(), O_WRONLY | O_CREAT, 0644);", ""},
        {"an open with flags elsewhere", "const int fd = ::open(p.c_str(), kFlags);",
         "constexpr int kFlags = O_RDWR | O_CLOEXEC;\n"},
        {"a new temporary file", "char name[] = \"/tmp/xXXXXXX\";\n    mkstemp(name);", ""},
        {"a Qt rename", "QFile::rename(QString(), QString());", ""},
        {"a Qt file opened for writing",
         "QFile file(QString::fromStdString(p));\n    file.open(QIODevice::WriteOnly);", ""},
        {"a Qt save", "QSaveFile file(QString::fromStdString(p));", ""},
        {"a pointer to unlink", "int (*gone)(const char*) = &::unlink;\n    gone(p.c_str());", ""},
        {"unlink passed on", "std::function<int(const char*)> gone(unlink);", ""},
        {"a call over three lines", "unlink\n        (\n            p.c_str());", ""},
        {"a macro", "GONE(p);", "#define GONE(path) \\\n    ::unlink((path).c_str())\n"},
        {"a lambda", "auto gone = [&] { ::unlink(p.c_str()); };\n    gone();", ""},
        {"a member of a class", "",
         "struct Cleaner {\n    void Run(const std::string& p) { ::unlink(p.c_str()); }\n};\n"},
        {"a static initializer", "", "const int kGone = ::unlink(\"x\");\n"},
        {"a picture saved",
         "QImage image(16, 16, QImage::Format_RGB32);\n    image.save(QString::fromStdString(p));", ""},
        {"a pixmap saved", "QPixmap picture(16, 16);\n    picture.save(QString::fromStdString(p), \"PNG\");",
         ""},
        {"a picture made at once and saved",
         "QImage(16, 16, QImage::Format_RGB32).save(QString::fromStdString(p));", ""},
        {"a picture writer", "QImageWriter writer(QString::fromStdString(p));\n    writer.write(QImage());",
         ""},
        {"settings written to a file",
         "QSettings settings(QString::fromStdString(p), QSettings::IniFormat);\n    settings.setValue(\"a\", "
         "1);",
         ""},
        {"an output stream held by a class", "",
         "class HeldLog {\n  public:\n    void Start(const std::string& p) { out_.open(p); }\n\n  private:\n"
         "    std::ofstream out_;\n};\n"},
        {"an output stream held by a class of a header", "",
         "void HeaderLog::Start(const std::string& p) {\n    out_.open(p, std::ios::app);\n}\n",
         "class HeaderLog {\n  public:\n    void Start(const std::string& p);\n\n  private:\n"
         "    std::ofstream out_;\n};\n"},
        {"an output stream a class opens as it is made", "",
         "class MadeLog {\n  public:\n    explicit MadeLog(const std::string& p) : out_(p) {}\n\n  private:\n"
         "    std::ofstream out_;\n};\n"},
        {"a Qt file held by a class", "",
         "class HeldFile {\n  public:\n    bool Start(const QString& name) {\n        "
         "file_.setFileName(name);\n"
         "        return file_.open(QIODevice::WriteOnly);\n    }\n\n  private:\n    QFile file_;\n};\n"},
        {"a Qt file held by a class of a header", "",
         "bool HeaderFile::Start() {\n    return file_->open(QIODevice::Append);\n}\n",
         "class HeaderFile {\n  public:\n    bool Start();\n\n  private:\n    std::unique_ptr<QFile> "
         "file_;\n};\n"},
        {"a Qt file through a pointer",
         "QFile* file = new QFile(QString::fromStdString(p));\n    file->open(QIODevice::WriteOnly);", ""},
        {"a Qt file held by a smart pointer",
         "std::unique_ptr<QFile> file(new QFile(QString::fromStdString(p)));\n    "
         "file->open(QIODevice::WriteOnly);",
         ""},
        {"a Qt file made at once",
         "auto file = std::make_unique<QFile>(QString::fromStdString(p));\n    file->open(QFile::WriteOnly);",
         ""},
        {"a Qt file opened with its mode elsewhere",
         "QFile file(QString::fromStdString(p));\n    const QIODevice::OpenMode mode = ModeFor(q);\n"
         "    file.open(mode);",
         ""},
        {"rm run by the shell", "std::system((\"rm -f \" + p).c_str());", ""},
        {"rm run through a function that starts programs", "Start(\"rm\", p);",
         "int Start(const char* program, const std::string& p) {\n    return execlp(program, program, "
         "p.c_str(), "
         "nullptr);\n}\n"},
        {"mv run in place of the program", "execlp(\"mv\", \"mv\", p.c_str(), q.c_str(), nullptr);", ""},
        {"a sound file written",
         "SF_INFO info{};\n    SNDFILE* sound = sf_open(p.c_str(), SFM_WRITE, &info);", ""},
        {"a sound file opened with its mode elsewhere",
         "SF_INFO info{};\n    SNDFILE* sound = sf_open(p.c_str(), mode, &info);",
         "const int mode = Mode();\n"},
        {"an archive written",
         "struct archive* a = archive_write_new();\n    archive_write_open_filename(a, p.c_str());", ""},
        {"a copy between descriptors", "copy_file_range(3, nullptr, 4, nullptr, 100, 0);", ""},
        {"a hole punched", "fallocate(3, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, 100);", ""},
        {"a system call", "syscall(SYS_renameat2, AT_FDCWD, p.c_str(), AT_FDCWD, q.c_str(), 0);", ""},
        {"a global unlink returned", "const int gone = [&] { return ::unlink(p.c_str()); }();", ""},
        {"a step of the save helpers", "platform::detail::StepUnlink(platform::NativePath(p));", ""},
        {"a step of the save helpers under a using", "StepRename(p, q);",
         "using namespace platform::detail;\n"},
    };
    const std::vector<std::string> programs = {"tavrel",  "kelbrin", "dunmoral",
                                               "pennick", "sorvane", "shared"};
    testing_support::TempDir temp;
    std::vector<std::string> files;
    for (size_t k = 0; k < shapes.size(); ++k) {
        const std::string file = programs[k % programs.size()] + "/shape_" + std::to_string(k) + ".cpp";
        if (!shapes[k].header.empty())
            temp.Write(file.substr(0, file.size() - 4) + ".h", "#pragma once\n\nnamespace shapes {\n\n" +
                                                                   shapes[k].header +
                                                                   "\n} // namespace shapes\n");
        temp.Write(file, "#include <string>\n\nnamespace shapes {\n\n" + shapes[k].beforeFunction +
                             "\nvoid Shape" + std::to_string(k) +
                             "(const std::string& p, const std::string& q) {\n    " + shapes[k].body +
                             "\n}\n\n} // namespace shapes\n");
        files.push_back(file);
    }
    // The save helpers' own steps, which the programs call only through the helpers.
    for (const Source& helper : sourcecheck::ReadSources(SUITE_SOURCE_DIR, {"platform"}))
        if (helper.path.starts_with("platform/save_steps.")) temp.Write(helper.path, helper.text);
    // Reading only, which is no change.
    const std::vector<std::string> readings = {"std::ifstream in(p);",
                                               "FILE* f = fopen(p.c_str(), \"rb\");",
                                               "const int fd = open(p.c_str(), O_RDONLY);",
                                               "std::remove(list.begin(), list.end(), q);",
                                               "list.remove(q);",
                                               "bool unlink = true;\n    Use(unlink);",
                                               "QImage image(QString::fromStdString(p));\n    Show(image);",
                                               "QSettings settings(QString::fromStdString(p), "
                                               "QSettings::IniFormat);\n    Use(settings.value(\"a\"));",
                                               "QFile file(QString::fromStdString(p));\n"
                                               "    file.open(QIODevice::ReadOnly | QIODevice::Text);",
                                               "SF_INFO info{};\n    sf_open(p.c_str(), SFM_READ, &info);",
                                               "std::system(\"ls -l\");",
                                               "platform::WriteFileAtomic(p, q);"};
    for (size_t k = 0; k < readings.size(); ++k)
        temp.Write("sorvane/reading_" + std::to_string(k) + ".cpp",
                   "void Reading" + std::to_string(k) +
                       "(const std::string& p, const std::string& q) {\n    " + readings[k] + "\n}\n");
    const FileChangeFinder finder(sourcecheck::ReadSources(temp.Path(), kFolders));
    const auto faults = ChangesBesideTheHelpers(finder);
    for (size_t k = 0; k < shapes.size(); ++k)
        EXPECT_TRUE(std::any_of(faults.found.begin(), faults.found.end(), [&](const std::string& fault) {
            return fault.starts_with(files[k] + ":");
        })) << shapes[k].name;
    for (const std::string& fault : faults.found)
        EXPECT_EQ(fault.find("/reading_"), std::string::npos) << fault;
}

} // namespace
