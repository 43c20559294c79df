/* The sample level-editor folder's tomb4.exe: a stand-in for the game executable, so that a new
 * user can try the icon replacer on the sample. It is no game: started, it says so and tells
 * whether the engine library beside it can be loaded. It reads as a release-1 build, so Tavrel
 * replaces it with the game executable of its engine folder whenever one is there. */
#include <windows.h>

/* The engine library's name, in a section of its own whose place in the file the layout step
 * fixes (tools/lay_out_sample_exe.cpp): the build check reads it there. The leading zeros put the
 * name on the place's offset from a file boundary. */
__attribute__((section(".engine"), used)) static const char engineBlock[0x190 + 12] = {
    [0x190] = 'M', 'o', 'r', 'v', 'e', 's', 'k', '.', 'd', 'l', 'l'};

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    const char* library = engineBlock + 0x190;
    HMODULE loaded = LoadLibraryA(library);
    char text[512];
    wsprintfA(text,
              "This tomb4.exe stands in for the game in the sample level-editor folder; it only "
              "carries an icon for the icon replacer.\r\n\r\nPut the game's own executable into "
              "Tavrel's engine folder: Tavrel then puts it here.\r\n\r\n%s %s.",
              library, loaded ? "is present" : "cannot be loaded");
    if (loaded) FreeLibrary(loaded);
    MessageBoxA(NULL, text, "tomb4.exe (sample)", MB_OK | MB_ICONINFORMATION);
    return 0;
}
