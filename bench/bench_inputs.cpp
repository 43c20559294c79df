// Writes the inputs of bench/compare-with-tools.sh: the same bytes on every run, from a fixed
// seed, so that the figures of two runs (or two machines) are comparable.
//
//   bench_inputs project   <folder>  a level-editor folder with 100 levels, 50 include files
//                                    and 5 languages of 5,000 strings (about 6 MB)
//   bench_inputs documents <folder>  mine.txt and other.txt: 100,000 CR LF lines each (about
//                                    4.4 MB), 100 scattered lines of mine.txt changed; and
//                                    mine-lf.txt and other-lf.txt, the same lines ended by LF
//   bench_inputs tree      <folder>  50,000 text files (.txt and .TXT) in nested folders
//                                    (about 200 MB); some hold the word "Quarrelwick"
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// A small generator of our own (xorshift64*): the numbers do not depend on the library.
class Numbers {
  public:
    // The seed must be nonzero: with a state of 0 every shift and xor in Next leaves it at 0, so
    // every number would be 0. All three seeds in this file are nonzero.
    explicit Numbers(uint64_t seed) : state_(seed) {}
    // Three xorshift steps stir the state. The returned value is the state times a fixed odd
    // constant, wrapping modulo 2^64 as unsigned arithmetic does. The same seed therefore always
    // gives the same sequence.
    uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ULL;
    }
    // 0 .. bound - 1
    int Below(int bound) { return static_cast<int>(Next() % static_cast<uint64_t>(bound)); }

  private:
    // The only state. Each call to Next or Below advances it once, so the order of draws decides
    // every later value.
    uint64_t state_;
};

// The 36 words from which every generated sentence is built. Adding, removing or reordering words
// changes every generated byte that follows.
constexpr std::string_view kWords[] = {
    "stone",  "door",   "lever",  "torch",  "water",   "bridge", "ladder", "rope",   "chamber",
    "statue", "golden", "silent", "broken", "ancient", "temple", "crate",  "switch", "flame",
    "shadow", "guard",  "pillar", "vault",  "harbour", "market", "tower",  "garden", "secret",
    "north",  "south",  "the",    "a",      "of",      "and",    "to",     "under",  "behind",
};
// None of kWords contains this word in any case, so a tree file can match it only where WriteTree
// inserts it.
constexpr std::string_view kNeedle = "Quarrelwick"; // never made from kWords

// Appends random words, separated by single spaces, until the line is at least minLength long. The
// longest word has 7 letters, so the line is shorter than minLength + 8. A minLength of 0 gives an
// empty string.
std::string Sentence(Numbers& numbers, int minLength) {
    std::string line;
    while (static_cast<int>(line.size()) < minLength) {
        if (!line.empty()) line += ' ';
        // One draw per word: how many numbers a sentence uses depends on the lengths of the words
        // drawn.
        line += kWords[numbers.Below(static_cast<int>(std::size(kWords)))];
    }
    return line;
}

// Opens in binary mode so that "\r\n" reaches the disk unchanged. Any existing file is truncated.
bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // False if the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

// ---- the project ----

constexpr int kLevels = 100;
constexpr int kIncludeFiles = 50;
constexpr int kLinesPerInclude = 1000;
constexpr int kLanguages = 5;
constexpr int kStringsPerLanguage = 5000;

bool WriteProject(const fs::path& trle) {
    // One generator feeds the include files and then the language files, in that order. A draw
    // added earlier would shift everything written after it.
    Numbers numbers(0x7A11E5ULL);
    fs::create_directories(trle / "script");
    fs::create_directories(trle / "data");
    // Only the two bytes "MZ".
    if (!WriteFile(trle / "tomb4.exe", "MZ")) return false;

    std::string script = "; generated level script\r\n"
                         "[PSXExtensions]\r\nLevel=\t.PSX\r\nCut=\t.CUT\r\nFMV=\t.FMV\r\n\r\n"
                         "[PCExtensions]\r\nLevel=\t.TR4\r\nCut=\t.TR4\r\nFMV=\t.BIK\r\n\r\n[Language]\r\n";
    // Each line names LANG<k>.TXT, the same names the language files are written under below.
    for (int k = 0; k < kLanguages; ++k)
        script += "File=\t" + std::to_string(k) + ",LANG" + std::to_string(k) + ".TXT\r\n";
    script += "\r\n[Options]\r\nLoadSave=\tENABLED\r\nTitle=\tENABLED\r\nPlayAnyLevel=\tENABLED\r\n\r\n"
              "[Title]\r\nLoadCamera=\t0,0,0,0,0,0,0\r\nLevel=\tDATA\\TITLE,101\r\n";
    // Level n includes inc(n % 50), so levels 7 and 57 share inc7.txt. Each of the 50 include
    // files serves two of the 100 levels.
    for (int level = 0; level < kLevels; ++level) {
        script += "\r\n[Level]\r\nName=\tLevel " + std::to_string(level) +
                  "\r\nHorizon=\tENABLED\r\nLoadCamera=\t0,0,0,0,0,0,0\r\nLevel=\tDATA\\L" +
                  std::to_string(level) + ",101\r\n#INCLUDE \"inc" + std::to_string(level % kIncludeFiles) +
                  ".txt\"\r\n";
    }
    if (!WriteFile(trle / "script" / "script.txt", script)) return false;

    // Commands that a level section may repeat, with the long comments people write.
    for (int file = 0; file < kIncludeFiles; ++file) {
        std::string text = "; commands shared by two levels\r\n";
        for (int line = 0; line < kLinesPerInclude; ++line) {
            // The four line kinds rotate, giving 250 lines of each kind per file.
            switch (line % 4) {
            case 0:
                text += "Footprint=\t" + std::to_string(numbers.Below(200)) + ", " +
                        std::to_string(numbers.Below(5)) + "\t; " + Sentence(numbers, 96) + "\r\n";
                break;
            case 1:
                // The first number is the line index itself, not a random draw.
                text += "StartSound=\t" + std::to_string(line) + ", " + std::to_string(numbers.Below(370)) +
                        "\t; " + Sentence(numbers, 96) + "\r\n";
                break;
            case 2:
                text += "Particle=\t" + std::to_string(numbers.Below(500)) + ", " +
                        std::to_string(numbers.Below(500)) + ", 3, $10\t; " + Sentence(numbers, 86) + "\r\n";
                break;
            default:
                text += "; " + Sentence(numbers, 110) + "\r\n";
            }
        }
        if (!WriteFile(trle / "script" / ("inc" + std::to_string(file) + ".txt"), text)) return false;
    }

    for (int k = 0; k < kLanguages; ++k) {
        std::string text = "[Strings]\r\n";
        for (int i = 0; i < kStringsPerLanguage; ++i) {
            // Strings 0–3999 fall under [Strings], 4000–4499 under [PSXStrings] and 4500–4999
            // under [PCStrings]. Strings below 100 read "Level i", matching the level names. The
            // others are a word and i % 100, e.g. i = 250 gives "<word> 50".
            if (i == 4000) text += "[PSXStrings]\r\n";
            if (i == 4500) text += "[PCStrings]\r\n";
            // Short strings: a section of a language .dat holds at most 65,535 bytes.
            text += (i < kLevels ? "Level " + std::to_string(i)
                                 : std::string(kWords[numbers.Below(static_cast<int>(std::size(kWords)))]) +
                                       " " + std::to_string(i % 100)) +
                    "\r\n";
        }
        text += "[ExtraQV]\r\n0: The door opens\r\n1: A second extra string\r\n";
        if (!WriteFile(trle / "script" / ("LANG" + std::to_string(k) + ".TXT"), text)) return false;
    }
    return true;
}

// ---- the two documents ----

constexpr int kDocumentLines = 100'000;
constexpr int kChangedLines = 100;

bool WriteDocuments(const fs::path& folder) {
    // Each line draws its words once, and that one text goes into all four documents.
    Numbers numbers(0xD1FFULL);
    fs::create_directories(folder);
    std::string mine;
    std::string other;
    std::string mineLf;
    std::string otherLf;
    // An estimate of about 46 bytes per line (number, space, a sentence of 34 or more, CR LF). The
    // strings still grow if lines run longer.
    mine.reserve(kDocumentLines * 46);
    other.reserve(kDocumentLines * 46);
    mineLf.reserve(kDocumentLines * 45);
    otherLf.reserve(kDocumentLines * 45);
    // 100,000 / 100 = 1,000 lines per block.
    const int spacing = kDocumentLines / kChangedLines;
    for (int i = 0; i < kDocumentLines; ++i) {
        // The leading line number keeps every line distinct.
        const std::string line = std::to_string(i) + " " + Sentence(numbers, 34);
        other += line + "\r\n";
        otherLf += line + "\n";
        // One line in each thousand, at a place of its own within the thousand.
        if (i % spacing == (i / spacing * 379) % spacing) {
            mine += line + " changed\r\n";
            mineLf += line + " changed\n";
        } else {
            mine += line + "\r\n";
            mineLf += line + "\n";
        }
    }
    // && stops at the first failed write, so the files after it are not written.
    return WriteFile(folder / "mine.txt", mine) && WriteFile(folder / "other.txt", other) &&
           WriteFile(folder / "mine-lf.txt", mineLf) && WriteFile(folder / "other-lf.txt", otherLf);
}

// ---- the folder tree ----

constexpr int kTopFolders = 10;
constexpr int kMiddleFolders = 10;
constexpr int kLeafFolders = 5;
constexpr int kFilesPerLeaf = 100; // 10 * 10 * 5 * 100 = 50,000 files
// Each file's target size is 2000 plus a draw from 0 to 3999, i.e. 2000 to 5999 bytes, about 4000
// on average.
constexpr int kAverageFileBytes = 4000;

bool WriteTree(const fs::path& root) {
    Numbers numbers(0x7EE5ULL);
    std::string text;
    // Counts across all folders, unlike f, so the upper-case extension goes to every third file of
    // the whole tree.
    int fileNumber = 0;
    for (int top = 0; top < kTopFolders; ++top) {
        for (int middle = 0; middle < kMiddleFolders; ++middle) {
            for (int leaf = 0; leaf < kLeafFolders; ++leaf) {
                const fs::path folder = root / ("area" + std::to_string(top)) /
                                        ("room" + std::to_string(middle)) / ("notes" + std::to_string(leaf));
                fs::create_directories(folder);
                for (int f = 0; f < kFilesPerLeaf; ++f, ++fileNumber) {
                    // Sentences are added until this target is reached, so a file can overshoot it
                    // by up to one line.
                    const int bytes = kAverageFileBytes / 2 + numbers.Below(kAverageFileBytes);
                    text.clear();
                    while (static_cast<int>(text.size()) < bytes) text += Sentence(numbers, 60) + "\r\n";
                    // About one file in fifty holds the word, anywhere, in any case.
                    if (numbers.Below(50) == 0) {
                        // at is the first space at or after a random offset below bytes, and that
                        // offset lies inside the text. Inserting after that space makes the needle
                        // start a word. If no space follows, the needle goes at the very end.
                        const size_t at = text.find(' ', static_cast<size_t>(numbers.Below(bytes)));
                        std::string word(kNeedle);
                        // Half the inserted words are made all upper-case by subtracting 32 from
                        // each ASCII lowercase letter. The others keep the mixed case of kNeedle.
                        if (numbers.Below(2) == 0)
                            for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
                        text.insert(at == std::string::npos ? text.size() : at + 1, word + " ");
                    }
                    const char* extension = fileNumber % 3 == 0 ? ".TXT" : ".txt";
                    // Names restart at page0 in each leaf folder, so the same name occurs in many
                    // folders.
                    if (!WriteFile(folder / ("page" + std::to_string(f) + extension), text)) return false;
                }
            }
        }
    }
    return true;
}

} // namespace

// Exit codes: 1 for wrong arguments or an unknown input kind, 2 when a generator reports a failed
// write, 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_inputs project|documents|tree <folder>\n");
        return 1;
    }
    const std::string_view what = argv[1];
    const fs::path folder = argv[2];
    bool written = false;
    if (what == "project")
        written = WriteProject(folder);
    else if (what == "documents")
        written = WriteDocuments(folder);
    else if (what == "tree")
        written = WriteTree(folder);
    else {
        std::fprintf(stderr, "unknown input: %s\n", argv[1]);
        return 1;
    }
    // Each generator returns false at its first failed write. Files written before that failure
    // stay in place.
    if (!written) {
        std::fprintf(stderr, "could not write the %s into %s\n", argv[1], argv[2]);
        return 2;
    }
    return 0;
}
