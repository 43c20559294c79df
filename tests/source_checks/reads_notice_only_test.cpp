// Every read of a user's file goes through the reads that name the old content a save cut short
// kept beside it (platform/atomic_file.h): ReadFileBytes, ReadFileStart, OpenToRead, OpenToReadIn,
// StreamToRead and what is built on them. The sources of the programs, shared/ and platform/ are read
// (tests/support/file_change_finder.h): a read of a file by its name anywhere else fails, unless it
// reads one of the programs' own files, named below.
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
using sourcecheck::Use;

const std::vector<std::string> kFolders = {"tavrel",  "kelbrin", "dunmoral", "pennick",
                                           "sorvane", "shared",  "platform"};

// The reads that name kept copies, and the save steps, which open the file they save for its lock.
bool InNoticingReads(const std::string& file) {
    return file.starts_with("platform/atomic_file.") || file.starts_with("platform/save_steps.");
}

// Reads of files that no save of the programs writes, or of the programs' own: no kept copy is ever
// beside them. Each entry fails once its function reads no file by name any more, so that it is
// taken out.
const std::vector<NamedFunction>& OwnReads() {
    static const std::vector<NamedFunction> list = {
        {"platform::SystemLauncher::OpenerErrors::LastLine",
         "the error output of the opener, in a temporary file of its own"},
        {"platform::IsRunnableFile", "the first bytes of a program that is to be run"},
        {"platform::ReadVersionBlock", "the version of a program"},
        {"platform::RarChecksums", "a package the user downloaded, never saved by the programs"},
        {"platform::ExtractArchive",
         "an archive the programs unpack (a plug-in package, an update, the first-run files), never saved by "
         "them"},
        {"platform::ListArchive", "the names in such an archive"},
        {"tavrel::HeadFrame", "a picture built into the program"},
        {"platform::ReadNativeFile", "the registry of the Windows layer's prefix"},
    };
    return list;
}

sourcecheck::UsesBeside ReadsBesideTheNoticingReads(const FileChangeFinder& finder) {
    std::set<std::string> allowed;
    for (const NamedFunction& entry : OwnReads()) allowed.insert(entry.function);
    return sourcecheck::FindUsesBeside(finder, Effect::ReadsFiles, InNoticingReads, allowed);
}

FileChangeFinder ReadsOf(const std::string& root) {
    return FileChangeFinder(sourcecheck::ReadSources(root, kFolders), {}, true);
}

TEST(ReadsNoticeOnly, NoProgramReadsAFileBesideTheNoticingReads) {
    const FileChangeFinder finder = ReadsOf(SUITE_SOURCE_DIR);
    const auto faults = ReadsBesideTheNoticingReads(finder);
    std::string listed;
    for (const std::string& fault : faults.found) listed += "\n  " + fault;
    EXPECT_TRUE(faults.found.empty()) << "these read files beside the reads of platform/atomic_file.h, which "
                                         "name what a save cut short kept:"
                                      << listed;
    for (const NamedFunction& entry : OwnReads())
        EXPECT_TRUE(faults.listed.contains(entry.function)) << entry.function << " reads no file any more";
    // The search reads the real sources: it sees the noticing read's own open.
    const auto reads = finder.Named("OpenToRead");
    ASSERT_FALSE(reads.empty());
    EXPECT_TRUE(finder.Has(*reads.front(), Effect::ReadsFiles));
}

// Each shape of a read by a file's name, added to a program's sources, is found; a read through the
// noticing reads, of a folder, or of the program's own resources is not.
TEST(ReadsNoticeOnly, EveryShapeOfAReadBesideTheNoticingReadsIsFound) {
    struct Shape {
        std::string name;
        std::string body;           // of a function taking p
        std::string beforeFunction; // at file scope before it
    };
    const std::vector<Shape> shapes = {
        {"an open for reading", "const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);", ""},
        {"an open in a folder", "const int fd = ::openat(3, p.c_str(), O_RDONLY);", ""},
        {"an open with read flags elsewhere", "const int fd = open(p.c_str(), kFlags);",
         "constexpr int kFlags = O_RDONLY | O_NONBLOCK;\n"},
        {"a C stream for reading", "FILE* f = std::fopen(p.c_str(), \"rb\");", ""},
        {"an input stream", "std::ifstream in(p, std::ios::binary);", ""},
        {"an input stream made at once", "return std::ifstream(p).good();", ""},
        {"an input stream opened later", "std::ifstream in;\n    in.open(p);", ""},
        {"a Qt file opened for reading",
         "QFile file(QString::fromStdString(p));\n    file.open(QIODevice::ReadOnly);", ""},
        {"a picture loaded", "QImage image;\n    image.load(QString::fromStdString(p));", ""},
        {"a pixmap loaded", "QPixmap picture;\n    picture.load(QString::fromStdString(p));", ""},
        {"a picture made from a name", "QImage image(QString::fromStdString(p));", ""},
        {"a picture made from a name and a format", "QImage image(QString::fromStdString(p), \"PNG\");", ""},
        {"a picture reader of a name", "QImageReader reader(QString::fromStdString(p));", ""},
        {"a film", "QMovie movie(QString::fromStdString(p));", ""},
        {"a sound file read", "SF_INFO info{};\n    SNDFILE* sound = sf_open(p.c_str(), SFM_READ, &info);",
         ""},
        {"an archive read",
         "struct archive* a = archive_read_new();\n    archive_read_open_filename(a, p.c_str(), 10240);", ""},
        {"settings read from a file",
         "QSettings settings(QString::fromStdString(p), QSettings::IniFormat);\n"
         "    return settings.value(\"a\").toBool();",
         ""},
        {"an icon of a file", "QIcon icon(QString::fromStdString(p));", ""},
        {"an icon made at once", "button->setIcon(QIcon(QString::fromStdString(p)));", ""},
        {"an icon given a file", "QIcon icon;\n    icon.addFile(QString::fromStdString(p));", ""},
        {"an input stream held by a class", "",
         "class HeldInput {\n  public:\n    bool Start(const std::string& p) {\n        in_.open(p);\n"
         "        return in_.good();\n    }\n\n  private:\n    std::ifstream in_;\n};\n"},
        {"a Qt file held by a class", "",
         "class HeldReadFile {\n  public:\n    bool Start() { return file_.open(QIODevice::ReadOnly); }\n\n"
         "  private:\n    QFile file_;\n};\n"},
        {"a picture held by a class", "",
         "class HeldPicture {\n  public:\n    bool Start(const QString& name) { return picture_.load(name); "
         "}\n\n"
         "  private:\n    QPixmap picture_;\n};\n"},
    };
    const std::vector<std::string> programs = {"tavrel",  "kelbrin", "dunmoral",
                                               "pennick", "sorvane", "shared"};
    testing_support::TempDir temp;
    std::vector<std::string> files;
    for (size_t k = 0; k < shapes.size(); ++k) {
        const std::string file = programs[k % programs.size()] + "/shape_" + std::to_string(k) + ".cpp";
        temp.Write(file, "#include <string>\n\nnamespace shapes {\n\n" + shapes[k].beforeFunction +
                             "\nbool Shape" + std::to_string(k) + "(const std::string& p) {\n    " +
                             shapes[k].body + "\n    return true;\n}\n\n} // namespace shapes\n");
        files.push_back(file);
    }
    const std::vector<std::string> others = {
        "const int fd = platform::OpenToRead(p);",
        "std::ifstream in = platform::StreamToRead(p);",
        "const int folder = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);",
        "const int place = open(p.c_str(), O_PATH | O_CLOEXEC);",
        "label->setPixmap(QPixmap(\":/mesh/picture.png\"));",
        "QImage image(640, 480, QImage::Format_RGB32);",
        "QPixmap picture(16, 16);",
        "QBuffer buffer(&bytes);\n    buffer.open(QIODevice::ReadOnly);\n    QImageReader reader(&buffer);",
        "QIcon icon(\":/icons/open.png\");",
        "const QIcon icon = QIcon::fromTheme(\"document-open\");",
        "QPixmap picture(16, 16);\n    QIcon icon(picture);",
        "button->setIcon(QIcon(QPixmap(16, 16)));",
    };
    for (size_t k = 0; k < others.size(); ++k)
        temp.Write("sorvane/other_" + std::to_string(k) + ".cpp",
                   "void Other" + std::to_string(k) + "(const std::string& p, QByteArray& bytes) {\n    " +
                       others[k] + "\n}\n");
    const auto faults = ReadsBesideTheNoticingReads(ReadsOf(temp.Path()));
    for (size_t k = 0; k < shapes.size(); ++k)
        EXPECT_TRUE(std::any_of(faults.found.begin(), faults.found.end(), [&](const std::string& fault) {
            return fault.starts_with(files[k] + ":");
        })) << shapes[k].name;
    for (const std::string& fault : faults.found)
        EXPECT_EQ(fault.find("/other_"), std::string::npos) << fault;
}

} // namespace
