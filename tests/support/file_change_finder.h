#pragma once
// Finds, by reading C++ sources, every place that changes a file or starts a program, and which of
// the project's own functions do so (directly or through other functions of the project). It is a
// lexer, not a compiler: comments and literals are set apart, lines are joined into tokens,
// function definitions (free, member, inline in a class, macros) are found with their bodies, and
// each use of a name in a body is resolved by name against the definitions the file's program can
// see. A function is file-changing when its body uses a file-changing primitive or another
// file-changing function of the project; it starts programs likewise. Taking a function's address,
// or passing it as a value, counts as calling it. A function held as a value (a std::function
// variable or member, or what a function returns to be set, `Hook() = ...`) does what every value
// given to it anywhere does, whichever program gives it.
//
// The primitives are a small fixed set of the C library, POSIX, std::filesystem, the file streams,
// libsndfile, libarchive and Qt: everything that deletes, renames, copies, links, truncates, writes
// by path, punches or copies between descriptors, or changes a file's mode, owner or times; a system
// call not named as one that touches no file; and a program started with a command that changes
// files (rm, mv...) written as it is. Objects of files (Qt's files, folders, pictures, settings and
// icons, the file streams) are followed as variables, members of the function's class (declared in
// any file), objects on the heap and objects made and used at once. Where a call's mode is not
// written (a variable, a value from elsewhere), it counts as writing. Three kinds are not among them,
// on purpose: making or removing an empty folder (no bytes are lost, nothing is replaced); writes to a
// descriptor (write, pwrite, sendfile: the open that gave a descriptor for writing is the change, and
// the rest also write pipes); and an open that asks for reading only.
//
// Asked to, it also finds the reads of a file by its name (ReadsFiles): an open for reading only
// (folders apart), a C stream opened for reading, an input file stream given a name, a sound file or
// archive opened by name for reading, settings, and a Qt file, picture, picture reader, film or icon
// given a file's name.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sourcecheck {

struct Source {
    std::string path; // relative to the tree's root, with '/'; its first folder names its program
    std::string text;
};

// The sources under `root` in `folders` (relative, e.g. "tavrel/plugins"): .cpp, .c and .h files.
std::vector<Source> ReadSources(const std::string& root, const std::vector<std::string>& folders);

enum class Effect { ChangesFiles, StartsPrograms, ReadsFiles };

struct Function {
    std::string name;      // the last part of its name
    std::string qualified; // with the classes and namespaces it is defined in, as far as written
    std::string file;
    int line = 0;
    bool member = false; // of a class
    bool macro = false;
};

// One use, in a function's body, of a primitive or of a project function with an effect.
struct Use {
    const Function* user = nullptr;
    int line = 0;
    std::string what;               // the primitive as written, or the used function's name
    const Function* used = nullptr; // the project function used; nullptr for a primitive
    std::set<Effect> effects;       // what the primitive or the used function does
};

class FileChangeFinder {
  public:
    // What the functions for which `quiet` holds do (those that change only the programs' own work
    // files, or a door the caller checks apart) is not passed on to the functions that call them.
    // With `reads`, the reads of files are found too.
    explicit FileChangeFinder(const std::vector<Source>& sources,
                              const std::function<bool(const Function&)>& quiet = {}, bool reads = false);

    const std::vector<Function>& Functions() const { return functions_; }
    bool Has(const Function& function, Effect effect) const;
    // Every use with an effect in the body of `function`; also of quiet functions, with what they
    // do themselves.
    std::vector<Use> UsesIn(const Function& function) const;
    // Why `function` has `effect`: a chain of calls down to the primitive, with files and lines.
    std::string Why(const Function& function, Effect effect) const;
    // Every project function `function` uses, with an effect or not.
    std::vector<const Function*> Callees(const Function& function) const;
    // Whether `from` uses, directly or through others, a function for which `target` holds.
    bool Reaches(const Function& from, const std::function<bool(const Function&)>& target) const;
    // The functions named `name` (last part).
    std::vector<const Function*> Named(const std::string& name) const;

  private:
    std::vector<Function> functions_;
    std::vector<std::vector<Use>> uses_; // by function, direct uses (primitives and candidates)
    std::vector<std::vector<const Function*>> callees_;
    std::vector<std::map<Effect, std::string>> why_;
};

// A use written as "file:line: function: what (why)" for a failing check's message.
std::string Describe(const FileChangeFinder& finder, const Use& use);

// What a check found beside the files it lets do `effect`.
struct UsesBeside {
    std::vector<std::string> found; // each described
    std::set<std::string> listed;   // the `allowed` functions that had such a use
};
// Every direct use with `effect` in a function outside the files for which `inside` holds, other
// than in the functions `allowed` names (qualified). A use of a function of those files for which
// `inner` holds (their own steps, which only they may use) counts as a direct use.
UsesBeside FindUsesBeside(const FileChangeFinder& finder, Effect effect,
                          const std::function<bool(const std::string& file)>& inside,
                          const std::set<std::string>& allowed,
                          const std::function<bool(const Function&)>& inner = {});

} // namespace sourcecheck
