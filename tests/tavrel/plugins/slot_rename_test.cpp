/*
 * Tests the renaming of object slots in the level editor's `objects.h`, in the merger folder's
 * copy and in `TR4Objects.dat`. Renames come either from `OBJ_RENAME#slot#name` lines in an
 * installed package or from `RenameObjectSlot` directly. An install logs each rename with its old
 * and new identifier, and the uninstall restores every byte. The fixture's `Prepare` writes the
 * three files and reads the header into the slot table that `Slots()` returns; `Package` builds
 * the package, and `Errors` keeps only error boxes. The tests cover: header layouts, refusals that
 * change nothing, another program's save landing mid-rename, symbolic and hard links, and the
 * finder and logged-name parsers.
 */
#include "tavrel/plugins/slot_rename.h"

#include "platform/save_steps.h"
#include "shared/path_text.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugin_uninstall.h"
#include "tests/support/other_program_save.h"
#include "tests/tavrel/plugins/plugin_fixture.h"

#include <chrono>
#include <functional>
#include <gmock/gmock.h>
#include <map>

using namespace tavrel;
using namespace plugin_testing;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A header as users write them: LF, tabs, a comment line, a value, blanks before the ";" and
// another enumeration after.
const std::string kExample = "enum object_types {\n"
                             "\tLARA = 0,\n"
                             "\tPISTOLS_ANIM,\n"
                             "\t// weapons of the player\n"
                             "\tUZI_ANIM,\n"
                             "\tBADDY_1,\n"
                             "\tBADDY_2,\n"
                             "\tNUMBER_OBJECTS\n"
                             "} ;\n"
                             "\n"
                             "enum static_types {\n"
                             "\tPLANT0,\n"
                             "\tPLANT1,\n"
                             "\tNUMBER_STATIC_OBJECTS\n"
                             "};\n";

// The renames of the package and what each gives the header.
const std::string kRenames = "OBJ_RENAME#0#HERO\r\nOBJ_RENAME#2#UZI\r\nOBJ_RENAME#3#BIG_BADDY\r\n";
// Slot numbers count `enum` members, not lines: in `kExample`, 0 is `LARA`, 1 `PISTOLS_ANIM`, 2
// `UZI_ANIM` (the comment line is no member) and 3 `BADDY_1`. This matches the slots in
// `kRenames`.
const std::vector<std::pair<std::string, std::string>> kRenamed = {
    {"LARA", "HERO"}, {"UZI_ANIM", "UZI"}, {"BADDY_1", "BIG_BADDY"}};

// `text` with each old name, which it holds once, replaced by the new one.
std::string WithNames(std::string text, const std::vector<std::pair<std::string, std::string>>& renames) {
    // Each old name must occur exactly once; otherwise the replacement could hit the wrong place.
    // Failures use `EXPECT`, so the other pairs are still applied. Pairs apply in order to the
    // text already changed.
    for (const auto& [from, to] : renames) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // Searches again just past the first hit, so a second occurrence is caught even when it
        // overlaps nothing.
        EXPECT_EQ(text.find(from, at + from.size()), std::string::npos) << from << " stands twice";
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

class SlotRename : public PluginFixture {
  protected:
    // The slot files as given, the table read from the level editor's header, no plug-in.
    void Prepare(const std::string& header, const std::string& mergerHeader, const std::string& names) {
        // Removing the program folder and clearing the records gives every loop pass a state with
        // no installed plug-in and no old log.
        std::filesystem::remove_all(dir / "program");
        dir.MakeFolder("program");
        State().Plugins.Table.Records.clear();
        dir.Write("trle/objects.h", header);
        dir.Write("merger/objects.h", mergerHeader);
        dir.Write("merger/TR4Objects.dat", names);
        // Builds the slot table from the level editor's header alone. The other two files are only
        // written here, to be checked or renamed later.
        ReadObjectsH(dir / "trle/objects.h");
    }

    std::string Package(const std::string& actions) {
        // Drops the previous pass's package, so no file from an earlier `.btn` is left behind.
        std::filesystem::remove_all(dir / "package");
        return PluginFixture::Package("package",
                                      {{"plugin_x.dll", "dll"}, {"plugin_x.btn", "NAME#x\r\n" + actions}});
    }

    // Keeps only boxes with the error icon; informational boxes, such as the link notes, are left
    // out.
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (const platform::FakeUi::Shown& shown : ui.shown)
            if (shown.icon == platform::MsgIcon::Error) errors.push_back(shown.text);
        return errors;
    }
};

TEST_F(SlotRename, AnInstallChangesOnlyTheNamesAndItsUninstallGivesBackEveryByte) {
    struct Layout {
        std::string what;
        std::string header;
        std::string mergerHeader; // "" for the same as the level editor's
    };
    const std::vector<Layout> layouts = {
        {"LF, tabs, a comment line, \"} ;\", another enumeration after", kExample, ""},
        {"CR LF with blanks and comments beside the members",
         "// objects\r\nenum  object_types  {\r\n    LARA = 0 ,\r\n    PISTOLS_ANIM ,\r\n\r\n"
         "    UZI_ANIM , // after the pistols\r\n    BADDY_1 /* the first */ ,\r\n    BADDY_2 ,\r\n"
         "    NUMBER_OBJECTS \r\n  }  ;\r\n",
         ""},
        {"all on one line",
         "enum object_types { LARA, PISTOLS_ANIM, UZI_ANIM, BADDY_1, BADDY_2, NUMBER_OBJECTS }; enum "
         "static_types { PLANT0 };",
         ""},
        {"a trailing comma",
         "enum object_types "
         "{\n\tLARA,\n\tPISTOLS_ANIM,\n\tUZI_ANIM,\n\tBADDY_1,\n\tBADDY_2,\n\tNUMBER_OBJECTS,\n};\n",
         ""},
        {"a value on every member",
         "enum object_types {\n  LARA = 0,\n  PISTOLS_ANIM = 1,\n  UZI_ANIM = 2,\n  BADDY_1 = 3,\n  BADDY_2 "
         "= 4,\n"
         "  NUMBER_OBJECTS = 5\n};\n",
         ""},
        {"Wad Merger's copy in another layout", kExample, ObjectsH(kSlots)},
    };
    const std::string names = MakeTr4ObjectNames(kSlots, "TAIL");
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // An empty `mergerHeader` means the merger folder gets a byte copy of the level editor's
        // header.
        const std::string mergerHeader = layout.mergerHeader.empty() ? layout.header : layout.mergerHeader;
        Prepare(layout.header, mergerHeader, names);
        const std::vector<std::string> table = Slots();
        ui.shown.clear();

        // Skipping to the next layout avoids a row of follow-on failures against files that were
        // never renamed.
        if (!InstallPluginFiles(Package(kRenames)).Installed) {
            ADD_FAILURE() << "not installed: " << testing::PrintToString(Errors());
            continue;
        }
        // `WithNames` swaps only the identifiers. Blanks, comments, values, line endings and the
        // other `enum` must therefore come back byte for byte.
        EXPECT_EQ(dir.Read("trle/objects.h"), WithNames(layout.header, kRenamed));
        EXPECT_EQ(dir.Read("merger/objects.h"), WithNames(mergerHeader, kRenamed));
        EXPECT_EQ(dir.Read("merger/TR4Objects.dat"),
                  MakeTr4ObjectNames({"HERO", "PISTOLS_ANIM", "UZI", "BIG_BADDY", "BADDY_2"}, "TAIL"));
        // The log names the identifiers, never a value or a comment.
        EXPECT_EQ(WithoutFolderFiles(dir.Read("program/plugin_x/installation.log")),
                  "TRLE#" + trle +
                      "\r\nOBJ_RENAME#0#LARA#HERO\r\nOBJ_RENAME#2#UZI_ANIM#UZI\r\nOBJ_RENAME#3#BADDY_1#BIG_"
                      "BADDY\r\n");
        // The table is what the reader makes of the new header.
        const std::vector<std::string> renamed = Slots();
        // The in-memory table changed, and a fresh read of the new header gives the same table.
        // The install therefore updated it consistently.
        EXPECT_NE(renamed, table);
        ReadObjectsH(dir / "trle/objects.h");
        EXPECT_EQ(Slots(), renamed);

        std::vector<FileNotDeleted> left;
        // `&&` runs `RemovePluginFiles` only when the plug-in's record loaded.
        EXPECT_TRUE(LoadPluginRecord("plugin_x") && RemovePluginFiles("plugin_x", left));
        // The uninstall restores the exact original bytes in all three files and returns the table
        // to its first state.
        EXPECT_EQ(dir.Read("trle/objects.h"), layout.header);
        EXPECT_EQ(dir.Read("merger/objects.h"), mergerHeader);
        EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), names);
        EXPECT_EQ(Slots(), table);
        EXPECT_TRUE(Errors().empty()) << testing::PrintToString(Errors());
    }
}

TEST_F(SlotRename, WhereTheMemberCannotBeFoundSafelyTheRenameIsRefusedBeforeAnyChange) {
    const std::string names = MakeTr4ObjectNames(kSlots, "TAIL");
    // The level editor's header path is built from the fixture's `trle` folder, because the
    // message names the file by that path.
    const std::string header = trle + "/objects.h";
    const std::string merger = dir / "merger/objects.h";
    const std::string dat = dir / "merger/TR4Objects.dat";
    struct Case {
        std::string what;
        std::string header;
        std::string mergerHeader; // "" for the same as the level editor's
        std::string names;
        std::string editedLater; // written over the level editor's header after it was read
        std::vector<std::string> told;
    };
    std::string commaInComment = kExample;
    // `weapons of` is 10 characters, so this turns the comment into `weapons, of`. The comma sits
    // inside a comment before slot 3.
    commaInComment.replace(commaInComment.find("weapons of"), 10, "weapons, of");
    std::string noName = kExample;
    // Replaces the tab before `BADDY_1` with an `#ifdef` line and a tab. Slot 3's piece then
    // starts with a preprocessor line instead of a name.
    noName.replace(noName.find("\tBADDY_1"), 1, "#ifdef MORE_BADDIES\n\t");
    std::string inserted = kExample;
    // `EXTRA` inserted before `BADDY_1` moves slot 3 onto `EXTRA`. This text is written only after
    // the table was read, so table and file disagree.
    inserted.replace(inserted.find("\tBADDY_1"), 1, "\tEXTRA,\n\t");
    std::vector<std::string> otherNames = kSlots;
    // Slot 3 gets another name in the merger folder's files, while the level editor's header keeps
    // `BADDY_1`.
    otherNames[3] = "BADDY_ONE";
    const std::vector<Case> cases = {
        {"the file changed after the table was read",
         kExample,
         "",
         names,
         inserted,
         {header, "its member 3 reads \"EXTRA\" there", "A restart of Tavrel reads the file again"}},
        {"a comment holds a comma before the slot",
         commaInComment,
         "",
         names,
         "",
         {header, "a comment or a quoted text does not end before the comma"}},
        {"the slot's member is not a name",
         noName,
         "",
         names,
         "",
         {header, "is not a name or a name with a value"}},
        {"TR4Objects.dat names the slot otherwise",
         kExample,
         "",
         MakeTr4ObjectNames(otherNames, "TAIL"),
         "",
         {dat, "it names the slot \"BADDY_ONE\", and " + header + " names it \"BADDY_1\""}},
        {"TR4Objects.dat has no name for the slot",
         kExample,
         "",
         MakeTr4ObjectNames({"LARA", "PISTOLS_ANIM", "UZI_ANIM"}, "TAIL"),
         "",
         {dat, "it holds 3 slot names, none for this slot"}},
        {"Wad Merger's objects.h names the slot otherwise",
         kExample,
         ObjectsH(otherNames),
         names,
         "",
         {merger, "it names the slot \"BADDY_ONE\", and " + header + " names it \"BADDY_1\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.header, c.mergerHeader.empty() ? c.header : c.mergerHeader, c.names);
        // Written after `Prepare` read the header, so the table still holds the old layout.
        if (!c.editedLater.empty()) dir.Write("trle/objects.h", c.editedLater);
        const std::vector<std::string> table = Slots();
        const std::string package = Package("OBJ_RENAME#3#BIG_BADDY\r\n");
        // The snapshot is taken after the package exists, so any difference afterwards comes from
        // the refused install.
        const std::map<std::string, std::string> before = Snapshot();
        ui.shown.clear();

        EXPECT_FALSE(InstallPluginFiles(package).Installed);
        // A refusal changes no file at all, including the two files checked after the one that
        // disagrees.
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Slots(), table);
        // The refusal is shown as a critical message that names the file and what disagrees.
        const std::vector<std::string> errors = Errors();
        // Stops this case here rather than read `errors[0]` from an empty list.
        if (errors.empty()) {
            ADD_FAILURE() << "no critical message";
            continue;
        }
        // A file edited while Tavrel runs is found before the installation changes anything; the
        // rename itself refuses it too.
        const bool edited = !c.editedLater.empty();
        // An edited file is refused by the installation's own check before any change. Every other
        // case is refused by the rename, and that message names the file that disagrees.
        EXPECT_THAT(errors[0],
                    testing::StartsWith(edited ? "ERROR: " + header + " changed after Tavrel read it: "
                                               : "ERROR: cann't rename the slot 3 in " + c.told[0] + ": "));
        for (const std::string& part : c.told) EXPECT_THAT(errors[0], HasSubstr(part));
        if (!edited) continue;
        ui.shown.clear();
        // Called directly, the rename refuses the edited file too, and again leaves every file as
        // it was.
        EXPECT_FALSE(RenameObjectSlot(3, "BIG_BADDY"));
        EXPECT_THAT(Errors(),
                    ElementsAre(HasSubstr("the file changed after Tavrel read it, its member 3 reads "
                                          "\"EXTRA\"")));
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(SlotRename, ALogOfAnEarlierVersionWithTheMemberTextGivesBackTheIdentifier) {
    const std::string names = MakeTr4ObjectNames(kSlots, "TAIL");
    Prepare(kExample, kExample, names);
    ASSERT_TRUE(InstallPluginFiles(Package("OBJ_RENAME#0#HERO\r\n")).Installed);
    // Earlier versions recorded the member as the reader keeps it, its value included.
    dir.Write("program/plugin_x/installation.log", "OBJ_RENAME#0#LARA=0#HERO\r\n");
    ASSERT_TRUE(LoadPluginRecord("plugin_x"));
    std::vector<FileNotDeleted> left;
    EXPECT_TRUE(RemovePluginFiles("plugin_x", left));
    EXPECT_EQ(dir.Read("trle/objects.h"), kExample);
    EXPECT_EQ(dir.Read("merger/objects.h"), kExample);
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), names);
    // The reader keeps a member with its value, so the restored table holds `LARA=0`, not `LARA`.
    EXPECT_EQ(Slots()[0], "LARA=0");
}

TEST_F(SlotRename, ANameTheSlotHasAlreadyChangesAndRecordsNothing) {
    const std::string names = MakeTr4ObjectNames(kSlots, "TAIL");
    Prepare(kExample, kExample, names);
    // Both renames give a slot the name it already has. No file changes, and the log holds only
    // its `TRLE#` line.
    const std::string package = Package("OBJ_RENAME#0#LARA\r\nOBJ_RENAME#3#BADDY_1\r\n");
    const std::map<std::string, std::string> before = Snapshot();
    ASSERT_TRUE(InstallPluginFiles(package).Installed);
    std::map<std::string, std::string> after = Snapshot();
    for (const char* file : {"trle/objects.h", "merger/objects.h", "merger/TR4Objects.dat"})
        EXPECT_EQ(after[file], before.at(file)) << file;
    EXPECT_EQ(WithoutFolderFiles(dir.Read("program/plugin_x/installation.log")), "TRLE#" + trle + "\r\n");
}

TEST_F(SlotRename, AMissingWadMergerHeaderGetsTheRenamedOne) {
    Prepare(kExample, "", MakeTr4ObjectNames(kSlots, "TAIL"));
    // With the merger folder's header gone, the rename writes it as a byte copy of the renamed
    // level-editor header.
    std::filesystem::remove(dir / "merger/objects.h");
    EXPECT_TRUE(RenameObjectSlot(3, "BIG_BADDY"));
    EXPECT_EQ(dir.Read("trle/objects.h"), WithNames(kExample, {{"BADDY_1", "BIG_BADDY"}}));
    EXPECT_EQ(dir.Read("merger/objects.h"), dir.Read("trle/objects.h"));
}

// Another program saves one of the slot files as a rename begins: the rename waits for that save,
// then reads and checks the files as it left them. A change beside the slot's name stays beside the
// new name; a change of the slot's name makes the rename refuse. That save is never undone.
TEST_F(SlotRename, AnotherProgramsSaveThatLandsWhileTheRenameWaitsIsCheckedNotUndone) {
    const std::string names = MakeTr4ObjectNames(kSlots, "TAIL");
    // Applies the rename to whatever the other program saved in `TR4Objects.dat`: the parse keeps
    // that file's tail and changes only slot 3. The size check guards a list with fewer than four
    // names.
    const auto renamedDat = [](const std::string& bytes) {
        Tr4ObjectNames read;
        std::string why;
        EXPECT_TRUE(ParseTr4ObjectNames(bytes, read, why)) << why;
        if (read.Names.size() > 3) read.Names[3] = "BIG_BADDY";
        return MakeTr4ObjectNames(read.Names, read.Tail);
    };
    struct Case {
        std::string what;
        std::string file;   // the file the other program saves
        std::string theirs; // what it saves there
        bool renamed;
    };
    const std::vector<Case> cases = {
        {"a comment in Wad Merger's objects.h", "merger/objects.h", "// theirs\n" + kExample, true},
        {"a comment in the level editor's objects.h", "trle/objects.h", "// theirs\n" + kExample, true},
        {"another tail of TR4Objects.dat", "merger/TR4Objects.dat", MakeTr4ObjectNames(kSlots, "THEIRS"),
         true},
        {"another name of the slot in TR4Objects.dat", "merger/TR4Objects.dat",
         MakeTr4ObjectNames({"LARA", "PISTOLS_ANIM", "UZI_ANIM", "THEIR_BADDY", "BADDY_2"}, "TAIL"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(kExample, kExample, names);
        ui.shown.clear();
        {
            // As the comment above the test says, `other` holds the file as the rename begins.
            // `GoOnAfter` lets its save land after 200 ms, while `RenameObjectSlot` waits.
            testing_support::OtherProgramSave other(dir / c.file, c.theirs);
            ASSERT_TRUE(other.Holds());
            other.GoOnAfter(std::chrono::milliseconds(200));
            EXPECT_EQ(RenameObjectSlot(3, "BIG_BADDY"), c.renamed) << ShownMessages();
            // The other program's save must have been written, or the expected bytes below would
            // not apply.
            ASSERT_TRUE(other.Landed());
        }
        for (const std::string file : {"trle/objects.h", "merger/objects.h", "merger/TR4Objects.dat"}) {
            SCOPED_TRACE(file);
            // The file the other program saved starts from its bytes, the others from the
            // originals. When the rename went ahead, it is applied on top. In the last case,
            // `THEIR_BADDY` no longer matches `BADDY_1`, so their save stays untouched.
            std::string expected = file == c.file ? c.theirs : file.ends_with(".dat") ? names : kExample;
            if (c.renamed)
                expected = file.ends_with(".dat") ? renamedDat(expected)
                                                  : WithNames(expected, {{"BADDY_1", "BIG_BADDY"}});
            EXPECT_TRUE(dir.Read(file) == expected);
        }
        if (!c.renamed) {
            EXPECT_THAT(Errors(), ElementsAre(HasSubstr("it names the slot \"THEIR_BADDY\"")));
        }
    }
}

// A save that meets a lock gives up soon while it lives, so that one that waits for itself fails
// at once.
class ShortWait {
  public:
    // `SetSaveWaitLimit` returns the limit it replaces, which the destructor puts back. Copying is
    // deleted so the old limit is restored exactly once.
    ShortWait() : previous_(platform::SetSaveWaitLimit(std::chrono::milliseconds(200))) {}
    ~ShortWait() { platform::SetSaveWaitLimit(previous_); }
    ShortWait(const ShortWait&) = delete;
    ShortWait& operator=(const ShortWait&) = delete;

  private:
    std::chrono::milliseconds previous_;
};

// Another program's save holds the level editor's objects.h as an installation renames a slot: the
// wait shows with its Stop, whatever services the installation puts in front of the window's. Stop
// takes the installation back and leaves the file to that save; the box says that the rename could
// not be carried out, not that its line cannot be parsed.
TEST_F(SlotRename, AnInstallThatMeetsAnotherProgramsSaveShowsTheWaitAndItsStopTakesItBack) {
    const ShortWait wait;
    const std::string names = MakeTr4ObjectNames(kSlots, "TAIL");
    const std::string theirs = "// theirs\n" + kExample;
    Prepare(kExample, kExample, names);
    ui.shown.clear();
    ui.waits.clear();
    // The wait box is answered with Stop, which makes the install give up while the other program
    // still holds the header.
    ui.waitAnswers = {platform::FakeUi::WaitAnswer::Stop};
    {
        testing_support::OtherProgramSave other(dir / "trle/objects.h", theirs);
        ASSERT_TRUE(other.Holds());
        EXPECT_FALSE(InstallPluginFiles(Package("OBJ_RENAME#3#BIG_BADDY\r\n")).Installed);
        EXPECT_THAT(ui.waits, ElementsAre(HasSubstr("Waiting to save '" + trle + "/objects.h'")));
        ASSERT_TRUE(other.Landed());
    }
    // Stop leaves the header to the other program's save. The two other slot files keep their
    // first bytes, and the package's `.dll` never reaches the level editor's folder.
    EXPECT_EQ(dir.Read("trle/objects.h"), theirs);
    EXPECT_EQ(dir.Read("merger/objects.h"), kExample);
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), names);
    EXPECT_FALSE(dir.Exists("trle/plugin_x.dll"));
    ASSERT_FALSE(Errors().empty());
    // The box names the `.btn` line it stopped at, the rename error and that nothing was
    // installed. Parsing is not blamed.
    EXPECT_EQ(Errors().back(),
              "ERROR: the installation of the plugin plugin_x stopped at this line of "
              "plugin_x.btn, which cann't be carried out: OBJ_RENAME#3#BIG_BADDY\r\nERROR "
              "trying to rename slot 3 as new name: BIG_BADDY\r\nNothing has been installed: "
              "install the plugin again once the cause named here is gone.");
}

TEST_F(SlotRename, OneHeaderUnderTwoNamesIsRenamedInstalledAndUninstalledAtOnce) {
    const ShortWait wait;
    const std::string names = MakeTr4ObjectNames(kSlots, "TAIL");
    const std::string renamedNames =
        MakeTr4ObjectNames({"HERO", "PISTOLS_ANIM", "UZI", "BIG_BADDY", "BADDY_2"}, "TAIL");
    struct Layout {
        std::string what;
        std::function<void()> make; // after the three files are written
        std::vector<std::string> headers;
        std::string dat;
        std::string link; // the header that is a link, which stays one
    };
    const std::vector<Layout> layouts = {
        {"the level editor's objects.h a link to Wad Merger's",
         [this] {
             std::filesystem::remove(dir / "trle/objects.h");
             // A relative link, resolved from the `trle` folder, so both header paths name the
             // merger folder's file.
             std::filesystem::create_symlink("../merger/objects.h", dir / "trle/objects.h");
         },
         {"trle/objects.h", "merger/objects.h"},
         "merger/TR4Objects.dat",
         "trle/objects.h"},
        {"Wad Merger's objects.h a link to the level editor's",
         [this] {
             std::filesystem::remove(dir / "merger/objects.h");
             // An absolute link in the other direction.
             std::filesystem::create_symlink(dir / "trle/objects.h", dir / "merger/objects.h");
         },
         {"trle/objects.h", "merger/objects.h"},
         "merger/TR4Objects.dat",
         "merger/objects.h"},
        {"one header a second name of the other",
         [this] {
             std::filesystem::remove(dir / "merger/objects.h");
             // A hard link: one file under two names, with no link to report.
             std::filesystem::create_hard_link(dir / "trle/objects.h", dir / "merger/objects.h");
         },
         {"trle/objects.h", "merger/objects.h"},
         "merger/TR4Objects.dat",
         ""},
        {"Wad Merger kept in the level-editor folder",
         [this, &names] {
             // Without a merger folder, and with `WadMergerPath` inside the level editor's folder,
             // one `objects.h` serves both programs and `TR4Objects.dat` lies beside it.
             std::filesystem::remove_all(dir / "merger");
             State().Settings.WadMergerPath.Set(dir / "trle/wadmerger.exe");
             dir.Write("trle/TR4Objects.dat", names);
         },
         {"trle/objects.h"},
         "trle/TR4Objects.dat",
         ""},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // Written afresh, never through the links of the layout before.
        std::filesystem::remove(dir / "trle/objects.h");
        std::filesystem::remove_all(dir / "merger");
        Prepare(kExample, kExample, names);
        layout.make();
        ReadObjectsH(dir / "trle/objects.h");
        const std::vector<std::string> table = Slots();
        // Checks each header name and the name list. A link must still be a link, and when two
        // header names are listed they must still be one file, so a rename never replaces a link
        // with a copy.
        const auto expect = [&](const std::string& header, const std::string& dat) {
            for (const std::string& file : layout.headers) EXPECT_EQ(dir.Read(file), header) << file;
            EXPECT_EQ(dir.Read(layout.dat), dat);
            if (!layout.link.empty()) {
                EXPECT_TRUE(std::filesystem::is_symlink(dir / layout.link));
            }
            if (layout.headers.size() == 2) {
                EXPECT_TRUE(std::filesystem::equivalent(dir / "trle/objects.h", dir / "merger/objects.h"));
            }
        };
        ui.shown.clear();
        ui.waits.clear();

        // The rename itself, and back.
        EXPECT_TRUE(RenameObjectSlot(3, "BIG_BADDY"));
        expect(WithNames(kExample, {{"BADDY_1", "BIG_BADDY"}}),
               MakeTr4ObjectNames({"LARA", "PISTOLS_ANIM", "UZI_ANIM", "BIG_BADDY", "BADDY_2"}, "TAIL"));
        EXPECT_TRUE(RenameObjectSlot(3, "BADDY_1"));
        expect(kExample, names);
        EXPECT_TRUE(ui.shown.empty()) << ShownMessages();

        // An installation that fails after its renames takes them back.
        EXPECT_FALSE(InstallPluginFiles(Package(kRenames + "COPY#missing.dat#$TRLE$\r\n")).Installed);
        expect(kExample, names);
        EXPECT_EQ(Slots(), table);

        // One that succeeds, and its uninstall.
        ui.shown.clear();
        EXPECT_TRUE(InstallPluginFiles(Package(kRenames)).Installed);
        expect(WithNames(kExample, kRenamed), renamedNames);
        std::vector<FileNotDeleted> left;
        EXPECT_TRUE(LoadPluginRecord("plugin_x") && RemovePluginFiles("plugin_x", left));
        expect(kExample, names);
        EXPECT_EQ(Slots(), table);
        // Nothing is said of a link: none is written through.
        EXPECT_TRUE(ui.shown.empty()) << ShownMessages();
        EXPECT_TRUE(ui.waits.empty()) << testing::PrintToString(ui.waits);
        // Restores the merger path changed by the last layout, so later passes and tests find
        // `TR4Objects.dat` in the merger folder.
        State().Settings.WadMergerPath.Set(dir / "merger/wadmerger.exe");
    }
}

TEST_F(SlotRename, AFileOfTheSlotNamesUnderTwoNamesIsKeptApartOnce) {
    const ShortWait wait;
    const std::string names = MakeTr4ObjectNames(kSlots, "TAIL");
    // Wad Merger kept in the level-editor folder; then the level editor's header a link to Wad
    // Merger's.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link" : "Wad Merger in the level-editor folder");
        std::filesystem::remove(dir / "trle/objects.h");
        std::filesystem::remove_all(dir / "merger");
        Prepare(kExample, kExample, names);
        if (linked) {
            std::filesystem::remove(dir / "trle/objects.h");
            std::filesystem::create_symlink("../merger/objects.h", dir / "trle/objects.h");
        } else {
            std::filesystem::remove_all(dir / "merger");
            State().Settings.WadMergerPath.Set(dir / "trle/wadmerger.exe");
            dir.Write("trle/TR4Objects.dat", names);
        }
        ReadObjectsH(dir / "trle/objects.h");
        // The first install renames slot 3 to `BIG_BADDY` and logs that.
        ASSERT_TRUE(InstallPluginFiles(Package("OBJ_RENAME#3#BIG_BADDY\r\n")).Installed) << ShownMessages();
        // The user names the slot otherwise; the update's rename keeps what the files held first.
        ASSERT_TRUE(RenameObjectSlot(3, "MY_BADDY"));
        // Answers Yes to every question of the update, then resets so no later call finds a preset
        // answer.
        ui.everyQuestion = platform::MsgResult::Yes;
        const InstallResult update = InstallPluginFiles(Package("OBJ_RENAME#3#HUGE_BADDY\r\n"));
        ui.everyQuestion.reset();
        ASSERT_TRUE(update.Installed) << ShownMessages();
        std::vector<std::string> kept;
        // Each kept copy holds the files as the user left them (`MY_BADDY`). `objects.h` must be
        // kept once, even though two paths reach it.
        for (const KeptOriginal& file : update.KeptApart) {
            EXPECT_EQ(
                dir.Read(std::filesystem::relative(file.Copy, dir.Path()).string()),
                file.Target.ends_with(".dat")
                    ? MakeTr4ObjectNames({"LARA", "PISTOLS_ANIM", "UZI_ANIM", "MY_BADDY", "BADDY_2"}, "TAIL")
                    : WithNames(kExample, {{"BADDY_1", "MY_BADDY"}}));
            kept.push_back(GetFileName(file.Target));
        }
        EXPECT_THAT(kept, testing::UnorderedElementsAre("objects.h", "TR4Objects.dat"));
        std::vector<FileNotDeleted> left;
        EXPECT_TRUE(LoadPluginRecord("plugin_x") && RemovePluginFiles("plugin_x", left));
        State().Settings.WadMergerPath.Set(dir / "merger/wadmerger.exe");
    }
}

TEST_F(SlotRename, ALinkOfTheUsersToAnotherHeaderStaysAndTheBoxNamesTheFileTheNameIsWrittenInto) {
    const std::string names = MakeTr4ObjectNames(kSlots, "TAIL");
    Prepare(kExample, kExample, names);
    // The level editor reads its slot names from a header of the user's outside its folder.
    dir.Write("outside/objects.h", kExample);
    std::filesystem::remove(dir / "trle/objects.h");
    std::filesystem::create_symlink(dir / "outside/objects.h", dir / "trle/objects.h");
    ReadObjectsH(dir / "trle/objects.h");
    // The box names the file behind the link by its canonical path, so the expected text uses that
    // path too.
    const std::string behind = std::filesystem::canonical(dir / "outside/objects.h").string();
    // Collects the informational boxes shown so far and clears them, so each check sees only the
    // boxes of one step.
    const auto told = [&] {
        std::vector<std::string> texts;
        for (const platform::FakeUi::Shown& shown : ui.shown)
            if (shown.icon == platform::MsgIcon::Information) texts.push_back(shown.text);
        ui.shown.clear();
        return texts;
    };
    // One box for the step names every slot it renamed, in their order, and the file once.
    const auto linkNamed = [&](const std::string& renames) {
        return ElementsAre(
            renames + "\r\n" + trle + "/objects.h is a link of yours to " + behind +
            ": the slot names are written into that file, from which they are read through the "
            "link. The link stays as it is.");
    };
    ui.shown.clear();

    ASSERT_TRUE(InstallPluginFiles(
                    Package("OBJ_RENAME#3#BIG_BADDY\r\nOBJ_RENAME#2#UZI\r\nOBJ_RENAME#4#LAST_BADDY\r\n"))
                    .Installed);
    const std::string renamed =
        WithNames(kExample, {{"BADDY_1", "BIG_BADDY"}, {"UZI_ANIM", "UZI"}, {"BADDY_2", "LAST_BADDY"}});
    EXPECT_EQ(dir.Read("outside/objects.h"), renamed);
    // The link is not replaced: it still points at the user's file, into which the names were
    // written.
    EXPECT_EQ(std::filesystem::read_symlink(dir / "trle/objects.h"), dir / "outside/objects.h");
    EXPECT_EQ(dir.Read("merger/objects.h"), renamed);
    EXPECT_THAT(told(),
                linkNamed("The slot 3 is renamed BIG_BADDY.\r\nThe slot 2 is renamed UZI.\r\nThe slot 4 "
                          "is renamed LAST_BADDY."));

    std::vector<FileNotDeleted> left;
    EXPECT_TRUE(LoadPluginRecord("plugin_x") && RemovePluginFiles("plugin_x", left));
    EXPECT_EQ(dir.Read("outside/objects.h"), kExample);
    EXPECT_EQ(std::filesystem::read_symlink(dir / "trle/objects.h"), dir / "outside/objects.h");
    EXPECT_EQ(dir.Read("merger/objects.h"), kExample);
    // The last rename is undone first.
    EXPECT_THAT(told(),
                linkNamed("The slot 4 is renamed BADDY_2.\r\nThe slot 2 is renamed UZI_ANIM.\r\nThe slot 3 "
                          "is renamed BADDY_1."));
    // A rename of its own says its slot alone.
    EXPECT_TRUE(RenameObjectSlot(1, "PISTOLS"));
    EXPECT_THAT(told(), linkNamed("The slot 1 is renamed PISTOLS."));
    EXPECT_TRUE(Errors().empty()) << testing::PrintToString(Errors());

    // An installation that stops at a later line is taken back: its box says that the names written
    // through the link went back, never that the slots are renamed.
    const std::string header = dir.Read("outside/objects.h");
    // `kExample` has six members, slots 0 to 5. `OBJ_RENAME#6` therefore fails after slots 3 and 2
    // were renamed, and both are put back.
    EXPECT_FALSE(
        InstallPluginFiles(Package("OBJ_RENAME#3#BIG_BADDY\r\nOBJ_RENAME#2#UZI\r\nOBJ_RENAME#6#NEW_NAME\r\n"))
            .Installed);
    EXPECT_EQ(dir.Read("outside/objects.h"), header);
    EXPECT_EQ(std::filesystem::read_symlink(dir / "trle/objects.h"), dir / "outside/objects.h");
    EXPECT_THAT(told(),
                ElementsAre("The installation renamed slots before it stopped, and has put their names "
                            "back.\r\n" +
                            trle + "/objects.h is a link of yours to " + behind +
                            ": the slot names were written into that file, from which they are read "
                            "through the link, and are put back there as they were. The link stays as "
                            "it is."));
}

// `FindSlotIdentifier` numbers members as the reader does. On success it gives the offset and
// length of the identifier in `header`; on refusal it fills `why`. Slot 6 of `kExample` and slot
// -1 fail, because only slots 0 to 5 exist. `OBJECT_TYPES` is matched regardless of case. A `}`
// inside a comment, a comma in a character literal, or a line comment continued by a backslash
// each make the reader's count differ from the real member, and such cases are refused.
TEST(SlotIdentifier, IsFoundWhereTheReaderNumbersTheMember) {
    // The header, the slot, the identifier found there ("" when the rename is refused).
    const std::vector<std::tuple<std::string, int32_t, std::string>> cases = {
        {kExample, 0, "LARA"},
        {kExample, 2, "UZI_ANIM"},
        {kExample, 5, "NUMBER_OBJECTS"},
        {kExample, 6, ""},
        {kExample, -1, ""},
        // The reader's name ends at the "{" and is trimmed of blanks only.
        {"enum object_types\n{ A, B }", 0, ""},
        {"enum OBJECT_TYPES{A,B}", 1, "B"},
        // A "}" in a comment ends the reader's body.
        {"enum object_types { A, /* } */ B }", 1, ""},
        // Blank pieces are no members.
        {"enum object_types { , A,, \r\n, B }", 1, "B"},
        {"enum object_types { A = 'x', B }", 1, "B"},
        {"enum object_types { A = ',', B }", 1, ""},
        {"enum object_types { A = , B }", 0, ""},
        {"enum object_types { 1A, B }", 0, ""},
        // A line comment that goes on past a backslash at its end.
        {"enum object_types { A, // one \\\n B, C }", 1, ""},
        {"enum object_types { A, // one \\\n B\n C, D }", 1, "C"},
        {"enum other { X }; enum object_types { A, B }", 1, "B"},
    };
    for (const auto& [header, slot, name] : cases) {
        SCOPED_TRACE(header + " / " + std::to_string(slot));
        SlotIdentifier found;
        std::string why;
        // `why` must be filled whenever the slot is refused, so the user can be told the reason.
        const bool ok = FindSlotIdentifier(header, slot, found, why);
        EXPECT_EQ(ok, !name.empty()) << why;
        if (ok) {
            // Comparing the substring checks both offset and length against the original text, not
            // a copy.
            EXPECT_EQ(header.substr(found.Offset, found.Length), name);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

// `LoggedSlotName` accepts an identifier, or `identifier=value` as older logs kept it, and returns
// the identifier alone. `LARA=0` gives `LARA` and `X=-1` gives `X`. A leading digit, a missing
// name or value, a blank inside, a comment as value, or empty input is refused.
TEST(SlotIdentifier, ALoggedNameIsAnIdentifierOrAMemberTextOfAnEarlierVersion) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LARA", "LARA"}, {"LARA=0", "LARA"}, {"X=-1", "X"}, {"_a1", "_a1"},  {"1A", ""},
        {"=5", ""},       {"A=", ""},         {"A B", ""},   {"A=/*x*/", ""}, {"", ""},
    };
    for (const auto& [logged, expected] : cases) {
        // Preset so that a refusal leaving `name` alone is not mistaken for a result. The value is
        // compared only when the call succeeds.
        std::string name = "unchanged";
        EXPECT_EQ(LoggedSlotName(logged, name), !expected.empty()) << logged;
        if (!expected.empty()) {
            EXPECT_EQ(name, expected) << logged;
        }
    }
}

} // namespace
