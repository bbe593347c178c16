#include "platform/terminal/terminal_host.h"

#include "platform/keyboard.h"

namespace pc::term {

bool TerminalHost::Pan(const InputEvent& event) {
    // kitty reports a release with the modifiers held at that moment (Shift
    // let go first makes it a plain Up): the press decides for both.
    if (!event.key.press) {
        const bool held = panKeys_.test(event.baseScan);
        panKeys_.reset(event.baseScan);
        return held;
    }
    if (!view_.clipped) return false;
    // xterm keeps Shift+PgUp/PgDn for its scrollback: Alt+PgUp/PgDn page in
    // every terminal.
    const bool page = event.baseScan == scan::PgUp || event.baseScan == scan::PgDn;
    if (event.mods != Modifier::Shift && !(page && event.mods == Modifier::Alt)) return false;
    int dx = 0, dy = 0;
    switch (event.baseScan) {
        case scan::Left:
            dx = -1;
            break;
        case scan::Right:
            dx = 1;
            break;
        case scan::Up:
            dy = -1;
            break;
        case scan::Down:
            dy = 1;
            break;
        case scan::PgUp:
            dy = -view_.rows;
            break;
        case scan::PgDn:
            dy = view_.rows;
            break;
        default:
            return false;
    }
    view_ = PanViewport(CurrentScreen(), view_, dx, dy);
    panned_ = true;
    panKeys_.set(event.baseScan);
    return true;
}

}  // namespace pc::term
