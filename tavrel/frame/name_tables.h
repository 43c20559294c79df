#pragma once
// Fixed name tables of the engine and of the program, shared by every part of Tavrel. They are
// constants: readers index them by position and use their size as the bound. Names are
// compared without regard to case by all their users.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavrel {

// The Tag of each tab of the main window by number; entry 0 means no tab.
inline constexpr std::array<std::string_view, 10> TabTagList = {
    "None",       "SCRIPT_TAG", "STRINGS_TAG", "REFERENCE_TAG", "SETTINGS_TAG",
    "PLUGIN_TAG", "TOOLS_TAG",  "TOOLS2_TAG",  "TOOLS3_TAG",    "UPDATES_TAG",
};

// Pairs of (character code of the game's font, ANSI code of the character it shows), stored one
// value after the other. Several game codes show the same character.
inline constexpr std::array<int16_t, 86> CharPairTable = {
    128, 231, 129, 252, 130, 233, 131, 226, 132, 228, 133, 224, 134, 225, 135, 199, 136, 234,
    137, 235, 138, 232, 139, 239, 140, 238, 141, 236, 142, 196, 143, 194, 144, 201, 147, 244,
    148, 246, 149, 242, 150, 251, 151, 249, 152, 255, 153, 214, 154, 220, 156, 211, 160, 225,
    161, 237, 162, 243, 163, 250, 164, 241, 165, 209, 168, 191, 173, 161, 123, 199, 125, 191,
    126, 161, 20,  143, 23,  144, 24,  131, 25,  132, 26,  133, 27,  134,
};

// Section headers of a game language file, in file order.
inline constexpr std::array<std::string_view, 4> LanguageSectionNames = {"[Strings]", "[PSXStrings]",
                                                                         "[PCStrings]", "[ExtraQV]"};

// Command kinds of a wad animation, by kind number.
inline constexpr std::array<std::string_view, 8> AnimCommandNames = {
    "NONE", "Position", "SetSpeed", "FreeHands", "Kill", "Sound", "FlipEffect", "QVCommand"};

// Section headers of script.txt by section number; 0 stands for "no section yet" and is never
// matched.
inline constexpr std::array<std::string_view, 7> ScriptSectionNames = {
    "[?????]", "[PSXExtensions]", "[PCExtensions]", "[Language]", "[Options]", "[Title]", "[Level]"};

// The classic commands of a [Title] or [Level] section, with their "=".
inline constexpr std::array<std::string_view, 32> LevelCommandKeys = {
    "Name=",         "Level=",      "Fmv=",         "Cut=",         "ResidentCut=",   "Layer1=",
    "Layer2=",       "UVRotate=",   "Legend=",      "LensFlare=",   "Mirror=",        "Fog=",
    "AnimatingMIP=", "LoadCamera=", "ResetHUB=",    "Key=",         "Puzzle=",        "Pickup=",
    "Examine=",      "KeyCombo=",   "PuzzleCombo=", "PickupCombo=", "YoungLara=",     "Horizon=",
    "StarField=",    "Lightning=",  "Train=",       "Pulse=",       "ColAddHorizon=", "Timer=",
    "RemoveAmulet=", "NoLevel=",
};

// The level commands that switch a bit of the level's 16-bit flag word, with their bits (as
// 16-bit words, so 0x8000 is -32768). "Weather=" is here but not among the classic commands.
inline constexpr std::array<std::string_view, 11> LevelFlagKeys = {
    "YoungLara=", "Weather=",       "Horizon=", "StarField=",    "Lightning=", "Train=",
    "Pulse=",     "ColAddHorizon=", "Timer=",   "RemoveAmulet=", "NoLevel=",
};
inline constexpr std::array<int16_t, 11> LevelFlagBits = {
    0x0001, 0x0002, 0x0004, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200, 0x1000, 0x4000, -32768,
};

// The new script commands whose first argument is an ID.
inline constexpr std::array<std::string_view, 16> IdCommandList = {
    "TriggerGroup=",    "GlobalTrigger=", "AddEffect=",        "ColorRGB=",     "Diary=",  "Image=",
    "ImportFile=",      "ItemGroup=",     "MultEnvCondition=", "Organizer=",    "Switch=", "TestPosition=",
    "TextureSequence=", "WindowsFont=",   "StandBy=",          "AnimationObj=",
};

// The user's override files of the program folder that a new translation takes into its
// language folder.
inline constexpr std::array<std::string_view, 6> UserOverrideFiles = {
    "my_velquin_constants.txt", "my_Help_Edit_Font.txt",   "my_help_ocb_list.txt",
    "my_help_remap_skin.txt",   "my_help_wmv_encoder.txt", "my_help_ButtonsWindow.txt",
};

// The commands allowed in [PSXExtensions] and [PCExtensions].
inline constexpr std::array<std::string_view, 3> ExtensionCommandKeys = {"Level=", "Fmv=", "Cut="};

// Display names of the classic opcodes of script.dat, by opcode - 0x80: 90 names in a list of
// 101 places, the last places empty.
constexpr int kOldCommandNameCount = 90;
const std::array<std::string, 101>& OldCommandNames();

// Lists of the WMV encoder window. The profile names line up in the list: the last one starts
// with a blank on purpose.
inline constexpr std::array<std::string_view, 9> AudioProfileNames = {
    "44100HZ 64.000 bps stereo", "44100HZ 32.000 bps stereo", "44100HZ 32.000 bps mono",
    "22050HZ 20.000 bps stereo", "22050HZ 20.000 bps mono",   "16000HZ 16.000 bps stereo",
    "16000HZ 16.000 bps mono",   "11025HZ 8.000 bps mono",    " 8000HZ 5.000 bps mono",
};
inline constexpr std::array<std::string_view, 9> AudioProfileCodes = {
    "64_44_2", "32_44_2", "32_44_1", "20_22_2", "20_22_1", "16_16_2", "16_16_1", "8_11_1", "5_8_1",
};
static_assert(AudioProfileNames.size() == AudioProfileCodes.size());
inline constexpr std::array<int32_t, 10> BitRateQualityTable = {650,  800,  900,  925,  950,
                                                                1000, 1050, 1150, 1300, 1400};
inline constexpr std::array<int32_t, 10> DefaultBitRatesKbps = {128, 256, 384,  512,  640,
                                                                768, 896, 1024, 1536, 2048};
struct FrameSize {
    int32_t Width;
    int32_t Height;
};
inline constexpr std::array<FrameSize, 10> DefaultFrameSizes = {{
    {160, 120},
    {200, 150},
    {280, 210},
    {320, 240},
    {400, 300},
    {480, 360},
    {560, 420},
    {640, 480},
    {720, 540},
    {800, 600},
}};

// ---- look-ups ----

// Position of `name` in `table` (text comparison without regard to case), or -1.
int FindNameNoCase(std::span<const std::string_view> table, std::string_view name);

// The section number of a script.txt header ("[Level]" -> 6), or 0 when it is none.
int FindScriptSection(std::string_view header);
// True when `key` (with its "=") is a classic command of a level section.
bool IsLevelCommandKey(std::string_view key);
// The flag bit that `key` switches, or 0 when it switches none.
int16_t LevelFlagBit(std::string_view key);
// True when `key` (with its "=") is a new command whose first argument is an ID.
bool IsIdCommand(std::string_view key);
// The display name of a classic opcode of script.dat (0x80 and up); "" when it has none.
std::string_view OldCommandName(int opcode);
// The ANSI character that a character code of the game's font shows: the first pair with that
// game code decides; a code in no pair is kept.
unsigned char GameCharToAnsi(unsigned char gameCode);

} // namespace tavrel
