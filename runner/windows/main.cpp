#include "runner/windows/debug_console.h"
#include "runner/windows/embedding_win32/project.h"
#include "runner/windows/main_window.h"
#include "runner/windows/text_conversion.h"

#include <windows.h>

#include <objbase.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    // Output reaches the console the program was started from, if any.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        quillo::runner::openDebugConsole();

    // Plugins use COM on the UI thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    embedding::Project project(L"data");
    project.setEntrypointArguments(quillo::runner::commandLineArgumentsUtf8());

    quillo::runner::MainWindow window(project);
    if (!window.create(L"quillo", {10, 10}, {1280, 720}))
        return 1;
    window.setQuitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return 0;
}
