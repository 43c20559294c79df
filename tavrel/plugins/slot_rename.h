#pragma once
// Renaming a moveable object slot, as plug-in installations do: the slot's name changes in
// Wad Merger's TR4Objects.dat, in the "object_types" enumeration of the level-editor folder's
// objects.h and of Wad Merger's copy of it, and in the loaded ObjectsEnumTable.
//
// TR4Objects.dat, little-endian: a signed 32-bit count N, N names each as a 32-bit length and
// its bytes, then further data that is kept byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct Tr4ObjectNames {
    std::vector<std::string> Names;
    std::string Tail; // the bytes after the names
};

// Reads the names of TR4Objects.dat. False (with `error`) when the count is negative or a count
// or length runs past the end of the bytes.
bool ParseTr4ObjectNames(std::string_view bytes, Tr4ObjectNames& names, std::string& error);
// The file's bytes for `names`, followed by `tail`.
std::string MakeTr4ObjectNames(const std::vector<std::string>& names, std::string_view tail);

// A C identifier, the only name a slot is given: it becomes a word of objects.h and a name of
// TR4Objects.dat, so no name can add a value, a comment or a line to either.
bool IsCIdentifier(std::string_view name);
// The slot name an installation.log line records. Logs of earlier versions recorded the
// reader's member text, a written value included ("LARA=0", "X=-1"): the name is its
// identifier. False when the text is neither.
bool LoggedSlotName(std::string_view logged, std::string& name);

// Where the identifier of a slot's member stands in an objects.h text.
struct SlotIdentifier {
    size_t Offset = 0;
    size_t Length = 0;
};
// Finds the member as the reader of objects.h finds it: the first enumeration it names
// "object_types", its body up to the first "}", split at every ",", the blank pieces skipped,
// so that the member's number is the reader's slot number. False (with `why`) when the member
// cannot be found safely: no such enumeration or member, a comment or quoted constant that does
// not close inside its piece (a comma in it moves the reader's numbers) up to the slot's piece,
// or a slot's piece that is not "NAME" or "NAME = value" once its comments are taken out.
bool FindSlotIdentifier(std::string_view header, int32_t slot, SlotIdentifier& found, std::string& why);
// `header` with the identifier of the slot's member replaced by `newName`; every other byte is
// kept. False (with `why`) as FindSlotIdentifier, or when `newName` is no C identifier.
bool RenameSlotInHeader(std::string_view header, int32_t slot, std::string_view newName, std::string& renamed,
                        std::string& why);

// The files a slot rename writes: TR4Objects.dat and objects.h in Wad Merger's folder, and the
// level-editor folder's objects.h.
struct SlotNameFiles {
    std::string Names;
    std::string MergerHeader;
    std::string Header;
};
SlotNameFiles FindSlotNameFiles();

// How the level-editor folder's objects.h differs from the slot table Tavrel read from it (a file
// edited while Tavrel runs): "its member 3 reads ...". "" when they agree, or when the file or the
// table is missing, which a rename names itself.
std::string SlotTableChangedSinceRead();

// Gives the slot the new name everywhere: only the identifier of its member in each objects.h
// and its name in TR4Objects.dat change, every other byte stays. Every file is read and checked
// once the rename holds the lock of each (so that no other program's save of one lands unseen), before
// any is written, and the rename is refused where the files and the loaded table do not
// agree on the slot; all of them are written to temporary files first and replaced only when
// every one is written, and the table in memory changes after them. The closing member, which
// follows the last slot, has no name in TR4Objects.dat: that file then stays as it is.
// `oldName` gets the identifier the slot had; a slot that has the new name changes nothing.
// A failure is shown (critical, OK) and gives False. Files that are one file under two names (Wad
// Merger kept in the level-editor folder, one header a link of the other) are written once. Where a
// file is a link of the user's that leads to none of the others, the name is written into the file
// it leads to, and a box (information, OK) names that file.
bool RenameObjectSlot(int32_t slot, std::string_view newName, std::string* oldName = nullptr);

// While one lives (a step of a plug-in's life that renames several slots), the renames show no box
// of their own: one box at its end names every slot the step renamed, and each file once. The
// outermost one alone shows it; `step` names the step there ("installation", "uninstall").
class SlotRenamesOfOneStep {
  public:
    explicit SlotRenamesOfOneStep(std::string_view step = {});
    ~SlotRenamesOfOneStep();
    SlotRenamesOfOneStep(const SlotRenamesOfOneStep&) = delete;
    SlotRenamesOfOneStep& operator=(const SlotRenamesOfOneStep&) = delete;

    // The step was taken back after its renames: its box says that they stand no more, and whether
    // every file came back as it was (`whole`) or the take-back's box names what did not.
    void TakenBack(bool whole);

  private:
    bool outermost_ = false;
    int exceptions_ = 0;
    std::string step_;
    bool takenBack_ = false;
    bool wholly_ = false;
};

} // namespace tavrel
