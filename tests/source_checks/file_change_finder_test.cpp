// The finder of file changes, on small sources: what it must find and what it must not.
#include "tests/support/file_change_finder.h"

#include <gtest/gtest.h>

namespace {

using sourcecheck::Effect;
using sourcecheck::FileChangeFinder;
using sourcecheck::Function;
using sourcecheck::Source;

// Whether the function `qualified` of `sources` changes files.
bool Changes(const std::vector<Source>& sources, const std::string& qualified) {
    // A new finder reads the given sources on each call. The function is looked up by its
    // qualified name, so a member must be named with its namespaces and class, as
    // "platform::FileSink::Later" is below.
    const FileChangeFinder finder(sources);
    // Only the first function with a matching qualified name is asked about. Any later one with
    // the same name is not looked at.
    for (const Function& f : finder.Functions())
        if (f.qualified == qualified) return finder.Has(f, Effect::ChangesFiles);
    // A name the finder does not list fails the test here. A misspelt name in a list expected to
    // change nothing therefore cannot pass quietly through the false returned after it.
    ADD_FAILURE() << qualified << " not found";
    return false;
}

// Each body is wrapped in a function Step taking p, in one file under tavrel/, so each answer
// turns only on how the text around the call is read. In R"x("); unlink(p); )x" the call is inside
// the raw string, so nothing changes. In int n = 1'000; unlink(p); the digit separator must not
// open a character literal that would hide the unlink. A backslash ending a line comment carries
// the comment onto the next line, hiding the unlink there.
TEST(FileChangeFinder, CommentsAndLiteralsHideNoCodeAndMakeNone) {
    struct Case {
        std::string body;
        bool changes;
    };
    // Besides literals, the cases check names. A member rename, the std::copy algorithm and an
    // ifstream change nothing. The std::filesystem::copy and an ofstream do.
    const std::vector<Case> cases = {
        {"// unlink(p);\n", false},
        {"/* unlink(p);\n rename(a, b); */ Keep(p);", false},
        {"Say(\"unlink(p)\");", false},
        {"Say(R\"x(\"); unlink(p); )x\");", false},
        {"const char quote = '\"'; Keep(p);", false},
        {"const char quote = '\"'; unlink(p);", true},
        {"int n = 1'000; unlink(p);", true},
        {"Say(\"a \\\" quote\"); unlink(p);", true},
        {"Say(R\"(a \" quote)\"); unlink(p);", true},
        {"// a comment \\\n unlink(p); still the comment\n Keep(p);", false},
        {"/* one */ unlink /* two */ ( /* three */ p);", true},
        {"::unlink\n(\np\n);", true},
        {"record.rename(a, b);", false},
        {"std::copy(a.begin(), a.end(), out);", false},
        {"std::filesystem::copy(a, b);", true},
        {"std::ifstream in(p);", false},
        {"std::ofstream out(p);", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Changes({{"tavrel/a.cpp", "void Step(const char* p) {\n" + c.body + "\n}\n"}}, "Step"),
                  c.changes)
            << c.body;
}

// Effects pass from platform/ up to kelbrin's callers through every way of reaching a function.
// Examples are a default argument, a macro, the function's address, a member call, a lambda called
// later, a call through a base reference reaching an override that unlinks, and an inherited
// member (Later calls Sink::Tidy).
TEST(FileChangeFinder, ChangesArePassedToEveryCaller) {
    const std::vector<Source> sources = {
        {"platform/files.h",
         "namespace platform {\nbool Gone(const char* p, int tries = 1);\nclass Store {\npublic:\n"
         "    void Put(const char* p) { ::truncate(p, 0); }\n    void Get(const char* p) const;\n};\n"
         "class Sink {\npublic:\n    virtual void Flush(const char* p) { Read(p); }\n"
         "    void Tidy(const char* p) { ::unlink(p); }\n};\n"
         "class FileSink final : public Sink {\npublic:\n    void Flush(const char* p) override { "
         "::unlink(p); }\n"
         "    void Later(const char* p) { Tidy(p); }\n};\n}\n"},
        {"platform/files.cpp",
         "namespace platform {\nnamespace {\nint Raw(const char* p) { return unlink(p); }\n}\n"
         "bool Gone(const char* p, int tries) { return Raw(p) == 0 || tries > 1; }\n"
         "void Store::Get(const char* p) const { Read(p); }\n}\n"},
        {"kelbrin/user.cpp", "#define ZAP(p) platform::Gone(p)\n"
                             "void ByName(const char* p) { platform::Gone(p); }\n"
                             "void ByDefault(const char* p) { Gone(p, 2); }\n"
                             "void ByMacro(const char* p) { ZAP(p); }\n"
                             "void ByPointer() { auto f = &platform::Gone; }\n"
                             "void ByValue() { Run(platform::Gone); }\n"
                             "void ByMember(platform::Store& s, const char* p) { s.Put(p); }\n"
                             "void ByOtherMember(platform::Store& s, const char* p) { s.Get(p); }\n"
                             "void ByLambda(const char* p) { auto l = [&] { Gone(p); }; l(); }\n"
                             "void ByOverride(platform::Sink& s, const char* p) { s.Flush(p); }\n"
                             "void TooManyArguments(const char* p) { Gone(p, 1, 2); }\n"
                             "void OwnName(const char* p) { bool Gone = false; Use(Gone); }\n"
                             "void KelbrinOnly(const char* p) { unlink(p); }\n"},
        {"sorvane/other.cpp", "void Local() { KelbrinOnly(\"x\"); }\n"},
    };
    // ByOverride changes files even though Sink::Flush only reads, because FileSink::Flush
    // unlinks. ByMember reaches truncate through Store::Put.
    for (const char* changes : {"ByName", "ByDefault", "ByMacro", "ByPointer", "ByValue", "ByMember",
                                "ByLambda", "ByOverride", "platform::FileSink::Later"})
        EXPECT_TRUE(Changes(sources, changes)) << changes;
    // A member that reads; an overload that cannot take the arguments; a local of the same name; a
    // function of another program.
    for (const char* none : {"ByOtherMember", "TooManyArguments", "OwnName", "Local"})
        EXPECT_FALSE(Changes(sources, none)) << none;
}

// Why lists the chain from the asked function to the primitive. Each step names the function
// called, then its source file and the line of the call: AppendLog is called on the text's third
// line and open on its second.
TEST(FileChangeFinder, WhyNamesTheChainAndQuietFunctionsPassNothingOn) {
    const std::vector<Source> sources = {
        {"tavrel/log.cpp",
         "namespace tavrel {\nvoid AppendLog(const char* p) { int fd = open(p, O_WRONLY | O_APPEND); }\n"
         "void Step(const char* p) { AppendLog(p); }\n}\n"}};
    const FileChangeFinder plain(sources);
    // A function the predicate picks keeps its own effect but passes none to its callers. Step
    // stays free of file changes while AppendLog still has them.
    const FileChangeFinder quiet(sources, [](const Function& f) { return f.name == "AppendLog"; });
    // at(0) throws if no function has the name, which gtest reports as a failure of the test.
    const Function* step = plain.Named("Step").at(0);
    EXPECT_EQ(plain.Why(*step, Effect::ChangesFiles),
              "tavrel::AppendLog (tavrel/log.cpp:3) -> open (tavrel/log.cpp:2)");
    EXPECT_FALSE(quiet.Has(*quiet.Named("Step").at(0), Effect::ChangesFiles));
    EXPECT_TRUE(quiet.Has(*quiet.Named("AppendLog").at(0), Effect::ChangesFiles));
    // Making a function quiet hides only its effect. Step's one use of AppendLog is still listed.
    EXPECT_EQ(quiet.UsesIn(*quiet.Named("Step").at(0)).size(), 1U); // the use is still seen
}

// A function held as a value (a std::function variable or member, or what a function returns to be
// set) does what every value given to it anywhere does; a value's captures are its setter's names.
TEST(FileChangeFinder, FunctionsHeldAsValuesDoWhatTheirValuesDo) {
    // Every assignment counts. drop is set to a lambda that truncates, aside to Erase, hooks::gone
    // to &Erase, and the reference Hook() returns to a lambda that unlinks. show is set to a
    // lambda calling main->Show, and that Show is not the empty global Show. Either way show
    // changes nothing.
    const std::vector<Source> sources = {
        {"shared/hooks.h", "namespace hooks {\nusing Remover = std::function<bool(const char*)>;\n"
                           "struct Table {\n    std::function<void(const char*)> drop;\n"
                           "    std::function<void()> show;\n    Remover aside;\n};\n"
                           "extern std::function<int(const char*)> gone;\n"
                           "std::function<int(const char*)>& Hook();\n}\n"},
        {"shared/hooks.cpp", "namespace hooks {\nstd::function<int(const char*)> gone;\n"
                             "std::function<int(const char*)>& Hook() {\n    static std::function<int(const "
                             "char*)> hook;\n    return hook;\n}\n}\n"},
        {"tavrel/set.cpp",
         "int Erase(const char* p) { return unlink(p); }\nvoid Show() {}\n"
         "void Set(hooks::Table& table, Window* main) {\n    table.drop = [](const char* p) { ::truncate(p, "
         "0); "
         "};\n    table.show = [main] { main->Show(); };\n    table.aside = Erase;\n"
         "    hooks::gone = &Erase;\n    hooks::Hook() = [](const char* p) { return unlink(p); };\n}\n"
         "int main() { return 0; }\n"},
        {"tavrel/use.cpp", "void Drop(hooks::Table& table) { table.drop(\"x\"); }\n"
                           "void ShowIt(hooks::Table& table) { table.show(); }\n"
                           "void Aside(hooks::Table& table) { table.aside(\"x\"); }\n"
                           "void Gone() { hooks::gone(\"x\"); }\nvoid Hooked() { hooks::Hook()(\"x\"); }\n"},
    };
    for (const char* changes : {"Drop", "Aside", "Gone", "Hooked"})
        EXPECT_TRUE(Changes(sources, changes)) << changes;
    // show's only value calls Show on the captured main. That Show is not taken to be the global
    // one, so ShowIt reaches no change.
    EXPECT_FALSE(Changes(sources, "ShowIt"));
}

// Starting a program is a separate effect from changing files. RunIt starts one through Spawn's
// posix_spawnp, and Qt through QProcess::startDetached.
TEST(FileChangeFinder, ProgramsStartedAreFoundApart) {
    const std::vector<Source> sources = {
        {"platform/process.cpp", "namespace platform {\nint Spawn(char** argv) { pid_t pid; return "
                                 "posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ); }\n}\n"},
        {"tavrel/run.cpp",
         "void RunIt(char** argv) { platform::Spawn(argv); }\nvoid Shell() { std::system(\"ls -l x\"); }\n"
         "void Qt() { QProcess::startDetached(QString()); }\n"
         "void Remove() { std::system(\"rm -f x\"); }\n"
         "void Move(const char* p) { execl(\"/bin/mv\", \"mv\", p, \"y\", nullptr); }\n"}};
    const FileChangeFinder finder(sources);
    // Every function here starts a program. Only Remove (an rm command) and Move (/bin/mv through
    // execl) also change files; the ls command in Shell does not.
    for (const char* name : {"RunIt", "Shell", "Qt", "Remove", "Move"}) {
        const Function* f = finder.Named(name).at(0);
        EXPECT_TRUE(finder.Has(*f, Effect::StartsPrograms)) << name;
        // A command that changes files, given as it is written, changes files too.
        EXPECT_EQ(finder.Has(*f, Effect::ChangesFiles),
                  std::string(name) == "Remove" || std::string(name) == "Move")
            << name;
    }
}

} // namespace
