/*
 * Picks the tests' font set from SUITE_FONT_SET and points fontconfig at that set's file; once Qt
 * runs, it checks that Qt sees exactly that set's families. UseTestFontSet stores the chosen set
 * in a function-local static, and CheckTestFontSet reads it, so UseTestFontSet must run first or
 * the check fails.
 */
#include "tests/support/font_set.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace testing_support {
namespace {

struct FontSet {
    const char* name;
    QStringList families;
};

// Each set's families are written in sorted order, because CheckTestFontSet sorts Qt's list and
// compares the two with ==.
const std::vector<FontSet>& FontSets() {
    static const std::vector<FontSet> sets = {
        {"installed", {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}},
        {"metric_compatible",
         {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Nimbus Mono PS", "Nimbus Sans"}},
    };
    return sets;
}

const FontSet*& ChosenSet() {
    static const FontSet* chosen = nullptr;
    return chosen;
}

} // namespace

bool UseTestFontSet(std::string& error) {
    const char* wanted = std::getenv("SUITE_FONT_SET");
    // An unset or empty variable picks "installed".
    const std::string name = wanted != nullptr && *wanted != '\0' ? wanted : "installed";
    const auto& sets = FontSets();
    const auto found =
        std::find_if(sets.begin(), sets.end(), [&](const FontSet& s) { return name == s.name; });
    if (found == sets.end()) {
        error = "SUITE_FONT_SET names no font set: " + name;
        return false;
    }
    // The pointer into the static vector stays valid for the rest of the program.
    ChosenSet() = &*found;
    const std::string folder = SUITE_FONT_FOLDER;
    // The folder also resolves the includes between the set files.
    ::setenv("FONTCONFIG_PATH", folder.c_str(), 1);
    ::setenv("FONTCONFIG_FILE", (folder + "/" + name + "_fonts.conf").c_str(), 1);
    ::unsetenv("FONTCONFIG_SYSROOT");
    return true;
}

bool CheckTestFontSet(std::string& error) {
    if (ChosenSet() == nullptr) {
        error = "no font set was chosen before the QApplication was made";
        return false;
    }
    QStringList seen = QFontDatabase::families();
    // Qt lists the generic families on top of those the files give.
    seen.removeIf([](const QString& family) {
        return family == "Sans Serif" || family == "Serif" || family == "Monospace";
    });
    seen.sort();
    if (seen == ChosenSet()->families) return true;
    error = std::string("the font set \"") + ChosenSet()->name +
            "\" did not load as written, or one of its fonts is not installed (scripts/install-deps.sh); "
            "the fonts seen: " +
            seen.join(", ").toStdString();
    return false;
}

} // namespace testing_support
