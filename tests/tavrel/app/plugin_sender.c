/* A Windows plug-in program for the tests, run under wine by its SWAP button with the plug-in
 * index as its first argument. It puts its prepared answer answer<index>.bin in place as
 * swap.bin (the same file as Swap.bin for Windows), sends the plug-in message to MainWindow of
 * the Swap.bin it was given, and notes in reply<index>.txt the handles it was given and what it
 * sees once its SendMessage has returned. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The place of MainWindow and the six other handles in the swap file's record. */
#define MAIN_WINDOW_OFFSET 86
#define HANDLE_BYTES 28

static int ReadBytes(const char* path, unsigned char* bytes, size_t size) {
    FILE* file = fopen(path, "rb");
    size_t got;
    if (!file) return 0;
    got = fread(bytes, 1, size, file);
    fclose(file);
    return got == size;
}

int main(int argc, char** argv) {
    unsigned char record[MAIN_WINDOW_OFFSET + HANDLE_BYTES];
    char folder[257];
    char answer[64], reply[64], built[300];
    unsigned long window;
    long long index;
    UINT message;
    LRESULT result;
    FILE* out;
    size_t length, k;
    int othersSet = 0;

    if (argc < 2 || strlen(argv[1]) > 20) return 2;
    index = _strtoi64(argv[1], NULL, 10);
    if (!ReadBytes("Swap.bin", record, sizeof record)) return 3;
    window = (unsigned long)record[MAIN_WINDOW_OFFSET] | (unsigned long)record[MAIN_WINDOW_OFFSET + 1] << 8 |
             (unsigned long)record[MAIN_WINDOW_OFFSET + 2] << 16 | (unsigned long)record[MAIN_WINDOW_OFFSET + 3] << 24;
    for (k = MAIN_WINDOW_OFFSET + 4; k < sizeof record; ++k) othersSet |= record[k] != 0;
    /* The level-editor folder: the first field of datapath.bin, blank-padded. */
    if (!ReadBytes("datapath.bin", (unsigned char*)folder, 256)) return 4;
    length = 256;
    while (length > 0 && folder[length - 1] == ' ') --length;
    folder[length] = '\0';

    snprintf(answer, sizeof answer, "answer%s.bin", argv[1]);
    if (!CopyFileA(answer, "swap.bin", FALSE)) return 5;
    message = RegisterWindowMessageA("PLUGIN_TAVREL");
    result = SendMessageA((HWND)(ULONG_PTR)window, message, 1, (LPARAM)index);

    snprintf(built, sizeof built, "%s\\script.dat", folder);
    out = fopen("reply.tmp", "wb");
    if (!out) return 6;
    fprintf(out, "window %lu\nothers %s\nreturned %d\n", window, othersSet ? "set" : "0", (int)result);
    if (GetFileAttributesA(built) != INVALID_FILE_ATTRIBUTES) fprintf(out, "built before the return\n");
    fclose(out);
    snprintf(reply, sizeof reply, "reply%s.txt", argv[1]);
    return MoveFileExA("reply.tmp", reply, MOVEFILE_REPLACE_EXISTING) ? 0 : 7;
}
