/*
 * Wraps Session::Run in the set-ups that tests share. RunUntilReturn and RunValueDialog pass their
 * dialog through RunAfterStartUp, while DrawArt prepares the console itself without StartUp.
 * Results are written through references during the run, so callers read them once it has ended.
 */
#include "tests/harness/scaffolds.h"

#include "ansi/interpreter.h"
#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "services/mouse_support.h"

namespace harness {

int RunAfterStartUp(Session& s, std::uint64_t stopMs, bool withMouse, std::function<void()> body) {
    return s.Run(stopMs, [withMouse, body = std::move(body)] {
        StartUp();
        if (withMouse && MouseReset()) App.MouseEnabled = 1;
        body();
    });
}

int RunUntilReturn(Session& s, DialogRun& run, std::uint64_t stopMs, std::function<void()> dialog) {
    return RunAfterStartUp(s, stopMs, run.withMouse, [&run, dialog = std::move(dialog)] {
        dialog();
        // Noted before Halt ends the program. A dialog still open at stopMs never gets here, so
        // returned keeps the caller's false.
        run.returned = true;
        if (App.MouseEnabled != 0) run.pointerBalanced = PointerShowsAndHidesPaired();
        Halt(0);
    });
}

Drawn DrawArt(Session& s, std::uint16_t mode, std::uint16_t delayMs) {
    Drawn drawn;
    drawn.exit = s.Run(600'000, [&drawn, mode, delayMs] {
        App = AppState{};
        StartConsole();
        SetTextMode(mode);
        StartDisplayState();
        OpenTextFile(App.AnsiFile, "ART.ANS");
        // Draws element by element until AnsiElement returns false; the end time is taken after
        // the file is closed.
        while (AnsiElement(delayMs)) {}
        CloseTextFile(App.AnsiFile);
        drawn.endUs = pc::NowUs();
    });
    return drawn;
}

void RunValueDialog(Session& s, ValueRun& run, std::uint64_t stopMs,
                    std::function<int(int)> dialog) {
    s.WriteConfig("25", "N");
    RunAfterStartUp(s, stopMs, run.withMouse, [&run, dialog = std::move(dialog)] {
        // If the stop comes first, result keeps its initial kStillOpen.
        run.result = dialog(run.openWith);
        run.returnedAtUs = pc::NowUs();
    });
}

}  // namespace harness
