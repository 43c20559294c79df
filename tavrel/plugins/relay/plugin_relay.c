/* tavrel-plugin-relay.exe: carries the plug-in message of Windows plug-in programs (run under
 * wine) to Tavrel. It registers the "PLUGIN_TAVREL" message, makes a hidden window and prints
 * that window's handle as one decimal line. Each message with wParam 1 becomes the line
 * "1 <lParam>" on standard output; the window procedure returns only once Tavrel has written
 * its answer line to standard input, so the sender's SendMessage returns after the apply.
 * Standard input at its end (Tavrel closed it or is gone): the relay exits. */
#define __USE_MINGW_ANSI_STDIO 1
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

static UINT pluginMessage;
static HANDLE answerReady;

/* Reads up to the end of the next line; 0 at the end of the input. Only that an answer came
 * counts (the sender's SendMessage gives 0 whatever it is), so nothing is kept. */
static int SkipLine(void) {
    int c;
    while ((c = getchar()) != EOF)
        if (c == '\n') return 1;
    return 0;
}

/* Every line of standard input is an answer; its end ends the relay, also while idle. */
static DWORD WINAPI ReadAnswers(LPVOID unused) {
    (void)unused;
    while (SkipLine()) SetEvent(answerReady);
    ExitProcess(0);
    return 0;
}

static LRESULT CALLBACK RelayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (pluginMessage != 0 && message == pluginMessage) {
        if (wParam == 1) {
            ResetEvent(answerReady);
            printf("1 %lld\n", (long long)lParam);
            fflush(stdout);
            WaitForSingleObject(answerReady, INFINITE);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int main(void) {
    WNDCLASSA windowClass;
    HWND window;
    MSG msg;

    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    pluginMessage = RegisterWindowMessageA("PLUGIN_TAVREL");
    answerReady = CreateEventA(NULL, FALSE, FALSE, NULL);
    if (pluginMessage == 0 || answerReady == NULL) return 1;

    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = RelayProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "TavrelPluginRelay";
    if (!RegisterClassA(&windowClass)) return 1;
    /* A top-level window that is never shown; a message-only one where there is no display. */
    window = CreateWindowExA(0, windowClass.lpszClassName, "PLUGIN_TAVREL", 0, 0, 0, 0, 0, NULL, NULL,
                             windowClass.hInstance, NULL);
    if (window == NULL)
        window = CreateWindowExA(0, windowClass.lpszClassName, "PLUGIN_TAVREL", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 NULL, windowClass.hInstance, NULL);
    if (window == NULL) return 1;
    if (CreateThread(NULL, 0, ReadAnswers, NULL, 0, NULL) == NULL) return 1;

    printf("%lu\n", (unsigned long)(ULONG_PTR)window);
    fflush(stdout);
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
