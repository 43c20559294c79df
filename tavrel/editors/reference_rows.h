#pragma once
// The rows of the Reference tab: for each of its ten categories the list rows, the description
// of each row, the value and name the copy buttons take, the multi-word search and the texts of
// the two exports. Plain code over the program's tables, so the tab's window only shows it.
#include "tavrel/editors/help_files.h"
#include "tavrel/editors/sound_table.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/objects_h.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct TavrelState;

enum ReferenceCategoryNumber : int32_t {
    kRefObjectSlots = 0,
    kRefSounds = 1,
    kRefNewCommands = 2,
    kRefOldCommands = 3,
    kRefConstants = 4,
    kRefEnemyDamages = 5,
    kRefScanCodes = 6,
    kRefOcbList = 7,
    kRefStatics = 8,
    kRefPlaceFolders = 9,
};
inline constexpr int32_t kReferenceCategoryCount = 10;
// Category k has the caption UI text kReferenceCaptionText + k.
inline constexpr int32_t kReferenceCaptionText = 450;

// Which controls a category uses.
struct ReferenceControls {
    bool InfoShown = false; // the description box and Expand Info
    bool CopyValue = false;
    bool CopyName = false;
    bool SoundPreview = false;
};
ReferenceControls ReferenceControlsFor(int32_t category);

struct ReferenceRow {
    std::string Text;
    int32_t ItemData = 0;    // the item's index or value
    int32_t Value = 0;       // what Copy Value copies
    std::string Name;        // what Copy Name copies ("" when the category has no name)
    std::string Description; // what the description box shows
    int32_t Sound = -1;      // the row's sound record (sounds category)
};

enum class SearchDirection { FromTop, Forward, Backward };

// ---- row formats ----
std::string FormatSlotRow(int32_t index, std::string_view member);
std::string FormatSoundRow(int32_t index, const SoundRecord& sound);
std::string FormatHelpRow(std::string_view tag, std::string_view text);
std::string FormatOcbRow(std::string_view tag, std::string_view text);
std::string FormatConstantRow(const MnemonicConstant& constant);
// A scan-code line "number:name"; false for a line that is not one.
bool FormatScanCodeRow(std::string_view line, std::string& row, int32_t& number);
// A place-holder line "hex:name"; false for a line that is not one.
bool FormatPlaceFolderRow(std::string_view line, std::string& row, int32_t& number);

// The position (0-based) and length of what the search selects in a description: the whole
// search text when the description holds it, else its longest word (the first of equal length);
// false when neither occurs. Letter case is ignored.
bool FindSearchSelection(std::string_view description, std::string_view searchText, size_t& start,
                         size_t& length);

// The rows of one category and what its buttons do with them.
class ReferenceList {
  public:
    // Builds the rows of `category` from the state's tables, reading the help files of the
    // program folder for categories 2, 3 and 7. Missing data is shown in a message and leaves
    // the list empty.
    void Fill(int32_t category, TavrelState& state);

    int32_t Category() const { return category_; }
    const std::vector<ReferenceRow>& Rows() const { return rows_; }
    int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
    const ReferenceRow* Row(int32_t index) const;

    // The description box's text for a row ("" in the categories without one).
    std::string Description(int32_t index) const;
    // The text Copy Value puts into the clipboard; false when the category has no value.
    bool ValueText(int32_t index, std::string& text) const;
    // The text Copy Name puts into the clipboard ("" where the category has none).
    std::string NameText(int32_t index) const;
    // The text a search looks in: the row, and with `inDescriptions` in categories 2, 3, 4 and 7
    // CR LF and the description.
    std::string SearchText(int32_t index, bool inDescriptions) const;
    // The first row after (or before) `selected` holding every blank-separated word of
    // `searchText`, letter case ignored; -1 when none does. `selected` -1 searches from the top.
    int32_t Search(std::string_view searchText, int32_t selected, SearchDirection direction,
                   bool inDescriptions) const;
    // The sound of a row of the sounds category; null otherwise.
    const SoundRecord* Sound(int32_t index) const;

    // The file name (without folder) that Expand Info writes for a row.
    std::string ExpandInfoFileName(int32_t index) const;
    // The text of the list export.
    std::string ListExportText() const;

  private:
    void FillHelpCategory(int32_t category, TavrelState& state);
    void FillOcbCategory(TavrelState& state);

    int32_t category_ = -1;
    std::vector<ReferenceRow> rows_;
    std::vector<HelpEntry> helpEntries_; // categories 2 and 3: the help table in file order
    SoundTable sounds_;
};

// A text made fit for a file name: the special characters of a path and control characters
// become blanks.
std::string BlankFileNameChars(std::string_view text);

} // namespace tavrel
